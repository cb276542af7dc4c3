// Audio buffers and the per-block process record.
#pragma once

#include "clap/abi/base.hpp"
#include "clap/abi/events.hpp"

namespace daxen::clapabi {

extern "C" {

// One port's channels, as 32-bit or 64-bit sample pointers.
struct AudioBuffer {
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    uint64_t constant_mask;
};
static_assert(sizeof(AudioBuffer) == 32);
static_assert(offsetof(AudioBuffer, data64) == 8);
static_assert(offsetof(AudioBuffer, channel_count) == 16);
static_assert(offsetof(AudioBuffer, latency) == 20);
static_assert(offsetof(AudioBuffer, constant_mask) == 24);

struct Process {
    int64_t steady_time;
    uint32_t frames_count;
    const EventTransport* transport;  // null when the host has no transport
    const AudioBuffer* audio_inputs;
    AudioBuffer* audio_outputs;
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const InputEvents* in_events;
    const OutputEvents* out_events;
};
static_assert(sizeof(Process) == 64);
static_assert(offsetof(Process, frames_count) == 8);
static_assert(offsetof(Process, transport) == 16);
static_assert(offsetof(Process, audio_inputs) == 24);
static_assert(offsetof(Process, audio_outputs) == 32);
static_assert(offsetof(Process, audio_inputs_count) == 40);
static_assert(offsetof(Process, audio_outputs_count) == 44);
static_assert(offsetof(Process, in_events) == 48);
static_assert(offsetof(Process, out_events) == 56);

}  // extern "C"

}  // namespace daxen::clapabi
