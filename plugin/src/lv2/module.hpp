// The library-wide side of the LV2 plug-in: the live instances, and clean-up on unload.
#pragma once

namespace daxen::lv2 {

// Instances alive in this process; kept by the instances themselves. When the host unloads the
// library with none left, the sample bank the builds read is freed.
void instance_created() noexcept;
void instance_destroyed() noexcept;

}  // namespace daxen::lv2
