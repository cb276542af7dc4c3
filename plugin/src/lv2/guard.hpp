// Runs a host call on one of our instances with every exception caught at the C boundary.
#pragma once

#include <lv2/core/lv2.h>

#include <utility>

#include "lv2/lv2_plugin.hpp"

namespace daxen::lv2 {

// Calls body(instance) and returns its result; returns `failure` for a null handle or when the
// body throws. Nothing ever propagates into the host.
template <class Result, class Body>
Result guarded(LV2_Handle instance, Result failure, Body&& body) noexcept {
    try {
        if (instance == nullptr) return failure;
        return std::forward<Body>(body)(*static_cast<Lv2Plugin*>(instance));
    } catch (...) {
        return failure;
    }
}

// The same for calls that return nothing.
template <class Body>
void guarded_void(LV2_Handle instance, Body&& body) noexcept {
    try {
        if (instance != nullptr) std::forward<Body>(body)(*static_cast<Lv2Plugin*>(instance));
    } catch (...) {
    }
}

}  // namespace daxen::lv2
