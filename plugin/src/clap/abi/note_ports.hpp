// The note-ports extension: the plug-in's note inputs and outputs and their dialects.
#pragma once

#include "clap/abi/base.hpp"
#include "clap/abi/plugin.hpp"

namespace daxen::clapabi {

extern "C" {

// Declares how a plug-in lists its note ports and the event forms each one understands. The host
// asks count for one direction, then has get fill a record for each index below it.
struct NotePortInfo {
    Id id;
    uint32_t supported_dialects;
    // A single dialect bit, which should also be set in supported_dialects.
    uint32_t preferred_dialect;
    char name[kNameSize];
};
static_assert(sizeof(NotePortInfo) == 268);
static_assert(offsetof(NotePortInfo, supported_dialects) == 4);
static_assert(offsetof(NotePortInfo, preferred_dialect) == 8);
// A char array needs no alignment, so it follows directly at 12 and ends at 12 + 256 = 268.
static_assert(offsetof(NotePortInfo, name) == 12);

struct PluginNotePorts {
    uint32_t (*count)(const Plugin* plugin, bool is_input);
    bool (*get)(const Plugin* plugin, uint32_t index, bool is_input, NotePortInfo* info);
};
static_assert(sizeof(PluginNotePorts) == 16);
static_assert(offsetof(PluginNotePorts, get) == 8);

}  // extern "C"

inline constexpr char kExtNotePorts[] = "clap.note-ports";

inline constexpr uint32_t kNoteDialectClap = 1u << 0;
inline constexpr uint32_t kNoteDialectMidi = 1u << 1;
inline constexpr uint32_t kNoteDialectMidiMpe = 1u << 2;
inline constexpr uint32_t kNoteDialectMidi2 = 1u << 3;

}  // namespace daxen::clapabi
