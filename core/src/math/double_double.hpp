// Unevaluated sums of two doubles (about 106 significant bits) for the kernels' exact paths.
// Every operation is built from error-free transforms in plain double arithmetic: no fused
// multiply-add is used, so the core must be compiled without contraction (-ffp-contract=off).
#pragma once

#include <cmath>

namespace daxen::math::detail {

struct Dd {
    double hi;
    double lo;
};

// a + b exactly, for |a| >= |b| or a == 0.
inline Dd fast_two_sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// a + b exactly.
inline Dd two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// Splits a into two halves of 26 bits each (Veltkamp), for exact products.
inline Dd split(double a) {
    const double c = 134217729.0 * a;
    const double hi = c - (c - a);
    return {hi, a - hi};
}

// a * b exactly (Dekker).
inline Dd two_prod(double a, double b) {
    const double p = a * b;
    const Dd as = split(a);
    const Dd bs = split(b);
    const double e = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
    return {p, e};
}

inline Dd add(Dd x, Dd y) {
    Dd s = two_sum(x.hi, y.hi);
    const Dd t = two_sum(x.lo, y.lo);
    s = fast_two_sum(s.hi, s.lo + t.hi);
    return fast_two_sum(s.hi, s.lo + t.lo);
}

inline Dd add(Dd x, double y) {
    const Dd s = two_sum(x.hi, y);
    return fast_two_sum(s.hi, s.lo + x.lo);
}

inline Dd neg(Dd x) {
    return {-x.hi, -x.lo};
}

inline Dd mul(Dd x, Dd y) {
    const Dd p = two_prod(x.hi, y.hi);
    return fast_two_sum(p.hi, p.lo + (x.hi * y.lo + x.lo * y.hi));
}

inline Dd mul(Dd x, double y) {
    const Dd p = two_prod(x.hi, y);
    return fast_two_sum(p.hi, p.lo + x.lo * y);
}

// x / y with three quotient terms.
inline Dd div(Dd x, Dd y) {
    const double q1 = x.hi / y.hi;
    Dd r = add(x, neg(mul(y, q1)));
    const double q2 = r.hi / y.hi;
    r = add(r, neg(mul(y, q2)));
    const double q3 = r.hi / y.hi;
    return add(fast_two_sum(q1, q2), q3);
}

// Square root of a positive x: one Newton correction of the double root.
inline Dd sqrt(Dd x) {
    const double s = std::sqrt(x.hi);
    const Dd r = add(x, neg(two_prod(s, s)));
    return fast_two_sum(s, r.hi / (2.0 * s));
}

}  // namespace daxen::math::detail
