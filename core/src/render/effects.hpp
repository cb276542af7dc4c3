// The reverb send effect, the stem filter and the per-stem processing chain.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "render/mixer.hpp"
#include "stop_check.hpp"

namespace daxen {

// Stereo reverb over the whole send buffer; the style id picks decay and damping.
std::vector<float> reverb(std::span<const float> send, float sample_rate,
                          std::string_view style_id);

// The reverb of both channels of an interleaved buffer, written over it. `stop` is asked twice
// every kStopCheckFrames frames, as often as for the two channels one after the other.
void reverb_in_place(std::span<float> buffer, float sample_rate, std::string_view style_id,
                     const StopCheck& stop = {});

// Two-pole low cut and one-pole high cut over an interleaved stereo buffer, in place.
// `stop` is asked every kStopCheckFrames frames.
void filter_stem(std::span<float> buffer, float sample_rate, float low_cut, float high_cut,
                 const StopCheck& stop = {});

// The same filter over one channel (0 left, 1 right) of an interleaved buffer; both channels
// in turn give exactly filter_stem. `stop` is asked every kStopCheckFrames frames.
void filter_channel(std::span<float> buffer, std::size_t channel, float sample_rate, float low_cut,
                    float high_cut, const StopCheck& stop = {});

void saturate(std::span<float> buffer, float drive);
// The long stages ask `stop` every kStopCheckFrames frames.
void normalize_loudness(std::span<float> buffer, float target_db, const StopCheck& stop = {});

// The loudness step in parts: the sum of squares of one block (in f64, in order), and the
// gain for a buffer of `values` values from its blocks' sums; none when every block is gated.
double block_square_sum(std::span<const float> block);
std::optional<float> loudness_gain(std::span<const double> block_sums, std::size_t values,
                                   float target_db);
// The envelope's storage comes from `store`, and goes back to it, when one is given.
void duck(std::span<const std::uint64_t> kick_frames, float depth, std::span<float> music,
          std::span<float> voice, std::uint64_t frames, float sample_rate,
          const StopCheck& stop = {}, BufferStore* store = nullptr);
void widen(std::span<float> buffer, float factor);
void fade_edges(std::span<float> buffer, std::uint64_t frames, float sample_rate);

// After composition: reverb of the send buffer, filtered, added to the Music stem at 0.8.
// Asks the Mixer's stop check as it goes.
void add_reverb_return(Mixer& m, std::string_view style_id);

// The fixed chain over all four stems: tone, loudness, ducking, widening, edge fades. Asks the
// Mixer's stop check as it goes.
void process_stems(Mixer& m, std::string_view style_id, float stereo_width,
                   std::span<const std::uint64_t> kick_frames);

// Scales the four stems so that their sample-by-sample sum peaks at 0.7, asking `stop` every
// kStopCheckFrames frames.
void normalize_peak(Stems& stems, const StopCheck& stop = {});

}  // namespace daxen
