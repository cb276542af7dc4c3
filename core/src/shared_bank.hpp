// The process-wide bank, decoded from the embedded data on first use and never released.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "bank.hpp"

namespace daxen {

std::span<const std::uint8_t> embedded_packed();
std::string_view embedded_manifest();

// Built once, thread-safe; a second caller waits for the first to finish.
const Bank& shared_bank();

// Frees the bank, so that a plug-in library unloaded by its host gives its memory back. Only
// for when nothing can be reading it (no build running or queued); a later shared_bank() call
// decodes it again.
void release_shared_bank();

}  // namespace daxen
