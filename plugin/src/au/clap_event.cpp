// Builders of the plug-in events the adapter sends.
#include "au/clap_event.hpp"

namespace daxen::au {

namespace {

abi::EventHeader header(uint32_t size, uint32_t time, uint16_t type) {
    return abi::EventHeader{size, time, abi::kCoreEventSpaceId, type, 0};
}

}  // namespace

ClapEvent note_event(uint16_t type, uint32_t time, int32_t note_id, int16_t channel, int16_t key,
                     double velocity) {
    ClapEvent e{};
    e.note = abi::EventNote{
        header(sizeof(abi::EventNote), time, type), note_id, 0, channel, key, velocity};
    return e;
}

ClapEvent expression_event(uint32_t time, int32_t expression_id, int32_t note_id, int16_t channel,
                           int16_t key, double value) {
    ClapEvent e{};
    e.expression = abi::EventNoteExpression{
        header(sizeof(abi::EventNoteExpression), time, abi::kEventNoteExpression),
        expression_id,
        note_id,
        0,
        channel,
        key,
        value};
    return e;
}

ClapEvent param_event(uint32_t time, abi::Id id, double value) {
    ClapEvent e{};
    e.param =
        abi::EventParamValue{header(sizeof(abi::EventParamValue), time, abi::kEventParamValue),
                             id,
                             nullptr,
                             -1,
                             -1,
                             -1,
                             -1,
                             value};
    return e;
}

ClapEvent midi_event(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2) {
    ClapEvent e{};
    e.midi = abi::EventMidi{
        header(sizeof(abi::EventMidi), time, abi::kEventMidi), 0, {status, data1, data2}};
    return e;
}

}  // namespace daxen::au
