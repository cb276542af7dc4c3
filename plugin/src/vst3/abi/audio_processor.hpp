// The audio processor interface: bus arrangements, processing setup and the process call.
#pragma once

#include "vst3/abi/event_list.hpp"
#include "vst3/abi/funknown.hpp"
#include "vst3/abi/parameter_changes.hpp"
#include "vst3/abi/process_context.hpp"

namespace daxen::vst3abi {

extern "C" {

// Lays out the records and the function table through which a host prepares a plug-in and then has
// it render block by block. A ProcessSetup goes to setup_processing first; each process call then
// receives a ProcessData, whose pointers lead to that block's bus buffers, parameter changes,
// events and transport context. Host and plug-in share this memory directly, so the asserts stop
// the build when a checked size or offset moves.
struct ProcessSetup {
    int32_t process_mode;
    int32_t symbolic_sample_size;
    int32_t max_samples_per_block;
    SampleRate sample_rate;
};
static_assert(sizeof(ProcessSetup) == 24);
static_assert(offsetof(ProcessSetup, max_samples_per_block) == 8);
// The three 32-bit fields end at 12, but the double needs 8-byte alignment, so 4 bytes of padding
// put it at 16.
static_assert(offsetof(ProcessSetup, sample_rate) == 16);

// num_channels pointers to the samples of one bus; with 32-bit samples the union holds floats.
struct AudioBusBuffers {
    int32_t num_channels;
    uint64_t silence_flags;
    // Both pointers share the same 8 bytes and nothing in this record tells which one is meant;
    // that follows from symbolic_sample_size in ProcessData.
    union {
        float** channel_buffers32;
        double** channel_buffers64;
    };
};
static_assert(sizeof(AudioBusBuffers) == 24);
static_assert(offsetof(AudioBusBuffers, silence_flags) == 8);
static_assert(offsetof(AudioBusBuffers, channel_buffers32) == 16);

struct ProcessData {
    int32_t process_mode;
    int32_t symbolic_sample_size;
    int32_t num_samples;
    // Counts buses, that is entries of the inputs array, not channels; each entry has its own
    // num_channels.
    int32_t num_inputs;
    int32_t num_outputs;
    // Five 32-bit fields end at 20, so 4 bytes of padding precede this pointer at 24. Seven
    // pointers of 8 bytes then fill the record to 80.
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* input_parameter_changes;
    IParameterChanges* output_parameter_changes;
    IEventList* input_events;
    IEventList* output_events;
    ProcessContext* process_context;
};
static_assert(sizeof(ProcessData) == 80);
static_assert(offsetof(ProcessData, num_outputs) == 16);
static_assert(offsetof(ProcessData, inputs) == 24);
static_assert(offsetof(ProcessData, outputs) == 32);
static_assert(offsetof(ProcessData, input_parameter_changes) == 40);
static_assert(offsetof(ProcessData, output_parameter_changes) == 48);
static_assert(offsetof(ProcessData, input_events) == 56);
static_assert(offsetof(ProcessData, output_events) == 64);
static_assert(offsetof(ProcessData, process_context) == 72);

// Hosts call these by position, so the order must stay as it is. Swapping two entries would send
// calls to the wrong function, and the size check below would not notice.
struct IAudioProcessorMethods {
    tresult (*set_bus_arrangements)(void* self, SpeakerArrangement* inputs, int32_t input_count,
                                    SpeakerArrangement* outputs, int32_t output_count);
    tresult (*get_bus_arrangement)(void* self, BusDirection direction, int32_t index,
                                   SpeakerArrangement* arrangement);
    tresult (*can_process_sample_size)(void* self, int32_t symbolic_sample_size);
    uint32_t (*get_latency_samples)(void* self);
    tresult (*setup_processing)(void* self, ProcessSetup* setup);
    tresult (*set_processing)(void* self, TBool state);
    tresult (*process)(void* self, ProcessData* data);
    uint32_t (*get_tail_samples)(void* self);
};
static_assert(sizeof(IAudioProcessorMethods) == 64);

struct IAudioProcessorVtbl {
    FUnknownMethods unknown;
    IAudioProcessorMethods processor;
};
// The three inherited slots take 3 * 8 = 24 bytes, which makes set_bus_arrangements the fourth
// entry of the table.
static_assert(offsetof(IAudioProcessorVtbl, processor) == 24);

struct IAudioProcessor {
    const IAudioProcessorVtbl* vtbl;
};

}  // extern "C"

inline constexpr int32_t kSample32 = 0;
inline constexpr int32_t kSample64 = 1;
inline constexpr int32_t kRealtime = 0;
inline constexpr int32_t kPrefetch = 1;
inline constexpr int32_t kOffline = 2;
inline constexpr uint32_t kNoTail = 0;
// A marker rather than a real sample count: adding even 1 to it wraps to 0, so compare against it
// before doing arithmetic.
inline constexpr uint32_t kInfiniteTail = UINT32_MAX;

inline constexpr Uid kIAudioProcessorIid = make_uid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);

}  // namespace daxen::vst3abi
