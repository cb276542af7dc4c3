// Reading one recording for the packer through libsndfile.
#include "read_recording.hpp"

#include <sndfile.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

namespace daxen {
namespace {

// Loads a mono file as 16-bit values held in 32-bit integers, refusing input that would need
// conversion. The header is checked first, then the audio is read in chunks and each sample
// tested, and finally the total is compared with the header's frame count. Failures leave by
// exception, with the file handle closed by its owning pointer.
struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& problem) {
    throw std::runtime_error(path.string() + ": " + problem);
}

}  // namespace

std::vector<std::int32_t> read_recording(const std::filesystem::path& path) {
    std::error_code ec;
    // The error-code overload reports an unreadable path as false rather than throwing its own
    // exception.
    if (!std::filesystem::is_regular_file(path, ec)) fail(path, "no such file");

    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
    // No handle exists after a failed open, so the error text is asked for with a null pointer.
    if (!file) fail(path, std::string("cannot read as audio: ") + sf_strerror(nullptr));
    if (info.channels != 1) {
        fail(path, std::to_string(info.channels) + " channels, expected 1 (mono)");
    }
    if (info.samplerate != packed_sample_rate) {
        fail(path, "sample rate " + std::to_string(info.samplerate) + " Hz, expected " +
                       std::to_string(packed_sample_rate) + " Hz");
    }
    if (info.frames <= 0) fail(path, "contains no samples");

    // Reading as double normalises integer formats by their full scale, so a 16-bit value
    // comes out as an exact multiple of 2^-15 whatever the stored format.
    std::vector<std::int32_t> samples;
    samples.reserve(static_cast<std::size_t>(info.frames));
    std::vector<double> chunk(65536);
    while (true) {
        // The call counts frames, while the buffer is sized in samples. The two agree only because
        // the channel check above demands mono.
        const sf_count_t got =
            sf_readf_double(file.get(), chunk.data(), static_cast<sf_count_t>(chunk.size()));
        if (got <= 0) break;
        for (sf_count_t i = 0; i < got; ++i) {
            const double scaled = chunk[static_cast<std::size_t>(i)] * 32768.0;
            // The range test is written in negated form so that NaN fails it as well. A value of
            // 0.25 gives 8192 and passes; 1.0 gives 32768 and is refused, as is anything with a
            // fraction left after scaling.
            if (!(scaled >= -32768.0 && scaled <= 32767.0) || scaled != std::floor(scaled)) {
                fail(path, "sample at frame " + std::to_string(samples.size()) +
                               " is not a 16-bit value (" +
                               std::to_string(chunk[static_cast<std::size_t>(i)]) + ")");
            }
            samples.push_back(static_cast<std::int32_t>(scaled));
        }
    }
    // The loop stops alike at the end of the file and on an error, so the two are told apart here.
    if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
        fail(path, std::string("read error: ") + sf_strerror(file.get()));
    }
    // Catches a file cut short whose read ended without an error.
    if (samples.size() != static_cast<std::size_t>(info.frames)) {
        fail(path, "file ends after " + std::to_string(samples.size()) + " of " +
                       std::to_string(info.frames) + " frames");
    }
    return samples;
}

}  // namespace daxen
