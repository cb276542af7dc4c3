// Stand-ins for the Audio Unit side's types: status codes, selectors, properties and records.
#pragma once

// The music-device interface is a C interface of numbered selectors and properties. These
// declarations carry only what the adapter needs, under its own names, so that the adapter
// logic builds and is tested on any system; a thin glue onto the platform's music-device base
// maps the platform's records onto these one for one.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace daxen::au {

using Status = int32_t;

// Status codes.
inline constexpr Status kNoErr = 0;
inline constexpr Status kErrGeneric = -1;  // restore without byte data
inline constexpr Status kErrFailedInitialization = -10875;
inline constexpr Status kErrInvalidProperty = -10879;
inline constexpr Status kErrInvalidParameter = -10878;
inline constexpr Status kErrInvalidElement = -10877;
inline constexpr Status kErrInvalidScope = -10866;
inline constexpr Status kErrUninitialized = -10867;
inline constexpr Status kErrInvalidPropertyValue = -10851;
inline constexpr Status kErrFormatNotSupported = -10868;
inline constexpr Status kErrInitialized = -10849;
inline constexpr Status kErrTooManyFrames = -10874;
inline constexpr Status kErrPropertyNotWritable = -10865;

// Scopes an element lives in.
enum class Scope : uint32_t { global = 0, input = 1, output = 2 };

// Selectors of the component's operations, as numbered by the interface.
enum Selector : int16_t {
    kSelInitialize = 0x0001,
    kSelUninitialize = 0x0002,
    kSelGetPropertyInfo = 0x0003,
    kSelGetProperty = 0x0004,
    kSelSetProperty = 0x0005,
    kSelGetParameter = 0x0006,
    kSelSetParameter = 0x0007,
    kSelReset = 0x0009,
    kSelAddPropertyListener = 0x000A,
    kSelRender = 0x000E,
    kSelMidiEvent = 0x0101,
    kSelSysEx = 0x0102,
    kSelStartNote = 0x0105,
    kSelStopNote = 0x0106,
    kSelMidiEventList = 0x0107,
    // Not a selector of the interface: the main-thread timer that the platform glue runs on
    // the host's run loop; offered here so that a stand-in host can drive it.
    kSelIdleTimer = 0x7F01,
};

// Property ids.
inline constexpr uint32_t kPropClassInfo = 0;
inline constexpr uint32_t kPropSampleRate = 2;
inline constexpr uint32_t kPropParameterList = 3;
inline constexpr uint32_t kPropParameterInfo = 4;
inline constexpr uint32_t kPropStreamFormat = 8;
inline constexpr uint32_t kPropElementCount = 11;
inline constexpr uint32_t kPropLatency = 12;
inline constexpr uint32_t kPropSupportedNumChannels = 13;
inline constexpr uint32_t kPropMaximumFramesPerSlice = 14;
inline constexpr uint32_t kPropParameterValueStrings = 16;
inline constexpr uint32_t kPropTailTime = 20;
inline constexpr uint32_t kPropBypassEffect = 21;
inline constexpr uint32_t kPropFactoryPresets = 24;
inline constexpr uint32_t kPropHostCallbacks = 27;
inline constexpr uint32_t kPropElementName = 30;
inline constexpr uint32_t kPropParameterStringFromValue = 33;
inline constexpr uint32_t kPropPresentPreset = 36;
inline constexpr uint32_t kPropOfflineRender = 37;
inline constexpr uint32_t kPropParameterValueFromString = 38;
inline constexpr uint32_t kPropMidiProtocol = 64;
inline constexpr uint32_t kPropInstrumentCount = 1000;
inline constexpr uint32_t kPropSupportsStartStopNote = 1014;

// Render action flags.
inline constexpr uint32_t kRenderOutputIsSilence = 1u << 4;
inline constexpr uint32_t kRenderPreflight = 1u << 5;
inline constexpr uint32_t kRenderComplete = 1u << 6;

