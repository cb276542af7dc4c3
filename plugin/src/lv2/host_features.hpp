// What the host offers at instantiation: its features and options, checked once.
#pragma once

#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lv2/urids.hpp"

namespace daxen::lv2 {

// The features the plug-in uses. Only the URID map is required.
struct HostFeatures {
    const LV2_URID_Map* map = nullptr;
    const LV2_Log_Log* log = nullptr;
    Urids urids;               // mapped when map is present
    double sample_rate = 0.0;  // the options' rate, else the one instantiate got
    // From the options, when the host gives it. Kept for diagnostics: the plug-in needs no
    // storage sized by the block, as LV2 hosts connect the mix outputs for every run.
    std::optional<std::uint32_t> max_block;
};

// Reads the feature list and the options in it; `sample_rate` is the rate instantiate got.
HostFeatures read_host_features(const LV2_Feature* const* features, double sample_rate);

// Why the plug-in cannot run with these features (no URID map, a sample rate that is not
// finite or lies outside kMinSampleRate..kMaxSampleRate); nullopt when it can.
std::optional<std::string> unusable(const HostFeatures& host);

enum class LogLevel { error, warning };

// One line to the host's log when it offers one (and the URID map its entries need), else to
// the plug-in's own log. Not for the audio thread while it renders in real time.
void log_to_host(const HostFeatures& host, std::string_view message,
                 LogLevel level = LogLevel::error) noexcept;

}  // namespace daxen::lv2
