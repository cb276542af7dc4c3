// The UTF-8 check applied to typed parameter text.
#include "host/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace daxen::host {
namespace {

TEST(Utf8, AcceptsWellFormedAndRejectsMalformedText) {
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {"", true},
        {"Cold 808", true},
        {"\xc3\xa9", true},          // U+00E9
        {"\xe2\x82\xac", true},      // U+20AC
        {"\xf0\x9d\x84\x9e", true},  // U+1D11E
        {"\xf4\x8f\xbf\xbf", true},  // U+10FFFF
        {"\x80", false},             // stray continuation byte
        {"a\xc3", false},            // truncated at the end
        {"\xe2\x82"
         "a",
         false},                      // truncated in the middle
        {"\xc0\xaf", false},          // overlong
        {"\xe0\x80\xaf", false},      // overlong
        {"\xed\xa0\x80", false},      // surrogate
        {"\xf4\x90\x80\x80", false},  // above U+10FFFF
        {"\xff", false},
        {std::string("a\0b", 3), true},  // a zero byte is a character
    };
    for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.text;
}

}  // namespace
}  // namespace daxen::host
