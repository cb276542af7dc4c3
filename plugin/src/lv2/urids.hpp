// The URIs the plug-in exchanges with the host, mapped to numbers once per instance.
#pragma once

#include <lv2/urid/urid.h>

namespace daxen::lv2 {

// Filled at instantiation from the host's map; read-only afterwards, on any thread.
struct Urids {
    LV2_URID atom_blank = 0;
    LV2_URID atom_object = 0;
    LV2_URID atom_float = 0;
    LV2_URID atom_double = 0;
    LV2_URID atom_int = 0;
    LV2_URID atom_long = 0;
    LV2_URID atom_string = 0;
    LV2_URID atom_sequence = 0;
    LV2_URID midi_event = 0;
    LV2_URID time_position = 0;
    LV2_URID time_frame = 0;
    LV2_URID time_beat = 0;
    LV2_URID time_speed = 0;
    LV2_URID time_beats_per_minute = 0;
    LV2_URID param_sample_rate = 0;
    LV2_URID buf_max_block_length = 0;
    LV2_URID log_error = 0;
    LV2_URID log_warning = 0;
    LV2_URID state_document = 0;
};

Urids map_urids(const LV2_URID_Map& map);

}  // namespace daxen::lv2
