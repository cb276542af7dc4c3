// The user's favourite beats: one file in the XDG config folder, shared by every instance.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <utility>

namespace daxen::gui {

// A favourite is a Sound index and a Beat number. The file holds one "<sound id> <beat>" line
// per favourite. Every change re-reads the file first, so instances that share it see each
// other's stars, and writes a complete new file beside it that then replaces it, so a crash
// never leaves half a file. A file that cannot be read as favourites is ignored (one log
// line) and kept aside as "<name>.broken" before the first new write.
class Favourites {
  public:
    explicit Favourites(std::filesystem::path file);

    // $XDG_CONFIG_HOME/daxen-ku/favourites, or ~/.config/daxen-ku/favourites.
    static std::filesystem::path default_file();

    // Re-reads the file.
    void refresh();
    bool contains(int sound, int beat) const;
    // Adds or removes one favourite; false when the file could not be written.
    bool toggle(int sound, int beat);
    std::size_t size() const { return entries_.size(); }

  private:
    bool write() const;

    std::filesystem::path file_;
    std::set<std::pair<int, int>> entries_;
    bool broken_ = false;
};

}  // namespace daxen::gui
