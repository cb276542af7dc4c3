// The audio processor interface: stereo arrangements only, 32-bit samples, setup and process.
#include "vst3/abi/speaker.hpp"
#include "vst3/faces.hpp"

namespace daxen::vst3 {
namespace {

using namespace vst3abi;

constexpr int32_t kOutputBuses = 5;

// No inputs and five stereo outputs, exactly; anything else is refused and the host keeps
// the arrangement it can read back.
tresult set_bus_arrangements(void*, SpeakerArrangement* inputs, int32_t input_count,
                             SpeakerArrangement* outputs, int32_t output_count) {
    if (input_count != 0 || output_count != kOutputBuses || outputs == nullptr) {
        return kResultFalse;
    }
    (void)inputs;
    for (int32_t i = 0; i < output_count; ++i) {
        if (outputs[i] != kArrangementStereo) return kResultFalse;
    }
    return kResultTrue;
}

tresult get_bus_arrangement(void*, BusDirection direction, int32_t index,
                            SpeakerArrangement* arrangement) {
    if (arrangement == nullptr || direction != kDirectionOutput || index < 0 ||
        index >= kOutputBuses) {
        return kInvalidArgument;
    }
    *arrangement = kArrangementStereo;
    return kResultOk;
}

tresult can_process_sample_size(void*, int32_t size) {
    return size == kSample32 ? kResultTrue : kResultFalse;
}

// Nothing is delayed: the output is the loop itself.
uint32_t get_latency_samples(void*) {
    return 0;
}

tresult setup_processing(void* self, ProcessSetup* setup) {
    return guarded(self, kInternalError, [setup](Vst3Plugin& plugin) {
        return setup == nullptr ? kInvalidArgument : plugin.setup_processing(*setup);
    });
}

tresult set_processing(void* self, TBool state) {
    return guarded(self, kInternalError,
                   [state](Vst3Plugin& plugin) { return plugin.set_processing(state != 0); });
}

tresult process(void* self, ProcessData* data) {
    return guarded(self, kInternalError, [data](Vst3Plugin& plugin) {
        return data == nullptr ? kInvalidArgument : plugin.process(*data);
    });
}

uint32_t get_tail_samples(void* self) {
    return guarded(self, kNoTail, [](Vst3Plugin& plugin) { return plugin.tail_samples(); });
}

// The render loop reads the transport state, the tempo and the musical position (the sample
// position needs no flag).
uint32_t get_process_context_requirements(void*) {
    return kNeedTransportState | kNeedTempo | kNeedProjectTimeMusic;
}

}  // namespace

const IAudioProcessorVtbl kProcessorVtbl{
    kFaceUnknown,
    {set_bus_arrangements, get_bus_arrangement, can_process_sample_size, get_latency_samples,
     setup_processing, set_processing, process, get_tail_samples},
};

const IProcessContextRequirementsVtbl kRequirementsVtbl{
    kFaceUnknown,
    {get_process_context_requirements},
};

}  // namespace daxen::vst3
