// The music-device instance's properties: formats, elements, parameters, timing and presets.
#include <cstring>

#include "au/adapter.hpp"

namespace daxen::au {

namespace abi = daxen::clapabi;

namespace {

// Shared reply for the fixed-size properties. A null `data` makes the call a size query: only
// `*size` is written. A buffer shorter than T is refused before anything is written, while a null
// `size` skips that check, so the caller must then have room for a whole T. The value is
// copy-assigned rather than copied as bytes, so for strings and structs holding them `data` must
// point to a constructed T.
template <typename T>
Status answer(void* data, uint32_t* size, const T& value) {
    if (size) {
        if (data && *size < sizeof(T)) return kErrInvalidPropertyValue;
        *size = sizeof(T);
    }
    if (data) *static_cast<T*>(data) = value;
    return kNoErr;
}

// Views a setter's input as a T, or gives null when it is missing or too short; extra bytes are
// ignored. The pointer refers to the caller's memory, so setters copy out what they keep.
template <typename T>
const T* argument(const void* data, uint32_t size) {
    return data && size >= sizeof(T) ? static_cast<const T*>(data) : nullptr;
}

}  // namespace

// Asks the plug-in afresh on each call; the `false` selects its output ports rather than its
// inputs. Falls back to "Output" when the plug-in has no ports extension or refuses the index.
std::string Adapter::element_name(uint32_t element) const {
    abi::AudioPortInfo info{};
    if (ports_ext_ && ports_ext_->get(plugin_, element, false, &info)) {
        // The name may fill its array with no terminator, so the length is bounded by the array
        // size.
        return std::string(info.name, strnlen(info.name, sizeof info.name));
    }
    return "Output";
}

// Calls the matching listeners synchronously, in the order they were added. A listener must not
// add another from inside the call, since growing `listeners_` would invalidate this loop.
void Adapter::announce(uint32_t id, Scope scope, uint32_t element) {
    for (const auto& l : listeners_) {
        if (l.id == id) l.listener(l.user_data, instance_handle_, id, scope, element);
    }
}

// Entries are not compared with earlier ones: a listener added twice for one id is called twice
// per change.
Status Adapter::add_property_listener(uint32_t id, PropertyListener listener, void* user_data) {
    if (!listener) return kErrInvalidPropertyValue;
    listeners_.push_back(Listener{id, listener, user_data});
    return kNoErr;
}

// Runs get_property as a size query, so both agree on which ids, scopes and elements exist, and
// its error is passed on with the outputs untouched.
Status Adapter::get_property_info(uint32_t id, Scope scope, uint32_t element, uint32_t* size,
                                  bool* writable) {
    uint32_t bytes = 0;
    Status status = get_property(id, scope, element, nullptr, &bytes);
    if (status != kNoErr) return status;
    if (size) *size = bytes;
    // This list mirrors the cases of set_property; a property made settable there must be added
    // here too.
    if (writable) {
        *writable = id == kPropClassInfo || id == kPropSampleRate || id == kPropStreamFormat ||
                    id == kPropMaximumFramesPerSlice || id == kPropHostCallbacks ||
                    id == kPropPresentPreset || id == kPropOfflineRender;
    }
    return kNoErr;
}

Status Adapter::get_property(uint32_t id, Scope scope, uint32_t element, void* data,
                             uint32_t* size) {
    const bool output_element = scope == Scope::output && element < kOutputElements;
    switch (id) {
        case kPropClassInfo: {
            // The size is that of the PlistDict object, not of the saved state, so a size query
            // never makes the plug-in save.
            if (size && !data) return answer(data, size, PlistDict{});
            if (!data) return kErrInvalidParameter;
            if (!plugin_) return kErrUninitialized;
            return save_class_info(*static_cast<PlistDict*>(data));
        }
        case kPropSampleRate:
            if (scope == Scope::input) return kErrInvalidElement;
            return answer(data, size, sample_rate_);
        case kPropStreamFormat:
            if (!output_element) return kErrInvalidElement;
            return answer(data, size, StreamFormat{sample_rate_, 2});
        // There are no input elements, and scopes other than input and output count as having one.
        case kPropElementCount: {
            const uint32_t count = scope == Scope::output  ? kOutputElements
                                   : scope == Scope::input ? 0
                                                           : 1;
            return answer(data, size, count);
        }
        case kPropElementName:
            if (!output_element) return kErrInvalidElement;
            return answer(data, size, element_name(element));
        case kPropSupportedNumChannels:
            return answer(data, size, ChannelConfig{0, 2});
        case kPropMaximumFramesPerSlice:
            return answer(data, size, max_frames_);
        case kPropLatency: {
            // The plug-in is asked only while active, as CLAP requires for latency; otherwise the
            // answer is 0. Samples become seconds: 441 at 44100 Hz gives 0.01.
            const uint32_t samples = latency_ext_ && active() ? latency_ext_->get(plugin_) : 0;
            return answer(data, size, double(samples) / sample_rate_);
        }
        case kPropTailTime: {
            const uint32_t samples = tail_ext_ && active() ? tail_ext_->get(plugin_) : 0;
            return answer(data, size, double(samples) / sample_rate_);
        }
        case kPropParameterList: {
            // Only the global scope has parameters.
            const std::size_t count = scope == Scope::global ? parameters_.size() : 0;
            // The length varies with the plug-in, so answer() does not fit here. Three parameters
            // need 12 bytes; a shorter buffer is refused whole rather than filled in part.
            const auto bytes = uint32_t(count * sizeof(uint32_t));
            if (size) {
                if (data && *size < bytes) return kErrInvalidPropertyValue;
                *size = bytes;
            }
            if (data) {
                auto* ids = static_cast<uint32_t*>(data);
                for (std::size_t i = 0; i < count; ++i) ids[i] = parameters_[i].id;
            }
            return kNoErr;
        }
        // `element` carries the parameter id here, not an element number.
        case kPropParameterInfo: {
            if (scope != Scope::global) return kErrInvalidParameter;
            const Parameter* p = find_parameter(element);
            if (!p) return kErrInvalidParameter;
            return answer(data, size, p->info);
        }
        // A two-way request: the caller fills in `param_id` and optionally `value`, and receives
        // `text` in the same struct, which must therefore already be constructed.
        case kPropParameterStringFromValue: {
            if (!data) return answer(data, size, ParameterStringFromValue{});
            auto* request = static_cast<ParameterStringFromValue*>(data);
            Parameter* p = find_parameter(request->param_id);
            if (!p || !params_ext_) return kErrInvalidProperty;
            float current = 0;
            get_parameter(p->id, Scope::global, 0, &current);
            // A null `value` asks for the text of the parameter's current setting.
            const double value = request->value ? *request->value : current;
            char text[200];
            if (!params_ext_->value_to_text(plugin_, p->id, value, text, sizeof text)) {
                return kErrInvalidProperty;
            }
            request->text.assign(text, strnlen(text, sizeof text));
            if (size) *size = sizeof(ParameterStringFromValue);
            return kNoErr;
        }
        case kPropPresentPreset:
            return answer(data, size, Preset{preset_number_, preset_name_});
        case kPropOfflineRender:
            return answer(data, size, uint32_t(offline_ ? 1 : 0));
        case kPropMidiProtocol:
            return answer(data, size, kMidiProtocol1);
        case kPropInstrumentCount:
            return answer(data, size, uint32_t{0});
        case kPropSupportsStartStopNote:
            return answer(data, size, uint32_t{1});
        case kPropHostCallbacks:
            return answer(data, size, callbacks_);
        default:
            // Bypass, factory presets, value strings and value-from-string among them.
            return kErrInvalidProperty;
    }
}

Status Adapter::set_property(uint32_t id, Scope scope, uint32_t element, const void* data,
                             uint32_t size) {
    const bool output_element = scope == Scope::output && element < kOutputElements;
    switch (id) {
        case kPropClassInfo: {
            const auto* dict = argument<PlistDict>(data, size);
            if (!dict) return kErrInvalidParameter;
            if (!plugin_) return kErrUninitialized;
            return restore_class_info(*dict);
        }
        case kPropSampleRate:
        case kPropStreamFormat: {
            // Input scope and output elements from 5 upwards are refused; the other scopes set the
            // same shared rate.
            if (scope == Scope::input || (scope == Scope::output && !output_element)) {
                return kErrInvalidElement;
            }
            double rate = sample_rate_;
            if (id == kPropSampleRate) {
                const auto* value = argument<double>(data, size);
                if (!value) return kErrInvalidPropertyValue;
                rate = *value;
            } else {
                const auto* format = argument<StreamFormat>(data, size);
                if (!format) return kErrInvalidPropertyValue;
                if (format->channels != 2) return kErrFormatNotSupported;
                rate = format->sample_rate;
            }
            // Written as a negation so that NaN is refused along with zero and negative rates;
            // `rate <= 0` would let NaN through.
            if (!(rate > 0)) return kErrInvalidPropertyValue;
            // Tested before the active check, so a host that repeats the current rate while
            // rendering gets success rather than an error.
            if (rate == sample_rate_) return kNoErr;
            if (active()) return kErrInitialized;
            // Every element shares one rate; the plug-in is activated with element 0's.
            sample_rate_ = rate;
            return kNoErr;
        }
        case kPropMaximumFramesPerSlice: {
            const auto* value = argument<uint32_t>(data, size);
            if (!value || *value == 0) return kErrInvalidPropertyValue;
            // The render buffers are sized by initialize(), so the limit must stay fixed while
            // active. Unlike the sample rate, even an unchanged value is refused then.
            if (active()) return kErrInitialized;
            max_frames_ = *value;
            return kNoErr;
        }
        case kPropHostCallbacks: {
            const auto* value = argument<HostCallbacks>(data, size);
            if (!value) return kErrInvalidPropertyValue;
            if (active()) {
                // The render thread reads the callbacks; hold it off while they change.
                events_.lock();
                callbacks_ = *value;
                events_.unlock();
            } else {
                callbacks_ = *value;
            }
            return kNoErr;
        }
        // Records the number and name only; no parameter value or plug-in state changes.
        case kPropPresentPreset: {
            const auto* value = argument<Preset>(data, size);
            if (!value) return kErrInvalidPropertyValue;
            if (value->number >= 0) return kErrInvalidPropertyValue;  // no factory presets
            preset_number_ = value->number;
            preset_name_ = value->name;
            // Announced after both fields are stored, so a listener that reads the property back
            // gets the new preset.
            announce(kPropPresentPreset, Scope::global, 0);
            return kNoErr;
        }
        case kPropOfflineRender: {
            const auto* value = argument<uint32_t>(data, size);
            if (!value) return kErrInvalidPropertyValue;
            // Any non-zero value switches offline on, and get_property reports it as 1.
            offline_ = *value != 0;
            tell_render_mode();  // offline, the plug-in waits for each beat it asks for
            return kNoErr;
        }
        default:
            return kErrInvalidProperty;
    }
}

// ---- state ----------------------------------------------------------------------------------

Status Adapter::save_class_info(PlistDict& out) {
    // Stays empty when the plug-in has no state extension; the dictionary then still has a "data"
    // entry, but restore_class_info refuses it.
    std::vector<uint8_t> bytes;
    if (state_ext_) {
        // The stream callback is a plain function pointer and cannot capture, so `ctx` points back
        // at this struct to reach the vector. Both live on the stack and are valid only during the
        // save call.
        struct Collect {
            abi::OutputStream stream{};
            std::vector<uint8_t>* bytes;
        } collect;
        collect.bytes = &bytes;
        collect.stream.ctx = &collect;
        collect.stream.write = [](const abi::OutputStream* s, const void* buffer,
                                  uint64_t n) -> int64_t {
            auto* c = static_cast<Collect*>(s->ctx);
            const auto* p = static_cast<const uint8_t*>(buffer);
            // Appending lets the plug-in write its state in several pieces, and returning `n`
            // reports each as fully taken.
            c->bytes->insert(c->bytes->end(), p, p + n);
            return int64_t(n);
        };
        // A failed save still gives a dictionary of whatever was written.
        state_ext_->save(plugin_, &collect.stream);
    }
    // Entries the caller left in the dictionary are dropped, so the result holds only the keys set
    // below.
    out.clear();
    out["version"] = PlistValue{int32_t{0}};
    out["type"] = PlistValue{int32_t(description_.type)};
    out["subtype"] = PlistValue{int32_t(description_.subtype)};
    out["manufacturer"] = PlistValue{int32_t(description_.manufacturer)};
    out["data"] = PlistValue{std::move(bytes)};
    out["name"] = PlistValue{preset_name_};
    return kNoErr;
}

// Checks the dictionary first, then loads the plug-in, and changes the preset fields only after
// the load succeeds. A missing "data" entry or one of another type gives kErrGeneric; empty or
// rejected data gives kErrInvalidPropertyValue.
Status Adapter::restore_class_info(const PlistDict& in) {
    const auto data = in.find("data");
    if (data == in.end()) return kErrGeneric;
    const auto* bytes = std::get_if<std::vector<uint8_t>>(&data->second.value);
    if (!bytes) return kErrGeneric;
    // The name is optional: a missing entry, or one that is not a string, leaves `name` null and
    // the preset becomes "Untitled".
    const auto name_entry = in.find("name");
    const std::string* name =
        name_entry == in.end() ? nullptr : std::get_if<std::string>(&name_entry->second.value);

    // Data that does not load is a failed restore: the plug-in's settings and the present
    // preset both stay as they were.
    if (!state_ext_ || bytes->empty()) return kErrInvalidPropertyValue;
    // The reading counterpart of Collect, with a position so that the plug-in can read in pieces
    // of its own size.
    struct Feed {
        abi::InputStream stream{};
        const std::vector<uint8_t>* bytes;
        std::size_t position = 0;
    } feed;
    feed.bytes = bytes;
    feed.stream.ctx = &feed;
    feed.stream.read = [](const abi::InputStream* s, void* buffer, uint64_t n) -> int64_t {
        auto* f = static_cast<Feed*>(s->ctx);
        // `position` never passes the end, so this subtraction cannot wrap. Ten bytes read four at
        // a time give 4, 4, 2 and then 0, which tells the plug-in the stream has ended.
        const uint64_t left = f->bytes->size() - f->position;
        const uint64_t count = n < left ? n : left;
        std::memcpy(buffer, f->bytes->data() + f->position, count);
        f->position += count;
        return int64_t(count);
    };
    if (!state_ext_->load(plugin_, &feed.stream)) return kErrInvalidPropertyValue;

    preset_name_ = name ? *name : "Untitled";
    // Negative means no factory preset, the same number a new instance starts with.
    preset_number_ = -1;
    announce(kPropPresentPreset, Scope::global, 0);
    // The host reads parameter values from this layer: show it what the state restored.
    reread_parameter_values();
    return kNoErr;
}

}  // namespace daxen::au
