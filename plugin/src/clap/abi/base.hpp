// Basic types shared by every declaration of the CLAP 1.2 plug-in interface.
#pragma once

// These declarations are written from the published CLAP 1.2 interface description, for the
// x86_64 System V ABI (Linux). Every struct is a plain C struct: field order, sizes and padding
// follow the C rules, and the static_asserts next to each struct pin the size and the offsets
// that hosts read. Function pointers use the platform's default C calling convention; the
// interface defines no particular convention on Linux or macOS (only 32-bit Windows would need
// cdecl spelled out), so no convention attribute is attached here.

#include <cstddef>
#include <cstdint>

namespace daxen::clapabi {

extern "C" {

// Interface version: plug-ins and hosts are compatible while major is 1.
struct Version {
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
};
static_assert(sizeof(Version) == 12);
static_assert(alignof(Version) == 4);

// Numeric ids of parameters, ports and configurations.
using Id = uint32_t;

}  // extern "C"

inline constexpr Version kVersion{1, 2, 2};
inline constexpr Id kInvalidId = UINT32_MAX;

// Fixed text capacities, terminating zero included.
inline constexpr std::size_t kNameSize = 256;
inline constexpr std::size_t kPathSize = 1024;

}  // namespace daxen::clapabi
