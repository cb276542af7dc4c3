// Sound file input and output for the bank tools.
#include "audio_file.hpp"

#include <sndfile.h>

#include <memory>
#include <stdexcept>

namespace daxen {
namespace {

// Moves samples between disk and memory through libsndfile, with each open handle held by a
// unique_ptr whose deleter closes it, also when an exception leaves the function. Reading keeps
// all channels interleaved; first_channel then picks one out, and writing takes mono samples only.
// Failures become exceptions that begin with the path.
struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

}  // namespace

AudioFile read_audio_file(const std::string& path) {
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
    // With no handle to ask, the null argument fetches the error of the failed open.
    if (!file) throw std::runtime_error(path + ": " + sf_strerror(nullptr));
    AudioFile out;
    out.rate = info.samplerate;
    out.channels = info.channels;
    out.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_float(file.get(), out.samples.data(), info.frames);
    // The buffer was sized from the header, so a file holding fewer frames would leave a tail of
    // zeros.
    if (got != info.frames) throw std::runtime_error(path + ": short read");
    return out;
}

std::vector<float> first_channel(const AudioFile& file) {
    const auto channels = static_cast<std::size_t>(file.channels);
    std::vector<float> out(channels > 0 ? file.samples.size() / channels : 0);
    // One sample per frame: in stereo, indices 0, 2, 4 and so on.
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = file.samples[i * channels];
    return out;
}

void write_float_wav(const std::string& path, std::span<const float> samples, int rate) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(path.c_str(), SFM_WRITE, &info));
    if (!file) throw std::runtime_error(path + ": " + sf_strerror(nullptr));
    // No PEAK chunk: it carries a time stamp, and two builds must give the same bytes.
    sf_command(file.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    const auto frames = static_cast<sf_count_t>(samples.size());
    if (sf_writef_float(file.get(), samples.data(), frames) != frames)
        throw std::runtime_error(path + ": " + sf_strerror(file.get()));
}

}  // namespace daxen
