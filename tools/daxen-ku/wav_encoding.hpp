// Stereo WAV files encoded in memory, as 32-bit float (bit-exact) or 24-bit PCM.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace daxen::cli {

enum class SampleFormat { float32, pcm24 };

// The complete bytes of a WAV file of interleaved stereo frames, or empty with `error` set.
// Values beyond full scale clip in 24-bit files instead of wrapping around.
std::optional<std::vector<unsigned char>> encode_wav(std::span<const float> stereo,
                                                     std::int32_t rate, SampleFormat format,
                                                     std::string& error);

}  // namespace daxen::cli
