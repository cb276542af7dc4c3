// The component interface: buses, I/O mode, activation and the component state.
#include <cstring>

#include "host/identity.hpp"
#include "vst3/faces.hpp"
#include "vst3/utf16.hpp"

namespace daxen::vst3 {
namespace {

using namespace vst3abi;

// Describes the plug-in's buses to the host and passes activation and state calls on to the
// instance. The bus methods answer from constants and ignore self, so their answers are the same
// before and after activation. Calls that need the instance go through guarded, which finds the
// owner behind the face and turns an exception into a result code. The table at the end gathers
// them all for the host.
constexpr int32_t kOutputBuses = static_cast<int32_t>(identity::kOutputNames.size());
constexpr int32_t kEventChannels = 16;

// There is no separate controller class: the component is its own controller, which hosts
// find by asking it for the controller interface.
tresult get_controller_class_id(void* self, TUID class_id) {
    return guarded(self, kInvalidArgument, [class_id](Vst3Plugin&) {
        // The size is that of TUID, not of class_id: an array parameter is really a pointer, and
        // its own size would clear only part of the id.
        if (class_id != nullptr) std::memset(class_id, 0, sizeof(TUID));
        return kNotImplemented;
    });
}

tresult set_io_mode(void*, IoMode mode) {
    return mode == kIoSimple || mode == kIoAdvanced || mode == kIoOfflineProcessing
               ? kResultOk
               : kInvalidArgument;
}

int32_t get_bus_count(void*, MediaType type, BusDirection direction) {
    if (type == kMediaAudio && direction == kDirectionOutput) return kOutputBuses;
    if (type == kMediaEvent && direction == kDirectionInput) return 1;
    // Audio inputs and event outputs end here, so a host sees none of either.
    return 0;
}

tresult get_bus_info(void*, MediaType type, BusDirection direction, int32_t index, BusInfo* bus) {
    if (bus == nullptr) return kInvalidArgument;
    // The index is checked for being negative before it is cast to size_t, where -1 would become a
    // huge position in the name array. The limit is the same kOutputBuses that get_bus_count
    // reports.
    if (type == kMediaAudio && direction == kDirectionOutput && index >= 0 &&
        index < kOutputBuses) {
        // Clearing the whole record first leaves no stale host bytes in fields or name units that
        // aren't written below.
        std::memset(bus, 0, sizeof *bus);
        bus->media_type = kMediaAudio;
        bus->direction = kDirectionOutput;
        bus->channel_count = 2;
        // The 128 counts UTF-16 units, not bytes.
        copy_utf16(bus->name, 128, identity::kOutputNames[static_cast<std::size_t>(index)]);
        bus->bus_type = index == 0 ? kBusMain : kBusAux;
        bus->flags = kBusDefaultActive;
        return kResultOk;
    }
    if (type == kMediaEvent && direction == kDirectionInput && index == 0) {
        std::memset(bus, 0, sizeof *bus);
        bus->media_type = kMediaEvent;
        bus->direction = kDirectionInput;
        bus->channel_count = kEventChannels;
        copy_utf16(bus->name, 128, identity::kNoteInputName);
        bus->bus_type = kBusMain;
        bus->flags = kBusDefaultActive;
        return kResultOk;
    }
    return kInvalidArgument;
}

// Notes on the event input drive the main output.
tresult get_routing_info(void*, RoutingInfo* in, RoutingInfo* out) {
    if (in == nullptr || out == nullptr) return kInvalidArgument;
    // A well-formed question about any other source is answered with kResultFalse, not as an
    // invalid argument. The channel isn't looked at, so notes on every channel get the same
    // answer.
    if (in->media_type != kMediaEvent || in->bus_index != 0) return kResultFalse;
    *out = RoutingInfo{kMediaAudio, 0, -1};
    return kResultOk;
}

tresult activate_bus(void* self, MediaType type, BusDirection direction, int32_t index,
                     TBool state) {
    // Capturing by reference is fine because guarded runs the body before it returns.
    return guarded(self, kInternalError, [&](Vst3Plugin& plugin) {
        return plugin.activate_bus(type, direction, index, state != 0);
    });
}

tresult set_active(void* self, TBool state) {
    return guarded(self, kInternalError,
                   [state](Vst3Plugin& plugin) { return plugin.set_active(state != 0); });
}

tresult set_state(void* self, IBStream* stream) {
    // The controller face calls the same load_state with false for the document the component has
    // already loaded.
    return guarded(self, kInternalError,
                   [stream](Vst3Plugin& plugin) { return plugin.load_state(stream, true); });
}

tresult get_state(void* self, IBStream* stream) {
    return guarded(self, kInternalError,
                   [stream](Vst3Plugin& plugin) { return plugin.save_state(stream); });
}

}  // namespace

// The entries are matched by position, so their order must follow the declarations in the
// interface's method structs.
const IComponentVtbl kComponentVtbl{
    kFaceUnknown,
    kFaceBase,
    {get_controller_class_id, set_io_mode, get_bus_count, get_bus_info, get_routing_info,
     activate_bus, set_active, set_state, get_state},
};

}  // namespace daxen::vst3
