// Reading one recording for the packer: mono, 32000 Hz, every sample a 16-bit integer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace daxen {

inline constexpr int packed_sample_rate = 32000;

// Reads any format libsndfile knows (WAV, FLAC, ...). Samples are returned as integers in
// [-32768, 32767]; a file stored with more resolution is accepted only when every sample is
// an exact 16-bit value. Throws std::runtime_error naming the file and the problem: missing
// or unreadable file, wrong sample rate, more than one channel, no samples, or a sample
// that does not fit 16 bits.
std::vector<std::int32_t> read_recording(const std::filesystem::path& path);

}  // namespace daxen
