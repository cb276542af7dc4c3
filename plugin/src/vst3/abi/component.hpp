// The component interface: buses, activation, I/O mode and the component state.
#pragma once

#include "vst3/abi/bstream.hpp"
#include "vst3/abi/plugin_base.hpp"

namespace daxen::vst3abi {

extern "C" {

// Declares how a host asks a plug-in for its buses, switches them and the whole component on or
// off, and moves its state through an IBStream. The host reads a bus count, fetches a BusInfo for
// each index and refers to buses by media type, direction and index from then on. IComponentVtbl
// strings the inherited tables and this one together in the order in which hosts call them.
struct BusInfo {
    MediaType media_type;
    BusDirection direction;
    int32_t channel_count;
    String128 name;
    BusType bus_type;
    uint32_t flags;
};
// The name holds 128 two-byte units, so it spans 12 to 12 + 256 = 268. Two 4-byte fields end the
// record at 276, with no padding because no field needs more than 4-byte alignment.
static_assert(sizeof(BusInfo) == 276);
static_assert(offsetof(BusInfo, channel_count) == 8);
static_assert(offsetof(BusInfo, name) == 12);
static_assert(offsetof(BusInfo, bus_type) == 268);
static_assert(offsetof(BusInfo, flags) == 272);

struct RoutingInfo {
    MediaType media_type;
    int32_t bus_index;
    int32_t channel;  // -1 for every channel
};
static_assert(sizeof(RoutingInfo) == 12);

struct IComponentMethods {
    tresult (*get_controller_class_id)(void* self, TUID class_id);
    tresult (*set_io_mode)(void* self, IoMode mode);
    int32_t (*get_bus_count)(void* self, MediaType type, BusDirection direction);
    // The index counts within one pair of type and direction, from 0 to below what get_bus_count
    // returns for that pair, so the same index can name several different buses.
    tresult (*get_bus_info)(void* self, MediaType type, BusDirection direction, int32_t index,
                            BusInfo* bus);
    tresult (*get_routing_info)(void* self, RoutingInfo* in, RoutingInfo* out);
    tresult (*activate_bus)(void* self, MediaType type, BusDirection direction, int32_t index,
                            TBool state);
    tresult (*set_active)(void* self, TBool state);
    tresult (*set_state)(void* self, IBStream* state);
    tresult (*get_state)(void* self, IBStream* state);
};
static_assert(sizeof(IComponentMethods) == 72);

struct IComponentVtbl {
    FUnknownMethods unknown;
    IPluginBaseMethods base;
    IComponentMethods component;
};
// Three FUnknown slots and two from IPluginBaseMethods come first, 5 * 8 = 40 bytes; the nine
// component slots add 72 to make 112.
static_assert(offsetof(IComponentVtbl, component) == 40);
static_assert(sizeof(IComponentVtbl) == 112);

struct IComponent {
    const IComponentVtbl* vtbl;
};

}  // extern "C"

// Media types, directions and bus types are all aliases of int32_t and their values overlap, so
// the compiler cannot catch swapped arguments.
inline constexpr MediaType kMediaAudio = 0;
inline constexpr MediaType kMediaEvent = 1;
inline constexpr BusDirection kDirectionInput = 0;
inline constexpr BusDirection kDirectionOutput = 1;
inline constexpr BusType kBusMain = 0;
inline constexpr BusType kBusAux = 1;
inline constexpr uint32_t kBusDefaultActive = 1u << 0;
inline constexpr IoMode kIoSimple = 0;
inline constexpr IoMode kIoAdvanced = 1;
inline constexpr IoMode kIoOfflineProcessing = 2;

// The category text of audio components in class information records.
inline constexpr char kAudioModuleClass[] = "Audio Module Class";

inline constexpr Uid kIComponentIid = make_uid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);

}  // namespace daxen::vst3abi
