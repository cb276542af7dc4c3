// tanh in f32, correctly rounded: an odd series near zero and (e^2a - 1) / (e^2a + 1) beyond,
// in double with a rounding check, and in double-double for the rare close cases.
#include <cstdint>

#include "math/exp_core.hpp"
#include "math/kernels.hpp"
#include "math/tanh_core.hpp"

namespace daxen::math {

using namespace detail;

float tanh(float x) {
    const std::uint32_t bits = to_bits(x);
    const std::uint32_t abs_bits = bits & 0x7fffffffu;
    if (abs_bits < kTanhTinyBits) return x;  // tanh x rounds to x, signed zeros included
    if (abs_bits > 0x7f800000u) return x + x;
    const std::uint32_t sign = bits & 0x80000000u;
    if (abs_bits >= kTanhOneBits) return from_bits(sign | 0x3f800000u);
    const double a = widen(abs_bits);
    const Rounded r = round_to_f32(tanh_fast(a), kFastSlack);
    return from_bits(sign | (r.clear ? r.bits : round_to_f32(tanh_exact(a))));
}

}  // namespace daxen::math
