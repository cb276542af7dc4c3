// Host MIDI (1.0 messages and universal packets) turned into the plug-in's note events.
#include "au/midi_translate.hpp"

namespace daxen::au {

namespace {

double seven_bit_fraction(uint8_t value) {
    return double(float(value) / 127.0f);
}

}  // namespace

int translate_midi1(uint8_t status, uint8_t data1, uint8_t data2, uint32_t time, ClapEvent* out) {
    const uint8_t kind = status & 0xF0;
    const auto channel = int16_t(status & 0x0F);
    const auto key = int16_t(data1 & 0x7F);
    data2 &= 0x7F;
    switch (kind) {
        case 0x90:
            out[0] = note_event(data2 > 0 ? abi::kEventNoteOn : abi::kEventNoteOff, time, -1,
                                channel, key, seven_bit_fraction(data2));
            return 1;
        case 0x80:
            out[0] =
                note_event(abi::kEventNoteOff, time, -1, channel, key, seven_bit_fraction(data2));
            return 1;
        case 0xA0:
            out[0] = expression_event(time, abi::kNoteExpressionPressure, -1, channel, key,
                                      seven_bit_fraction(data2));
            return 1;
        case 0xD0:
            out[0] = expression_event(time, abi::kNoteExpressionPressure, -1, channel, -1,
                                      seven_bit_fraction(uint8_t(data1 & 0x7F)));
            return 1;
        case 0xE0: {
            const int bend = int(data1 & 0x7F) | int(data2) << 7;
            out[0] = expression_event(time, abi::kNoteExpressionTuning, -1, channel, -1,
                                      (double(bend) - 8192.0) / 8192.0 * 2.0);
            return 1;
        }
        case 0xB0:
        case 0xC0:
            out[0] = midi_event(time, status, uint8_t(data1 & 0x7F), data2);
            return 1;
        default:
            return 0;  // system messages
    }
}

uint32_t ump_word_count(uint32_t word) {
    switch (word >> 28) {
        case 0x0:
        case 0x1:
        case 0x2:
        case 0x6:
        case 0x7:
            return 1;
        case 0x3:
        case 0x4:
        case 0x8:
        case 0x9:
        case 0xA:
            return 2;
        case 0xB:
        case 0xC:
            return 3;
        default:
            return 4;
    }
}

int translate_ump(const uint32_t* words, uint32_t time, ClapEvent* out) {
    const uint32_t w0 = words[0];
    const uint32_t type = w0 >> 28;
    if (type == 0x2) {  // MIDI 1.0 channel voice
        return translate_midi1(uint8_t(w0 >> 16), uint8_t(w0 >> 8), uint8_t(w0), time, out);
    }
    if (type != 0x4) return 0;  // utility, system, data and stream messages

    const uint32_t w1 = words[1];
    const auto status = uint8_t((w0 >> 16) & 0xF0);
    const auto channel = uint8_t((w0 >> 16) & 0x0F);
    const auto index = uint8_t((w0 >> 8) & 0x7F);
    const uint32_t velocity16 = w1 >> 16;
    switch (status) {
        case 0x90: {
            // The 7-bit form of a velocity below 512 would be 0, a note-off; keep it a note-on.
            const auto velocity = uint8_t(velocity16 < 512 ? 1 : velocity16 >> 9);
            return translate_midi1(0x90 | channel, index, velocity, time, out);
        }
        case 0x80:
            return translate_midi1(0x80 | channel, index, uint8_t(velocity16 >> 9), time, out);
        case 0xA0:
            return translate_midi1(0xA0 | channel, index, uint8_t(w1 >> 25), time, out);
        case 0xB0:
            return translate_midi1(0xB0 | channel, index, uint8_t(w1 >> 25), time, out);
        case 0xC0:
            return translate_midi1(0xC0 | channel, uint8_t((w1 >> 24) & 0x7F), 0, time, out);
        case 0xD0:
            return translate_midi1(0xD0 | channel, uint8_t(w1 >> 25), 0, time, out);
        case 0xE0: {
            const uint32_t bend = w1 >> 18;
            return translate_midi1(0xE0 | channel, uint8_t(bend & 0x7F), uint8_t(bend >> 7), time,
                                   out);
        }
        default:
            return 0;  // per-note and registered controllers, per-note management
    }
}

}  // namespace daxen::au
