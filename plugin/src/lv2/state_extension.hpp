// The LV2 state interface: the parameter document stored under one key.
#pragma once

#include <lv2/state/state.h>

namespace daxen::lv2 {

const LV2_State_Interface* state_interface() noexcept;

}  // namespace daxen::lv2
