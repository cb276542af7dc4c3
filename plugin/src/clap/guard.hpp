// Runs a host call on one of our instances with every exception caught at the C boundary.
#pragma once

#include <utility>

#include "clap/clap_plugin.hpp"

namespace daxen::clap {

// Calls body(instance) and returns its result; returns `failure` when the record is not one of
// ours or the body throws. Nothing ever propagates into the host.
template <class Result, class Body>
Result guarded(const clapabi::Plugin* plugin, Result failure, Body&& body) noexcept {
    try {
        ClapPlugin* self = ClapPlugin::from(plugin);
        if (self == nullptr) return failure;
        return std::forward<Body>(body)(*self);
    } catch (...) {
        return failure;
    }
}

// The same for calls that return nothing.
template <class Body>
void guarded_void(const clapabi::Plugin* plugin, Body&& body) noexcept {
    try {
        ClapPlugin* self = ClapPlugin::from(plugin);
        if (self != nullptr) std::forward<Body>(body)(*self);
    } catch (...) {
    }
}

}  // namespace daxen::clap
