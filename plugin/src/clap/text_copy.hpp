// Copies a text into a fixed-size field of a CLAP record.
#pragma once

#include "host/text_copy.hpp"

namespace daxen::clap {

using host::copy_text;

}  // namespace daxen::clap
