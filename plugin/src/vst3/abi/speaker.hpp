// Speaker arrangements: a bit set of speakers per audio bus.
#pragma once

#include "vst3/abi/base.hpp"

namespace daxen::vst3abi {

inline constexpr SpeakerArrangement kSpeakerLeft = 1u << 0;
inline constexpr SpeakerArrangement kSpeakerRight = 1u << 1;
inline constexpr SpeakerArrangement kArrangementEmpty = 0;
inline constexpr SpeakerArrangement kArrangementMono = 1u << 19;  // the centre speaker
inline constexpr SpeakerArrangement kArrangementStereo = kSpeakerLeft | kSpeakerRight;

}  // namespace daxen::vst3abi
