// The titles of the beats built lately, for the windows.
#include "beat_titles.hpp"

namespace daxen {

void BeatTitles::publish(const BeatRequest& request, BeatTitle title) {
    std::lock_guard lock(mutex_);
    // A key published again loses its old entry first, so it moves to the newest end and pushes no
    // other out.
    for (auto it = titles_.begin(); it != titles_.end(); ++it) {
        if (it->first == request) {
            titles_.erase(it);
            break;
        }
    }
    // With eight kept, a ninth key drops the front one.
    if (titles_.size() == kKept) titles_.erase(titles_.begin());
    titles_.emplace_back(request, std::move(title));
}

std::optional<BeatTitle> BeatTitles::find(const BeatRequest& request) const {
    std::lock_guard lock(mutex_);
    for (const auto& [key, title] : titles_) {
        // Copied under the lock, so a later publish cannot alter it.
        if (key == request) return title;
    }
    return std::nullopt;
}

}  // namespace daxen
