// Progress on a terminal: carriage return, the text, erase to the end of the line.
#include "progress_line.hpp"

#include <unistd.h>

namespace daxen::cli {

namespace {

// Formats and draws a one-line progress report on standard error. show() measures the time since
// construction and draws the words of progress_text() over the previous ones; clear() erases them
// and then does nothing until show() has drawn again. Without a terminal show() returns at once,
// so shown_ stays false and clear() prints nothing either.
std::string clock_text(long long seconds) {
    char text[32];
    if (seconds >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    }
    return text;
}

}  // namespace

std::string progress_text(int done, int total, std::chrono::milliseconds elapsed) {
    std::string text = std::to_string(done) + "/" + std::to_string(total) + " beats, " +
                       clock_text(elapsed.count() / 1000) + " elapsed";
    if (done > 0 && done < total) {
        // Remaining beats are taken to cost the average so far: 12 of 50 in 34000 ms leaves 34000
        // * 38 / 12 = 107666 ms, rounded to 108 s, 1:48.
        const long long left_ms = elapsed.count() * (total - done) / done;
        text += ", about " + clock_text((left_ms + 500) / 1000) + " left";
    }
    return text;
}

ProgressLine::ProgressLine(int total)
    : enabled_(::isatty(STDERR_FILENO) == 1),
      total_(total),
      start_(std::chrono::steady_clock::now()) {}

void ProgressLine::show(int done) {
    if (!enabled_) return;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start_);
    std::fprintf(stderr, "\r%s\x1b[K", progress_text(done, total_, elapsed).c_str());
    std::fflush(stderr);
    shown_ = true;
}

void ProgressLine::clear() {
    if (!shown_) return;
    std::fprintf(stderr, "\r\x1b[K");
    std::fflush(stderr);
    shown_ = false;
}

}  // namespace daxen::cli
