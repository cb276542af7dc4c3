// Runs a host call on one of our instances with every exception caught at the C boundary.
#pragma once

#include <utility>

#include "clap/clap_plugin.hpp"
#include "clap/host_services.hpp"

namespace daxen::clap {

// A host call: its name and the thread CLAP promises for it.
struct Call {
    Thread thread;
    const char* name;
};

// Checks the thread (debug builds), calls body(instance) and returns its result; returns
// `failure` when the record is not one of ours or the body throws. Nothing ever propagates
// into the host.
template <class Result, class Body>
Result guarded(const clapabi::Plugin* plugin, Call call, Result failure, Body&& body) noexcept {
    try {
        ClapPlugin* self = ClapPlugin::from(plugin);
        if (self == nullptr) return failure;
        self->services().expect_thread(call.thread, self->active(), call.name);
        return std::forward<Body>(body)(*self);
    } catch (...) {
        return failure;
    }
}

// The same for calls that return nothing.
template <class Body>
void guarded_void(const clapabi::Plugin* plugin, Call call, Body&& body) noexcept {
    try {
        ClapPlugin* self = ClapPlugin::from(plugin);
        if (self == nullptr) return;
        self->services().expect_thread(call.thread, self->active(), call.name);
        std::forward<Body>(body)(*self);
    } catch (...) {
    }
}

}  // namespace daxen::clap
