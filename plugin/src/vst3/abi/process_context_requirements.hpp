// Tells the host which parts of the process context the processor reads.
#pragma once

#include "vst3/abi/funknown.hpp"

namespace daxen::vst3abi {

extern "C" {

struct IProcessContextRequirementsMethods {
    uint32_t (*get_process_context_requirements)(void* self);
};

struct IProcessContextRequirementsVtbl {
    FUnknownMethods unknown;
    IProcessContextRequirementsMethods requirements;
};
static_assert(sizeof(IProcessContextRequirementsVtbl) == 32);

struct IProcessContextRequirements {
    const IProcessContextRequirementsVtbl* vtbl;
};

}  // extern "C"

inline constexpr uint32_t kNeedProjectTimeMusic = 1u << 2;
inline constexpr uint32_t kNeedTempo = 1u << 6;
inline constexpr uint32_t kNeedTransportState = 1u << 10;

inline constexpr Uid kIProcessContextRequirementsIid =
    make_uid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);

}  // namespace daxen::vst3abi
