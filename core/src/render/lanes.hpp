// Four single-precision lanes for loops that run independent chains side by side. Every lane
// computes exactly what the same scalar expression computes, so results do not change.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace daxen {

typedef float Lanes __attribute__((vector_size(16)));
typedef std::int32_t LaneMask __attribute__((vector_size(16)));

inline Lanes broadcast(float x) {
    return Lanes{x, x, x, x};
}

inline Lanes load_lanes(const float* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store_lanes(float* p, Lanes v) {
    std::memcpy(p, &v, sizeof v);
}

// Lane by lane: `if_on` where the mask is all ones, `if_off` where it is zero.
inline Lanes select(LaneMask on, Lanes if_on, Lanes if_off) {
    LaneMask a;
    LaneMask b;
    std::memcpy(&a, &if_on, sizeof a);
    std::memcpy(&b, &if_off, sizeof b);
    const LaneMask r = (a & on) | (b & ~on);
    Lanes out;
    std::memcpy(&out, &r, sizeof out);
    return out;
}

// True when any lane of the mask is on.
inline bool any_lane(LaneMask on) {
#if defined(__SSE__)
    Lanes m;
    std::memcpy(&m, &on, sizeof m);
    return _mm_movemask_ps(m) != 0;
#else
    return (on[0] | on[1] | on[2] | on[3]) != 0;
#endif
}

// Rows become columns: r[i][j] becomes r[j][i].
inline void transpose(Lanes& r0, Lanes& r1, Lanes& r2, Lanes& r3) {
#if defined(__SSE__)
    __m128 a = r0, b = r1, c = r2, d = r3;
    _MM_TRANSPOSE4_PS(a, b, c, d);
    r0 = a;
    r1 = b;
    r2 = c;
    r3 = d;
#else
    const Lanes c0 = {r0[0], r1[0], r2[0], r3[0]};
    const Lanes c1 = {r0[1], r1[1], r2[1], r3[1]};
    const Lanes c2 = {r0[2], r1[2], r2[2], r3[2]};
    const Lanes c3 = {r0[3], r1[3], r2[3], r3[3]};
    r0 = c0;
    r1 = c1;
    r2 = c2;
    r3 = c3;
#endif
}

}  // namespace daxen
