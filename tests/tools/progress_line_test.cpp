// The batch progress text: beats done, elapsed time, and the estimate of the time left.
#include <gtest/gtest.h>

#include "progress_line.hpp"

namespace daxen::cli {
namespace {

TEST(ProgressLine, EstimatesTheTimeLeftFromTheBeatsDone) {
    using std::chrono::milliseconds;
    struct Case {
        int done;
        int total;
        long long elapsed_ms;
        const char* text;
    };
    const Case cases[] = {
        {0, 50, 0, "0/50 beats, 0:00 elapsed"},
        {1, 50, 700, "1/50 beats, 0:00 elapsed, about 0:34 left"},
        {10, 50, 20'000, "10/50 beats, 0:20 elapsed, about 1:20 left"},
        {49, 50, 3'599'000, "49/50 beats, 59:59 elapsed, about 1:13 left"},
        {100, 9999, 3'600'000, "100/9999 beats, 1:00:00 elapsed, about 98:59:24 left"},
        {50, 50, 61'000, "50/50 beats, 1:01 elapsed"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(progress_text(c.done, c.total, milliseconds(c.elapsed_ms)), c.text);
    }
}

}  // namespace
}  // namespace daxen::cli
