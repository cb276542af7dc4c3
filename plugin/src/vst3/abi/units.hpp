// Units group parameters; every parameter here belongs to the root unit.
#pragma once

#include "vst3/abi/base.hpp"

namespace daxen::vst3abi {

inline constexpr UnitID kRootUnitId = 0;
inline constexpr UnitID kNoParentUnitId = -1;

}  // namespace daxen::vst3abi
