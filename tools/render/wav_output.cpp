// Staged WAV output through libsndfile: temporary file, complete write, rename.
#include "wav_output.hpp"

#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace daxen::render_cli {

// A file is being written while `handle` is set, closed but not yet in place while only `temp` is
// set, and finished once `temp` is empty. discard() relies on these states.
struct StagedWavFiles::File {
    std::string target;
    std::string temp;
    SNDFILE* handle = nullptr;
};

StagedWavFiles::StagedWavFiles(SampleFormat format, std::int32_t rate)
    : format_(format), rate_(rate) {}

StagedWavFiles::~StagedWavFiles() {
    discard();
}

bool StagedWavFiles::open(const std::string& path) {
    std::error_code ec;
    // The temporary file could be created beside a directory of this name, and the clash would
    // then surface only at the rename, after the whole build.
    if (std::filesystem::is_directory(path, ec)) {
        error_ = "cannot write '" + path + "': it is a directory";
        return false;
    }
    auto file = std::make_unique<File>();
    file->target = path;
    // Staying in the target's directory keeps the rename within one file system, and the process
    // id keeps two simultaneous runs from sharing a temporary file.
    file->temp = path + ".partial-" + std::to_string(::getpid());

    SF_INFO info{};
    info.samplerate = rate_;
    info.channels = 2;
    info.format =
        SF_FORMAT_WAV | (format_ == SampleFormat::float32 ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_24);
    file->handle = sf_open(file->temp.c_str(), SFM_WRITE, &info);
    if (file->handle == nullptr) {
        error_ = "cannot write '" + path + "': " + sf_strerror(nullptr);
        return false;
    }
    // No PEAK chunk: it carries a time stamp, and the same beat should give the same bytes.
    sf_command(file->handle, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    // Values beyond full scale clip in 24-bit files instead of wrapping around.
    sf_command(file->handle, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // Added only after a successful open, so indexes for write() count successful opens.
    files_.push_back(std::move(file));
    return true;
}

bool StagedWavFiles::write(std::size_t n, std::span<const float> stereo) {
    File& file = *files_.at(n);
    // libsndfile counts frames, not samples: 96000 floats are 48000 stereo frames.
    const auto frames = static_cast<sf_count_t>(stereo.size() / 2);
    if (sf_writef_float(file.handle, stereo.data(), frames) != frames) {
        error_ = "cannot write '" + file.target + "': " + sf_strerror(file.handle);
        return false;
    }
    return true;
}

bool StagedWavFiles::commit() {
    // All files are closed before the first rename, so an error while finishing any of them leaves
    // every target as it was.
    for (auto& file : files_) {
        const int status = sf_close(file->handle);
        // Cleared before the status is checked, so discard() does not close the handle a second
        // time.
        file->handle = nullptr;
        if (status != 0) {
            error_ = "cannot finish '" + file->target + "': " + sf_error_number(status);
            return false;
        }
    }
    for (auto& file : files_) {
        std::error_code ec;
        std::filesystem::rename(file->temp, file->target, ec);
        if (ec) {
            error_ = "cannot write '" + file->target + "': " + ec.message();
            return false;
        }
        file->temp.clear();  // in place now; nothing to remove
    }
    return true;
}

void StagedWavFiles::discard() {
    for (auto& file : files_) {
        if (file->handle != nullptr) sf_close(file->handle);
        file->handle = nullptr;
        if (!file->temp.empty()) std::remove(file->temp.c_str());
    }
}

}  // namespace daxen::render_cli
