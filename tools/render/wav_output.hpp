// Writes stereo WAV files so that a file appears only once it is complete.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "options.hpp"

namespace daxen::render_cli {

// A set of output files written through temporary names beside their targets. Every file is
// opened first (so an unwritable path fails before any work), then written, then all are
// renamed into place by commit(). Files not committed are removed on destruction.
class StagedWavFiles {
  public:
    StagedWavFiles(SampleFormat format, std::int32_t rate);
    ~StagedWavFiles();
    StagedWavFiles(const StagedWavFiles&) = delete;
    StagedWavFiles& operator=(const StagedWavFiles&) = delete;

    // Opens a temporary file for `path`; false with error() set when it cannot be created.
    bool open(const std::string& path);
    // Writes interleaved stereo frames to the file opened n-th.
    bool write(std::size_t n, std::span<const float> stereo);
    // Closes all files and renames them to their targets.
    bool commit();

    const std::string& error() const { return error_; }

  private:
    struct File;
    void discard();

    SampleFormat format_;
    std::int32_t rate_;
    std::vector<std::unique_ptr<File>> files_;
    std::string error_;
};

}  // namespace daxen::render_cli
