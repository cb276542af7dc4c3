// One plug-in event of any kind the adapter sends, stored by value.
#pragma once

#include "clap/abi/events.hpp"

namespace daxen::au {

namespace abi = daxen::clapabi;

// Large enough for every event kind the adapter produces; the header says which one it is.
union ClapEvent {
    abi::EventHeader header;
    abi::EventNote note;
    abi::EventNoteExpression expression;
    abi::EventParamValue param;
    abi::EventMidi midi;
};

ClapEvent note_event(uint16_t type, uint32_t time, int32_t note_id, int16_t channel, int16_t key,
                     double velocity);
ClapEvent expression_event(uint32_t time, int32_t expression_id, int32_t note_id, int16_t channel,
                           int16_t key, double value);
ClapEvent param_event(uint32_t time, abi::Id id, double value);
ClapEvent midi_event(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2);

}  // namespace daxen::au
