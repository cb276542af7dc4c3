// Parses beat-number and tempo ranges; every number must fill its text exactly.
#include "number_ranges.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace daxen::cli {

namespace {

// Turns command line text into checked beat and tempo ranges. Both public parsers split at the
// first dash, read each side as a number and return nullopt unless both ends are valid and in
// order. The two check functions run the same parsers and turn a failure into a message, so text
// that passes a check also parses later.
template <typename T>
std::optional<T> parse_number(std::string_view text) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

bool valid_beat(std::int32_t beat) {
    return beat >= kBeatMin && beat <= kBeatMax;
}

std::optional<float> parse_tempo(std::string_view text) {
    const auto tempo = parse_number<float>(text);
    // from_chars reads "inf" and "nan" as floats, so the finite test is needed besides the sign
    // test.
    if (!tempo || !std::isfinite(*tempo) || !(*tempo > 0.0f)) return std::nullopt;
    return tempo;
}

}  // namespace

std::optional<BeatRange> parse_beat_range(std::string_view text) {
    const std::size_t dash = text.find('-');
    // Without a dash, substr(0, npos) is the whole text, so "7" gives 7 to 7. A leading dash
    // leaves this part empty, and parse_number refuses it.
    const auto first = parse_number<std::int32_t>(text.substr(0, dash));
    const auto last =
        dash == std::string_view::npos ? first : parse_number<std::int32_t>(text.substr(dash + 1));
    if (!first || !last || !valid_beat(*first) || !valid_beat(*last) || *first > *last) {
        return std::nullopt;
    }
    return BeatRange{*first, *last};
}

std::optional<TempoRange> parse_tempo_range(std::string_view text) {
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) {
        const auto tempo = parse_tempo(text);
        if (!tempo) return std::nullopt;
        return TempoRange{*tempo, *tempo};
    }
    const std::string_view low_text = text.substr(0, dash);
    const std::string_view high_text = text.substr(dash + 1);
    if (low_text.empty() && high_text.empty()) return std::nullopt;
    // An open end skips parse_tempo, which would refuse 0 and infinity: "120-" gives 120 to
    // infinity, "-100" gives 0 to 100.
    const auto low = low_text.empty() ? std::optional<float>(0.0f) : parse_tempo(low_text);
    const auto high = high_text.empty()
                          ? std::optional<float>(std::numeric_limits<float>::infinity())
                          : parse_tempo(high_text);
    if (!low || !high || *low > *high) return std::nullopt;
    return TempoRange{*low, *high};
}

std::string check_beat_range(const std::string& text) {
    if (parse_beat_range(text)) return {};
    return "'" + text + "' is not a beat number or range of them: give N or A-B, 1 to 9999";
}

std::string check_tempo_range(const std::string& text) {
    if (parse_tempo_range(text)) return {};
    return "'" + text +
           "' is not a tempo or tempo range: give T, A-B, A- or -B in beats per minute";
}

}  // namespace daxen::cli
