// Basic types, result codes and interface ids shared by every VST3 interface declaration.
#pragma once

// These declarations are written from the published VST3 interface description, for the
// x86_64 System V ABI (Linux). Records are plain C structs with natural alignment (on 64-bit
// Linux the interfaces ask for no packing), and the static_asserts beside each pin its size and
// the offsets hosts read. An interface is a pointer to a table of function pointers, in the
// interface's method order, inherited methods first; every function takes the interface
// pointer as its first argument. That is exactly how the Itanium C++ ABI lays out and calls a
// class of pure virtual methods without a destructor, which is how hosts see the interfaces;
// Linux has no special calling convention for them.

#include <array>
#include <cstddef>
#include <cstdint>

namespace daxen::vst3abi {

extern "C" {

using tresult = int32_t;
using TBool = uint8_t;
using TChar = char16_t;  // UTF-16 code unit
using String128 = TChar[128];
using TUID = char[16];
using FIDString = const char*;

using ParamID = uint32_t;
using ParamValue = double;
using MediaType = int32_t;
using BusDirection = int32_t;
using BusType = int32_t;
using IoMode = int32_t;
using UnitID = int32_t;
using SampleRate = double;
using TSamples = int64_t;
using TQuarterNotes = double;
using SpeakerArrangement = uint64_t;

}  // extern "C"

static_assert(sizeof(TChar) == 2);
static_assert(sizeof(TUID) == 16);

// Result codes on Linux (the interfaces are not COM-compatible there).
inline constexpr tresult kNoInterface = -1;
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = 0;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kInternalError = 4;
inline constexpr tresult kNotInitialized = 5;
inline constexpr tresult kOutOfMemory = 6;

// A 16-byte interface or class id. Ids are published as four 32-bit words; on Linux each word
// is stored most significant byte first, in word order.
using Uid = std::array<char, 16>;

constexpr Uid make_uid(uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4) {
    Uid uid{};
    const uint32_t words[4] = {w1, w2, w3, w4};
    for (std::size_t w = 0; w < 4; ++w) {
        for (std::size_t b = 0; b < 4; ++b) {
            uid[w * 4 + b] = static_cast<char>((words[w] >> (24 - 8 * b)) & 0xFFu);
        }
    }
    return uid;
}

}  // namespace daxen::vst3abi
