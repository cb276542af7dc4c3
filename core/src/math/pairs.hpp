// Two-lane double vectors for the four-lane kernels, and their rounding check.
#pragma once

#include <cstdint>

namespace daxen::math::lanes_detail {

typedef double Pair __attribute__((vector_size(16)));
typedef std::int64_t PairInt __attribute__((vector_size(16)));
typedef float Pair2f __attribute__((vector_size(8)));
typedef std::int32_t PairMask __attribute__((vector_size(8)));

// The f32 of each positive lane when every value within 2^-42 of it rounds the same way, as
// round_to_f32 with kFastSlack decides (which allows 2^-42 to 2^-41); `clear` says where.
// Both find the correctly rounded result where they are clear, so the kernels agree.
inline Pair2f round_pair(Pair y, PairMask& clear) {
    const Pair2f below = __builtin_convertvector(y * (1.0 - 0x1p-42), Pair2f);
    const Pair2f above = __builtin_convertvector(y * (1.0 + 0x1p-42), Pair2f);
    clear = (below == above) & (below != 0.0f);
    return below;
}

}  // namespace daxen::math::lanes_detail
