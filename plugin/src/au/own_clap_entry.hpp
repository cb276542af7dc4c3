// Finds the CLAP entry inside the executable that contains the adapter, and its plug-in.
#pragma once

#include <string>

#include "clap/abi/entry.hpp"

namespace daxen::au {

// The entry record exported by the very file this code was linked into, initialised once per
// process with that file's path. Folders and search-path variables are never looked at: the
// plug-in is always in the same executable. Null (with the reason in `error`) when the symbol
// is missing or the entry's init fails.
const clapabi::PluginEntry* own_clap_entry(std::string& path, std::string& error);

// Picks the descriptor to create: by id when `clap_id` is not empty, otherwise by position
// `index` in the factory's list; descriptors of interface major version 0 are skipped.
const clapabi::PluginDescriptor* choose_descriptor(const clapabi::PluginFactory& factory,
                                                   const std::string& clap_id, uint32_t index);

}  // namespace daxen::au
