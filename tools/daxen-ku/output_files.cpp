// Output files through POSIX calls: links followed, temporary files renamed into place,
// devices and pipes written in place.
#include "output_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "interrupt_cleanup.hpp"

namespace daxen::cli {

namespace {

constexpr int kMaxLinkHops = 40;

// The final target of a chain of symbolic links; the path itself when it is no link (or does
// not exist). Empty after too many links, a loop.
std::optional<std::string> follow_links(const std::string& path) {
    std::filesystem::path at = path;
    for (int hops = 0; hops <= kMaxLinkHops; ++hops) {
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at.string();
        std::error_code ec;
        const std::filesystem::path link = std::filesystem::read_symlink(at, ec);
        if (ec) return at.string();
        at = link.is_absolute() ? link : at.parent_path() / link;
    }
    return std::nullopt;
}

}  // namespace

struct OutputFiles::File {
    std::string path;    // as the user gave it, for messages
    std::string target;  // after following links
    std::string temp;    // empty when the target is written directly
    std::unique_ptr<RemoveOnInterrupt> guard;
    int fd = -1;
    bool renamed = false;
};

OutputFiles::OutputFiles() = default;

OutputFiles::~OutputFiles() {
    discard();
}

bool OutputFiles::fail(const File& file, const std::string& what) {
    error_ = "cannot write '" + file.path + "': " + what;
    return false;
}

bool OutputFiles::open(const std::string& path) {
    auto file = std::make_unique<File>();
    file->path = path;
    const auto target = follow_links(path);
    if (!target) return fail(*file, std::strerror(ELOOP));
    file->target = *target;
    for (const auto& other : files_) {
        if (other->target == file->target) return fail(*file, "it is written twice");
    }

    struct stat info {};
    const bool exists = ::stat(file->target.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) return fail(*file, "it is a directory");
    if (exists && !S_ISREG(info.st_mode)) {
        // A device or a pipe: renaming a file over it would replace it, so write into it.
        file->fd = ::open(file->target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (file->fd < 0) return fail(*file, std::strerror(errno));
        files_.push_back(std::move(file));
        return true;
    }

    file->temp = file->target + ".partial-" + std::to_string(::getpid());
    file->guard = std::make_unique<RemoveOnInterrupt>(file->temp.c_str());
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    file->fd = ::open(file->temp.c_str(), kFlags, 0666);
    if (file->fd < 0 && errno == EEXIST) {
        // Left behind by an earlier process that had this process id.
        ::unlink(file->temp.c_str());
        file->fd = ::open(file->temp.c_str(), kFlags, 0666);
    }
    if (file->fd < 0) {
        const int error = errno;
        file->guard.reset();
        return fail(*file, std::strerror(error));
    }
    files_.push_back(std::move(file));
    return true;
}

bool OutputFiles::write(std::size_t n, std::span<const unsigned char> bytes) {
    File& file = *files_.at(n);
    while (!bytes.empty()) {
        const ssize_t written = ::write(file.fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return fail(file, written < 0 ? std::strerror(errno) : "nothing written");
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

bool OutputFiles::commit() {
    for (auto& file : files_) {
        const int status = ::close(file->fd);
        file->fd = -1;
        if (status != 0) return fail(*file, std::strerror(errno));
    }
    for (auto& file : files_) {
        if (file->temp.empty()) continue;
        if (::rename(file->temp.c_str(), file->target.c_str()) != 0) {
            return fail(*file, std::strerror(errno));
        }
        file->renamed = true;
        file->guard.reset();
    }
    return true;
}

void OutputFiles::discard() {
    for (auto& file : files_) {
        if (file->fd >= 0) ::close(file->fd);
        file->fd = -1;
        if (!file->temp.empty() && !file->renamed) ::unlink(file->temp.c_str());
        file->guard.reset();
    }
}

}  // namespace daxen::cli
