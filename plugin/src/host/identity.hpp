// The names by which hosts recognise the plug-in, shared by every plug-in format.
#pragma once

#include <array>
#include <string_view>

// The maker's settings come from the build (DAXEN_MAKER_DOMAIN, DAXEN_PRODUCT_URL,
// DAXEN_CONTACT_EMAIL); hosts store them in their projects, so they must not change.
#ifndef DAXEN_MAKER_DOMAIN
#error "DAXEN_MAKER_DOMAIN must be defined by the build"
#endif
#ifndef DAXEN_PRODUCT_URL
#error "DAXEN_PRODUCT_URL must be defined by the build"
#endif
#ifndef DAXEN_CONTACT_EMAIL
#error "DAXEN_CONTACT_EMAIL must be defined by the build"
#endif

namespace daxen::identity {

inline constexpr char kName[] = "Daxen-Ku";
inline constexpr char kVendor[] = "Orvatek";
inline constexpr char kVersion[] = "0.1.0";
inline constexpr char kClapId[] = "com." DAXEN_MAKER_DOMAIN ".daxen-ku";
// The LV2 plug-in URI, under the web domain that the reverse-DNS CLAP id names. Hosts store it
// in their sessions; its port groups and state key hang off it as fragments.
inline constexpr char kLv2Uri[] = "https://" DAXEN_MAKER_DOMAIN ".com/plugins/daxen-ku";
// The LV2 plug-in's window, a fragment of the plug-in's URI.
inline constexpr char kLv2UiFragment[] = "ui";
inline constexpr char kLv2UiUri[] = "https://" DAXEN_MAKER_DOMAIN ".com/plugins/daxen-ku#ui";
inline constexpr char kDescription[] = "One button, one beat";
inline constexpr char kProductUrl[] = DAXEN_PRODUCT_URL;
inline constexpr char kManualUrl[] = DAXEN_PRODUCT_URL;
inline constexpr char kContactEmail[] = DAXEN_CONTACT_EMAIL;
inline constexpr std::array<std::string_view, 3> kClapFeatures{"instrument", "drum-machine",
                                                               "stereo"};

// The VST3 class: its id is these 16 bytes as they are, without any reordering.
inline constexpr char kVst3ClassId[] = "DaxenKuBeatMach1";
static_assert(sizeof(kVst3ClassId) == 17);
inline constexpr char kVst3Category[] = "Audio Module Class";
inline constexpr char kVst3SubCategories[] = "Instrument|Drum|Stereo";
inline constexpr char kVst3SdkVersion[] = "VST 3.6.14";

// The output layout and the note input, as hosts list them.
inline constexpr char kLayoutName[] = "Mix and stems";
inline constexpr std::array<std::string_view, 5> kOutputNames{"Mix", "Drums", "Bass", "Music",
                                                              "Voice"};
inline constexpr char kNoteInputName[] = "Note Input";

}  // namespace daxen::identity
