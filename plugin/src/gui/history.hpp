// Back and forward through the beats tried in one instance.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace daxen::gui {

// The beats visited, oldest first, and where the user stands among them. Visiting a beat
// while standing back in the list drops the beats ahead, as in a web browser.
class History {
  public:
    using Entry = std::pair<int, int>;  // Sound index, Beat number

    void visit(Entry entry) {
        if (!entries_.empty() && entries_[at_] == entry) return;
        if (!entries_.empty()) entries_.resize(at_ + 1);
        if (entries_.size() == kLimit) entries_.erase(entries_.begin());
        entries_.push_back(entry);
        at_ = entries_.size() - 1;
    }
    bool can_go_back() const { return !entries_.empty() && at_ > 0; }
    bool can_go_forward() const { return at_ + 1 < entries_.size(); }
    Entry back() { return can_go_back() ? entries_[--at_] : current(); }
    Entry forward() { return can_go_forward() ? entries_[++at_] : current(); }
    Entry current() const { return entries_.empty() ? Entry{0, 1} : entries_[at_]; }

  private:
    static constexpr std::size_t kLimit = 256;
    std::vector<Entry> entries_;
    std::size_t at_ = 0;
};

}  // namespace daxen::gui
