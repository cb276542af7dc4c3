// The plug-in's transport record, built from whichever of the host's transport queries answer.
#include "au/host_transport.hpp"

#include <cmath>

namespace daxen::au {

namespace abi = daxen::clapabi;

namespace {

int64_t fixed_rounded(double value) {
    return int64_t(std::round(value * double(abi::kBeatTimeFactor)));
}

int64_t fixed_truncated(double value) {
    return int64_t(std::trunc(value * double(abi::kBeatTimeFactor)));
}

}  // namespace

abi::EventTransport host_transport(const HostCallbacks& callbacks, double sample_rate) {
    abi::EventTransport t{};
    t.header = abi::EventHeader{sizeof(abi::EventTransport), 0, abi::kCoreEventSpaceId,
                                abi::kEventTransport, 0};

    bool playing = false, recording = false, changed = false, cycling = false;
    double sample_in_timeline = 0, cycle_start = 0, cycle_end = 0;
    const bool has_state =
        callbacks.transport_state &&
        callbacks.transport_state(callbacks.user_data, &playing, &recording, &changed,
                                  &sample_in_timeline, &cycling, &cycle_start, &cycle_end) == 0;
    double beat = 0, tempo = 0;
    const bool has_beat = callbacks.beat_and_tempo &&
                          callbacks.beat_and_tempo(callbacks.user_data, &beat, &tempo) == 0;
    uint32_t to_next_beat = 0, denominator = 0;
    float numerator = 0;
    double downbeat = 0;
    const bool has_time = callbacks.musical_time_location &&
                          callbacks.musical_time_location(callbacks.user_data, &to_next_beat,
                                                          &numerator, &denominator, &downbeat) == 0;

    if (has_state) {
        if (playing) t.flags |= abi::kTransportIsPlaying;
        if (recording) t.flags |= abi::kTransportIsRecording;
        t.flags |= abi::kTransportHasSecondsTimeline;
        t.song_pos_seconds = fixed_rounded(sample_rate > 0 ? sample_in_timeline / sample_rate : 0);
    }
    if (has_beat) {
        t.flags |= abi::kTransportHasBeatsTimeline;
        t.song_pos_beats = fixed_rounded(beat);
        if (tempo != 0) {
            t.flags |= abi::kTransportHasTempo;
            t.tempo = tempo;
        }
    }
    if (has_time) {
        t.flags |= abi::kTransportHasTimeSignature;
        t.tsig_num = numerator >= 1.0f && numerator < 65536.0f ? uint16_t(numerator) : 0;
        t.tsig_denom = uint16_t(denominator);
        t.bar_start = fixed_truncated(downbeat);
    }
    if (has_state && cycling) {
        t.flags |= abi::kTransportIsLoopActive;
        if (has_beat) {
            t.loop_start_beats = fixed_rounded(cycle_start);
            t.loop_end_beats = fixed_rounded(cycle_end);
        }
    }
    t.bar_number = 0;
    return t;
}

}  // namespace daxen::au
