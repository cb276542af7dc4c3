// What the host offers at instantiation: its features and options, checked once.
#include "lv2/host_features.hpp"

#include <lv2/options/options.h>

#include <cmath>
#include <cstring>

#include "host/log.hpp"
#include "lv2/ports.hpp"

namespace daxen::lv2 {
namespace {

// Gives the data of the first feature with this URI. Null means the feature is absent, or present
// with null data; callers cannot tell the two apart.
const void* feature_data(const LV2_Feature* const* features, const char* uri) {
    if (features == nullptr) return nullptr;
    for (const LV2_Feature* const* f = features; *f != nullptr; ++f) {
        if ((*f)->URI != nullptr && std::strcmp((*f)->URI, uri) == 0) return (*f)->data;
    }
    return nullptr;
}

// A numeric option value of any of the atom number types; nullopt for other types.
std::optional<double> number_of(const LV2_Options_Option& option, const Urids& u) {
    if (option.value == nullptr) return std::nullopt;
    if (option.type == u.atom_float && option.size == sizeof(float)) {
        return *static_cast<const float*>(option.value);
    }
    if (option.type == u.atom_double && option.size == sizeof(double)) {
        return *static_cast<const double*>(option.value);
    }
    if (option.type == u.atom_int && option.size == sizeof(std::int32_t)) {
        return *static_cast<const std::int32_t*>(option.value);
    }
    if (option.type == u.atom_long && option.size == sizeof(std::int64_t)) {
        return static_cast<double>(*static_cast<const std::int64_t*>(option.value));
    }
    return std::nullopt;
}

// host.urids must be mapped before this call, since keys and value types are compared with them.
// Options of another context, type or key are skipped.
void read_options(const LV2_Options_Option* options, HostFeatures& host) {
    if (options == nullptr) return;
    // The list ends at an entry with both a zero key and a null value.
    for (const LV2_Options_Option* o = options; o->key != 0 || o->value != nullptr; ++o) {
        if (o->context != LV2_OPTIONS_INSTANCE) continue;
        const auto value = number_of(*o, host.urids);
        if (!value) continue;
        if (o->key == host.urids.param_sample_rate) {
            // Replaces the rate instantiate got without a check here; unusable tests the range
            // afterwards.
            host.sample_rate = *value;
        } else if (o->key == host.urids.buf_max_block_length && *value >= 1.0 &&
                   *value <= 4294967295.0) {
            // The test above keeps the value within 1 to the largest uint32, so the cast is
            // defined; NaN fails it too.
            host.max_block = static_cast<std::uint32_t>(*value);
        }
    }
}

}  // namespace

HostFeatures read_host_features(const LV2_Feature* const* features, double sample_rate) {
    HostFeatures host;
    host.sample_rate = sample_rate;
    host.log = static_cast<const LV2_Log_Log*>(feature_data(features, LV2_LOG__log));
    host.map = static_cast<const LV2_URID_Map*>(feature_data(features, LV2_URID__map));
    if (host.map == nullptr || host.map->map == nullptr) {
        // A map without a function counts as no map, so later code needs to test only this
        // pointer. The options stay unread, as their types need URIDs.
        host.map = nullptr;
        return host;
    }
    host.urids = map_urids(*host.map);
    read_options(
        static_cast<const LV2_Options_Option*>(feature_data(features, LV2_OPTIONS__options)), host);
    return host;
}

std::optional<std::string> unusable(const HostFeatures& host) {
    if (host.map == nullptr) return "the host offers no URID map (" LV2_URID__map ")";
    // NaN compares false with both limits, so it needs the isfinite test.
    if (!std::isfinite(host.sample_rate) || host.sample_rate < kMinSampleRate ||
        host.sample_rate > kMaxSampleRate) {
        return "a sample rate of " + std::to_string(host.sample_rate) +
               " Hz is outside the supported 8000 to 384000 Hz";
    }
    return std::nullopt;
}

void log_to_host(const HostFeatures& host, std::string_view message, LogLevel level) noexcept {
    try {
        if (host.log != nullptr && host.log->printf != nullptr && host.map != nullptr) {
            // The view need not end in a zero, which the %s below relies on, so it is copied. The
            // copy may throw, hence the try in a noexcept function.
            const std::string line(message);
            const LV2_URID type =
                level == LogLevel::error ? host.urids.log_error : host.urids.log_warning;
            host.log->printf(host.log->handle, type, "Daxen-Ku: %s\n", line.c_str());
            return;
        }
        host::log_line(message);
    } catch (...) {
    }
}

}  // namespace daxen::lv2
