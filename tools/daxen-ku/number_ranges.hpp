// Ranges given on the command line: beat numbers ("7", "1-50") and tempos ("90", "85-95",
// "120-", "-100").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace daxen::cli {

inline constexpr std::int32_t kBeatMin = 1;
inline constexpr std::int32_t kBeatMax = 9999;

struct BeatRange {
    std::int32_t first = kBeatMin;
    std::int32_t last = kBeatMax;

    std::int32_t count() const { return last - first + 1; }
};

// Tempos in beats per minute, both ends included.
struct TempoRange {
    float low = 0.0f;
    float high = 0.0f;

    bool contains(float tempo) const { return tempo >= low && tempo <= high; }
};

// "N" or "A-B" with 1 <= A <= B <= 9999.
std::optional<BeatRange> parse_beat_range(std::string_view text);

// "T", "A-B", "A-" (at least A) or "-B" (at most B); positive, finite, A <= B.
std::optional<TempoRange> parse_tempo_range(std::string_view text);

// CLI11 checks: empty when valid, else the message.
std::string check_beat_range(const std::string& text);
std::string check_tempo_range(const std::string& text);

}  // namespace daxen::cli
