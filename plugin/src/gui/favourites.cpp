// The user's favourite beats: one file in the XDG config folder, shared by every instance.
#include "gui/favourites.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "host/log.hpp"
#include "sound_style.hpp"

namespace daxen::gui {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxBeat = 9999;

// Parses the whole text; false when any line is not a favourite.
bool parse(const std::string& text, std::set<std::pair<int, int>>& out) {
    // Blank lines are skipped and duplicates merge in the set. A sound id followed by "12" is
    // accepted; "12 x", "12abc", "0" or "10000" after it fails the whole text. Entries read before
    // the bad line stay in `out`, so the caller passes a scratch set.
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        std::istringstream fields(line);
        std::string id, extra;
        int beat = 0;
        if (!(fields >> id >> beat) || (fields >> extra)) return false;
        const auto sound = sound_index_of_id(id);
        if (!sound || beat < 1 || beat > kMaxBeat) return false;
        out.emplace(int(*sound), beat);
    }
    return true;
}

}  // namespace

Favourites::Favourites(fs::path file) : file_(std::move(file)) {
    refresh();
}

fs::path Favourites::default_file() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    fs::path base;
    // The XDG rules require an absolute path, so a relative value counts as unset.
    if (xdg && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = fs::path(home) / ".config";
    } else {
        base = fs::temp_directory_path();
    }
    return base / "daxen-ku" / "favourites";
}

void Favourites::refresh() {
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
        entries_.clear();  // no file yet: no favourites
        return;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::set<std::pair<int, int>> parsed;
    if (!parse(text.str(), parsed)) {
        // Logs once per run of bad reads; a good read clears broken_, so later damage is logged
        // again.
        if (!broken_)
            host::log_line("favourites file " + file_.string() + " is unreadable; ignored");
        broken_ = true;
        entries_.clear();
        return;
    }
    broken_ = false;
    entries_ = std::move(parsed);
}

bool Favourites::contains(int sound, int beat) const {
    return entries_.count({sound, beat}) > 0;
}

bool Favourites::toggle(int sound, int beat) {
    // broken_ is also brought up to date here, and write() relies on it to decide whether to set
    // the old file aside.
    refresh();
    const std::pair<int, int> entry{sound, beat};
    // erase() returns 0 when the entry was absent, which makes this a toggle. The set changes
    // before the write, so after a false return the change stays in memory until the next refresh.
    if (!entries_.erase(entry)) entries_.insert(entry);
    return write();
}

bool Favourites::write() const {
    std::error_code error;
    // An error here is not checked, since a missing folder makes the open below fail and return
    // false.
    fs::create_directories(file_.parent_path(), error);
    if (broken_) fs::rename(file_, fs::path(file_.string() + ".broken"), error);

    std::string text;
    for (const auto& [sound, beat] : entries_) {
        // Uses the sound as an array index, so entries must hold valid Sound indexes.
        text +=
            std::string(kSoundStyles[std::size_t(sound)].id) + " " + std::to_string(beat) + "\n";
    }
    // Sits in the same folder because rename() replaces a file atomically only within one
    // filesystem; the process id keeps two processes off the same temporary file.
    const fs::path temporary = file_.string() + ".partial-" + std::to_string(getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < text.size()) {
        // write() may take just part of the text, so the loop resumes at `done`; an interrupted
        // call is tried again.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n > 0) {
            done += std::size_t(n);
        } else if (n < 0 && errno != EINTR) {
            ok = false;
        }
    }
    // The calls come before `&& ok` so that the descriptor is closed even after a failed write.
    // Syncing before the rename puts the data on disk before the new file takes the name.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temporary.c_str(), file_.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

}  // namespace daxen::gui
