// Reading and writing the sound files of the bank tools through libsndfile.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace daxen {

struct AudioFile {
    double rate = 0.0;
    int channels = 0;
    std::vector<float> samples;  // interleaved
};

// Throws std::runtime_error naming the file when it cannot be read.
AudioFile read_audio_file(const std::string& path);

// The first channel of an interleaved file.
std::vector<float> first_channel(const AudioFile& file);

// A mono 32-bit float WAV; throws std::runtime_error naming the file on failure.
void write_float_wav(const std::string& path, std::span<const float> samples, int rate);

}  // namespace daxen
