// A small bank of short synthetic tones under every instrument name the composer plays.
#pragma once

#include <initializer_list>
#include <string_view>

#include "bank.hpp"

namespace daxen::test {

// Each entry is a decaying sine at its recorded pitch (unpitched instruments at 200 Hz), 1600
// frames long; every entry's first sample is non-zero so onsets show at their exact frame.
const Bank& fixture_bank();

// The same bank without the named instrument's entries.
Bank fixture_bank_without(std::string_view name);

// Only the entries of the given instruments, in fixture order.
Bank fixture_bank_only(std::initializer_list<std::string_view> names);

}  // namespace daxen::test
