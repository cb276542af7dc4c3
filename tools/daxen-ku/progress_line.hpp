// The progress line of a batch render on a terminal: beats done, time elapsed, time left.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace daxen::cli {

// Text of the line: "12/50 beats, 0:34 elapsed, about 1:48 left". Nothing is estimated
// before the first beat is done.
std::string progress_text(int done, int total, std::chrono::milliseconds elapsed);

// Draws the line on standard error, and only when it is a terminal. Every call to show()
// overwrites the line; clear() removes it so other output can be printed.
class ProgressLine {
  public:
    explicit ProgressLine(int total);

    void show(int done);
    void clear();

  private:
    bool enabled_;
    bool shown_ = false;
    int total_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace daxen::cli
