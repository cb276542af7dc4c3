// The URIs the plug-in exchanges with the host, mapped to numbers once per instance.
#include "lv2/urids.hpp"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/log/log.h>
#include <lv2/midi/midi.h>
#include <lv2/parameters/parameters.h>
#include <lv2/time/time.h>

#include <string>

#include "host/identity.hpp"

namespace daxen::lv2 {

// Asks the host's map for each URI and keeps the numbers by field, so later code can compare
// integers instead of strings. The numbers belong to this host's map and mean nothing outside it.
Urids map_urids(const LV2_URID_Map& map) {
    const auto id = [&map](const char* uri) { return map.map(map.handle, uri); };
    // A named string, so the pointer from c_str is still valid during the map call below. Changing
    // the plug-in's URI or the suffix changes the key.
    const std::string state_key = std::string(identity::kLv2Uri) + "#state";
    // Fields start at 0, which LV2 reserves for no URID.
    Urids u;
    u.atom_blank = id(LV2_ATOM__Blank);
    u.atom_object = id(LV2_ATOM__Object);
    u.atom_float = id(LV2_ATOM__Float);
    u.atom_double = id(LV2_ATOM__Double);
    u.atom_int = id(LV2_ATOM__Int);
    u.atom_long = id(LV2_ATOM__Long);
    u.atom_string = id(LV2_ATOM__String);
    u.atom_sequence = id(LV2_ATOM__Sequence);
    u.midi_event = id(LV2_MIDI__MidiEvent);
    u.time_position = id(LV2_TIME__Position);
    u.time_frame = id(LV2_TIME__frame);
    u.time_beat = id(LV2_TIME__beat);
    u.time_speed = id(LV2_TIME__speed);
    u.time_beats_per_minute = id(LV2_TIME__beatsPerMinute);
    u.param_sample_rate = id(LV2_PARAMETERS__sampleRate);
    u.buf_max_block_length = id(LV2_BUF_SIZE__maxBlockLength);
    u.log_error = id(LV2_LOG__Error);
    u.log_warning = id(LV2_LOG__Warning);
    u.state_document = id(state_key.c_str());
    return u;
}

}  // namespace daxen::lv2