// Parameter units and option flags.
inline constexpr uint32_t kUnitGeneric = 0;
inline constexpr uint32_t kUnitIndexed = 1;
inline constexpr uint32_t kUnitBoolean = 2;
inline constexpr uint32_t kParamFlagNameReleased = 0x00000010;
inline constexpr uint32_t kParamFlagClumpId = 0x00100000;
inline constexpr uint32_t kParamFlagValuesHaveStrings = 0x00200000;
inline constexpr uint32_t kParamFlagHighResolution = 0x00800000;
inline constexpr uint32_t kParamFlagNonRealTime = 0x01000000;
inline constexpr uint32_t kParamFlagHasName = 0x08000000;
inline constexpr uint32_t kParamFlagReadable = 0x40000000;
inline constexpr uint32_t kParamFlagWritable = 0x80000000;

// Four-character codes, read as big-endian 32-bit numbers.
constexpr uint32_t four_cc(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
           uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3]));
}

// The registered identity of a component.
struct ComponentDescription {
    uint32_t type;
    uint32_t subtype;
    uint32_t manufacturer;
    uint32_t flags;
    uint32_t flags_mask;
};

// A parameter's description. The fixed name field stays zeroed; `name` carries the text.
struct ParameterInfo {
    char fixed_name[52];
    std::string name;
    uint32_t clump_id;
    uint32_t unit;
    float min_value;
    float max_value;
    float default_value;
    uint32_t flags;
};

// The request and answer of the string-from-value property.
struct ParameterStringFromValue {
    uint32_t param_id;
    const float* value;  // null asks for the current value
    std::string text;
};

// A property-list value: numbers, byte data, text, and dictionaries of them.
struct PlistValue;
using PlistDict = std::map<std::string, PlistValue>;
struct PlistValue {
    std::variant<int32_t, std::vector<uint8_t>, std::string, PlistDict> value;
};

// The part of a stream format the adapter looks at.
struct StreamFormat {
    double sample_rate;
    uint32_t channels;
};

// One channel-or-interleaved buffer and a list of them, as render calls carry them.
struct AudioBuffer {
    uint32_t channels;
    uint32_t byte_size;
    float* data;
};
struct AudioBufferList {
    uint32_t count;
    AudioBuffer buffers[2];
};

// When a render call happens: the host's sample time at the block's start.
struct TimeStamp {
    double sample_time;
};

// The host's transport queries; each may be absent, and each reports 0 when it answered.
struct HostCallbacks {
    void* user_data;
    Status (*beat_and_tempo)(void* user_data, double* current_beat, double* current_tempo);
    Status (*musical_time_location)(void* user_data, uint32_t* delta_to_next_beat, float* numerator,
                                    uint32_t* denominator, double* current_measure_downbeat);
    Status (*transport_state)(void* user_data, bool* playing, bool* recording, bool* changed,
                              double* sample_in_timeline, bool* cycling, double* cycle_start_beat,
                              double* cycle_end_beat);
};

// The present preset: a number (negative for a user preset) and a name.
struct Preset {
    int32_t number;
    std::string name;
};

// Channel counts of one supported configuration; -1 would mean "any".
struct ChannelConfig {
    int16_t inputs;
    int16_t outputs;
};

// Called after a property changed.
using PropertyListener = void (*)(void* user_data, void* instance, uint32_t id, Scope scope,
                                  uint32_t element);

// Arguments of a note start.
struct NoteParams {
    uint32_t arg_count;
    float pitch;
    float velocity;
};

// A list of universal MIDI packets, in the MIDI 1.0 or the MIDI 2.0 protocol.
inline constexpr int32_t kMidiProtocol1 = 1;
inline constexpr int32_t kMidiProtocol2 = 2;
struct MidiEventPacket {
    uint64_t time_stamp;
    uint32_t word_count;
    uint32_t words[64];
};
struct MidiEventList {
    int32_t protocol;
    std::vector<MidiEventPacket> packets;
};

}  // namespace daxen::au
