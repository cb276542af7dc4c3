// Output files that appear complete or not at all, written through symbolic links, and
// written straight into targets that are not regular files (devices, pipes).
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace daxen::cli {

// A set of output files. Every file is opened first (so an unwritable path fails before any
// work), then written, then committed together.
//
// A path that is a symbolic link is followed to its final target, which is written and keeps
// being pointed to by the link. A target that is a regular file, or does not exist yet, is
// written to a temporary file beside it that commit() renames over it; files not committed
// are removed on destruction and on SIGINT or SIGTERM. A target that exists and is not a
// regular file (a device, a named pipe) is written directly, without a temporary file.
class OutputFiles {
  public:
    OutputFiles();
    ~OutputFiles();
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;

    // Prepares `path`; false with error() set when it cannot be written.
    bool open(const std::string& path);
    // Writes bytes to the file opened n-th.
    bool write(std::size_t n, std::span<const unsigned char> bytes);
    // Closes every file and renames the temporary ones to their targets.
    bool commit();

    const std::string& error() const { return error_; }

  private:
    struct File;
    bool fail(const File& file, const std::string& what);
    void discard();

    std::vector<std::unique_ptr<File>> files_;
    std::string error_;
};

}  // namespace daxen::cli
