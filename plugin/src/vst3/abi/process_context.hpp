// The transport and timing record a host passes with each processing block.
#pragma once

#include "vst3/abi/base.hpp"

namespace daxen::vst3abi {

extern "C" {

// Describes the memory a host shares with the processor for one block: a flat record of transport,
// position, tempo and metre, and the bits that say which parts of it hold meaning. A reader tests
// the bit in state first and then reads the matching field. The offset assertions guard the
// layout, including its padding.
struct Chord {
    uint8_t key_note;
    uint8_t root_note;
    int16_t chord_mask;
};
static_assert(sizeof(Chord) == 4);

struct FrameRate {
    uint32_t frames_per_second;
    uint32_t flags;
};
static_assert(sizeof(FrameRate) == 8);

// sample_rate and project_time_samples are always valid; the rest only under their flags.
struct ProcessContext {
    // Four bytes of padding follow, because the double after it needs 8-byte alignment and so
    // starts at offset 8.
    uint32_t state;
    double sample_rate;
    TSamples project_time_samples;
    int64_t system_time;
    TSamples continuous_time_samples;
    TQuarterNotes project_time_music;
    TQuarterNotes bar_position_music;
    TQuarterNotes cycle_start_music;
    TQuarterNotes cycle_end_music;
    double tempo;
    int32_t time_sig_numerator;
    int32_t time_sig_denominator;
    Chord chord;
    int32_t smpte_offset_subframes;
    FrameRate frame_rate;
    // Ends at byte 108; the record is padded to 112 to keep its 8-byte alignment.
    int32_t samples_to_next_clock;
};
static_assert(sizeof(ProcessContext) == 112);
static_assert(offsetof(ProcessContext, sample_rate) == 8);
static_assert(offsetof(ProcessContext, project_time_samples) == 16);
static_assert(offsetof(ProcessContext, project_time_music) == 40);
static_assert(offsetof(ProcessContext, bar_position_music) == 48);
static_assert(offsetof(ProcessContext, tempo) == 72);
static_assert(offsetof(ProcessContext, time_sig_numerator) == 80);
static_assert(offsetof(ProcessContext, chord) == 88);
static_assert(offsetof(ProcessContext, frame_rate) == 96);
static_assert(offsetof(ProcessContext, samples_to_next_clock) == 104);

}  // extern "C"

// Bits of ProcessContext::state.
inline constexpr uint32_t kContextPlaying = 1u << 1;
inline constexpr uint32_t kContextCycleActive = 1u << 2;
inline constexpr uint32_t kContextRecording = 1u << 3;
inline constexpr uint32_t kContextSystemTimeValid = 1u << 8;
inline constexpr uint32_t kContextProjectTimeMusicValid = 1u << 9;
// Bits combine freely: a state of 0x402 means playing (0x2) with a valid tempo (0x400), while the
// musical position must then be left unread.
inline constexpr uint32_t kContextTempoValid = 1u << 10;
inline constexpr uint32_t kContextBarPositionValid = 1u << 11;
inline constexpr uint32_t kContextCycleValid = 1u << 12;
inline constexpr uint32_t kContextTimeSigValid = 1u << 13;
inline constexpr uint32_t kContextContTimeValid = 1u << 17;

}  // namespace daxen::vst3abi
