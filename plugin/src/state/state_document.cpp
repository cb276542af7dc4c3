// The saved state: a JSON document of the six parameter values, written and read back.
#include "state/state_document.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <utility>

#include "host/identity.hpp"
#include "sound_style.hpp"
#include "state/float_text.hpp"

namespace daxen::state {
namespace {

using Json = nlohmann::json;

// Builds the document like the library's own reader, except that each number with a fraction
// or exponent is read straight from its text as an f32 where it fits one. A value written as
// the shortest text of an f32 thus reads back exactly, with no detour through rounding to a
// double first; numbers beyond the f32 range keep their double value and are clamped later.
class ExactFloatReader : public nlohmann::detail::json_sax_dom_parser<Json> {
  public:
    explicit ExactFloatReader(Json& result) : json_sax_dom_parser(result, false) {}

    bool number_float(double value, const std::string& text) {
        float exact = 0.0f;
        const char* end = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(text.data(), end, exact);
        if (ec == std::errc{} && ptr == end) value = static_cast<double>(exact);
        return json_sax_dom_parser::number_float(value, text);
    }
};

std::string json_string(std::string_view text) {
    return Json(std::string(text)).dump();
}

std::string tagged_value(const Param& param) {
    switch (param.kind()) {
        case ParamKind::choice: {
            const auto index = static_cast<std::size_t>(
                std::clamp<std::int32_t>(param.plain_int(), 0, kSoundStyles.size() - 1));
            return "{\"string\":" + json_string(kSoundStyles[index].id) + "}";
        }
        case ParamKind::integer:
            return "{\"i32\":" + std::to_string(param.plain_int()) + "}";
        case ParamKind::gain:
            break;
    }
    const float value = param.plain();
    return "{\"f32\":" + (std::isfinite(value) ? float_text(value) : std::string("null")) + "}";
}

std::nullopt_t reject(std::string* why, const char* reason) {
    if (why != nullptr) *why = reason;
    return std::nullopt;
}

// One of the four tags with a value of the matching JSON type, and nothing else.
bool is_tagged_value(const Json& value) {
    if (!value.is_object() || value.size() != 1) return false;
    const auto member = value.begin();
    const std::string& tag = member.key();
    const Json& content = member.value();
    if (tag == "f32") return content.is_number() || content.is_null();
    if (tag == "i32") return content.is_number_integer();
    if (tag == "bool") return content.is_boolean();
    if (tag == "string") return content.is_string();
    return false;
}

float clamp_to(const Param& param, double value) {
    return static_cast<float>(
        std::clamp(value, static_cast<double>(param.min()), static_cast<double>(param.max())));
}

// The plain value a well-formed tagged value gives this parameter, if its tag fits.
std::optional<float> plain_value(const Param& param, const Json& tagged) {
    const auto member = tagged.begin();
    const std::string& tag = member.key();
    const Json& content = member.value();
    switch (param.kind()) {
        case ParamKind::choice:
            if (tag == "string") {
                const auto index = sound_index_of_id(content.get_ref<const std::string&>());
                if (!index) return std::nullopt;
                return static_cast<float>(*index);
            }
            if (tag == "i32") {
                // Integers of either sign; clamped as doubles, exact for every i32.
                return clamp_to(param, content.get<double>());
            }
            return std::nullopt;
        case ParamKind::integer:
            if (tag != "i32") return std::nullopt;
            return clamp_to(param, content.get<double>());
        case ParamKind::gain:
            if (tag != "f32" || content.is_null()) return std::nullopt;
            return clamp_to(param, content.get<double>());
    }
    return std::nullopt;
}

}  // namespace

std::string write_state_document(const BeatParams& params) {
    std::vector<std::pair<std::string_view, std::string>> members;
    for (std::size_t i = 0; i < kParamCount; ++i) {
        const Param& param = params.at(i);
        members.emplace_back(param.id(), tagged_value(param));
    }
    std::sort(members.begin(), members.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });

    std::string text = "{\"version\":" + json_string(identity::kVersion) + ",\"params\":{";
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) text += ',';
        text += json_string(members[i].first) + ":" + members[i].second;
    }
    text += "},\"fields\":{}}";
    return text;
}

std::optional<std::vector<LoadedValue>> read_state_document(std::string_view text,
                                                            const BeatParams& params,
                                                            std::string* why) {
    Json document;
    bool parsed = false;
    try {
        ExactFloatReader reader(document);
        parsed = Json::sax_parse(text.begin(), text.end(), &reader,
                                 nlohmann::detail::input_format_t::json, /*strict=*/true) &&
                 !reader.is_errored();
    } catch (...) {
        parsed = false;
    }
    if (!parsed) return reject(why, "not a JSON text");
    if (!document.is_object()) return reject(why, "not a JSON object");

    const auto version = document.find("version");
    if (version != document.end() && !version->is_string()) {
        return reject(why, "\"version\" is not a string");
    }
    const auto fields = document.find("fields");
    if (fields == document.end() || !fields->is_object()) {
        return reject(why, "no \"fields\" object");
    }
    for (const auto& field : *fields) {
        if (!field.is_string()) return reject(why, "a field is not a string");
    }
    const auto members = document.find("params");
    if (members == document.end() || !members->is_object()) {
        return reject(why, "no \"params\" object");
    }
    for (const auto& member : *members) {
        if (!is_tagged_value(member)) {
            return reject(why, "a parameter value is not a tagged value");
        }
    }

    // Object members come sorted by key, in byte order.
    std::vector<LoadedValue> values;
    for (const auto& [key, tagged] : members->items()) {
        for (std::size_t i = 0; i < kParamCount; ++i) {
            if (params.at(i).id() != key) continue;
            if (const auto plain = plain_value(params.at(i), tagged)) {
                values.push_back({i, *plain});
            }
        }
    }
    return values;
}

}  // namespace daxen::state
