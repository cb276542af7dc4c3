// The saved state: a JSON document of the six parameter values, written and read back.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "beat_params.hpp"

namespace daxen::state {

// {"version":..,"params":{<id>:{<tag>:<value>},..},"fields":{}} with no whitespace; params
// in ascending byte order of their ids. Gains are written as "f32" linear factors, the beat
// number as "i32", the sound as "string" holding its id.
std::string write_state_document(const BeatParams& params);

// A parameter value found in a document: listing index and plain value, already in range.
struct LoadedValue {
    std::size_t index;
    float plain;
};

// Reads a document without changing anything. The whole document is refused (nullopt, with a
// reason in `why`) when it is not JSON, not an object, lacks "params" or "fields", has a
// "version" that is not a string, a "fields" entry that is not a string, or a parameter
// member that is not an object holding exactly one of the tags "f32" (number or null), "i32"
// (integer), "bool" (true or false) or "string" (string).
//
// Of a well-formed document, the members that fit their parameter are returned in ascending
// key order: unknown ids, tags that do not fit the parameter's kind and unknown sound ids
// are skipped. Values outside a parameter's range are clamped into it. An "f32" of null (how
// a non-finite value is written) leaves its parameter alone, so no non-finite value ever
// reaches a parameter.
std::optional<std::vector<LoadedValue>> read_state_document(std::string_view text,
                                                            const BeatParams& params,
                                                            std::string* why = nullptr);

}  // namespace daxen::state
