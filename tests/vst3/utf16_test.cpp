// The UTF-16 fields of the VST3 records: conversion, truncation and malformed input.
#include <gtest/gtest.h>

#include <string>

#include "vst3/utf16.hpp"

namespace daxen::vst3 {
namespace {

TEST(Utf16, CopiesAtMostCapacityMinusOneUnitsAndNeverHalfAPair) {
    char16_t out[6];
    copy_utf16(out, 6, "Daxen-Ku");
    EXPECT_EQ(std::u16string(out), u"Daxen");
    copy_utf16(out, 6, "ab\xC3\xA9\xF0\x9F\x8E\xB5");  // a b e-acute, then a pair
    EXPECT_EQ(std::u16string(out), u"ab\u00E9\U0001F3B5");
    copy_utf16(out, 5, "ab\xC3\xA9\xF0\x9F\x8E\xB5");  // no room for the whole pair
    EXPECT_EQ(std::u16string(out), u"ab\u00E9");
    copy_utf16(out, 6,
               "a\xFF"
               "b\xC3");  // stray and truncated bytes
    EXPECT_EQ(std::u16string(out), u"a\uFFFDb\uFFFD");
    out[0] = u'x';
    copy_utf16(out, 0, "abc");
    EXPECT_EQ(out[0], u'x');
}

TEST(Utf16, ReadsBackAsUtf8) {
    const char16_t text[] = u"Cold 808 \u00E9\U0001F3B5";
    EXPECT_EQ(utf8_of(text, 128), "Cold 808 \xC3\xA9\xF0\x9F\x8E\xB5");
    const char16_t unterminated[3] = {u'4', u'2', u'7'};
    EXPECT_EQ(utf8_of(unterminated, 2), "42");
    const char16_t lone[] = {u'4', 0xDC00, 0};
    EXPECT_EQ(utf8_of(lone, 128), std::nullopt);
    const char16_t high_last[] = {u'4', 0xD800, 0};
    EXPECT_EQ(utf8_of(high_last, 128), std::nullopt);
    EXPECT_EQ(utf8_of(nullptr, 128), std::nullopt);
}

}  // namespace
}  // namespace daxen::vst3
