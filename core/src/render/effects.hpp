// The reverb send effect, the stem filter and the per-stem processing chain.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "render/mixer.hpp"

namespace daxen {

// Stereo reverb over the whole send buffer; the style id picks decay and damping.
std::vector<float> reverb(std::span<const float> send, float sample_rate,
                          std::string_view style_id);

// Two-pole low cut and one-pole high cut over an interleaved stereo buffer, in place.
void filter_stem(std::span<float> buffer, float sample_rate, float low_cut, float high_cut);

void saturate(std::span<float> buffer, float drive);
void normalize_loudness(std::span<float> buffer, float target_db);
void duck(std::span<const std::uint64_t> kick_frames, float depth, std::span<float> music,
          std::span<float> voice, std::uint64_t frames, float sample_rate);
void widen(std::span<float> buffer, float factor);
void fade_edges(std::span<float> buffer, std::uint64_t frames, float sample_rate);

// After composition: reverb of the send buffer, filtered, added to the Music stem at 0.8.
void add_reverb_return(Mixer& m, std::string_view style_id);

// The fixed chain over all four stems: tone, loudness, ducking, widening, edge fades.
void process_stems(Mixer& m, std::string_view style_id, float stereo_width,
                   std::span<const std::uint64_t> kick_frames);

// Scales the four stems so that their sample-by-sample sum peaks at 0.7.
void normalize_peak(Stems& stems);

}  // namespace daxen
