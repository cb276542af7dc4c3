// A small LV2 test host on lilv: loads the built bundle, instantiates the plug-in with chosen
// features and drives it with atom event sequences, control values and output buffers.
#include "lv2_host.hpp"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/parameters/parameters.h>
#include <lv2/time/time.h>

#include <cstdarg>
#include <cstdio>
#include <stdexcept>

namespace daxen::lv2test {

// Acts as the host side of the plug-in: numbers URIs, loads the bundle, creates instances and
// feeds them events, controls and state. World owns the lilv world and the URID map that its
// Instances use, so it has to outlive them. An Instance hands out pointers to its own members as
// features, options and port buffers, which therefore stay in place while the plug-in lives. An
// event sequence is open between blocks; run() closes it, processes the block and opens the next.
// During save and restore, static callbacks find the caller's store through the Instance passed as
// their handle.
UridMap::UridMap() {
    map_.handle = this;
    map_.map = [](LV2_URID_Map_Handle handle, const char* uri) {
        return static_cast<UridMap*>(handle)->map(uri);
    };
    unmap_.handle = this;
    unmap_.unmap = [](LV2_URID_Unmap_Handle handle, LV2_URID urid) {
        return static_cast<UridMap*>(handle)->unmap(urid);
    };
}

// Gives a known URI its old id and a new one the next number. Ids start at 1 because LV2 reserves
// 0 for no URID.
LV2_URID UridMap::map(const char* uri) {
    const auto found = ids_.find(uri);
    if (found != ids_.end()) return found->second;
    uris_.emplace_back(uri);
    // Taken after the append, so the first URI gets id 1 and sits at uris_[0], where unmap looks
    // for it.
    const auto id = static_cast<LV2_URID>(uris_.size());
    ids_.emplace(uri, id);
    return id;
}

// Returns null for 0 and for ids not handed out yet.
const char* UridMap::unmap(LV2_URID urid) const {
    return urid >= 1 && urid <= uris_.size() ? uris_[urid - 1].c_str() : nullptr;
}

World::World() {
    world_ = lilv_world_new();
    // The trailing slash is needed: lilv expects a bundle URI to name a directory.
    LilvNode* bundle = lilv_new_file_uri(world_, nullptr, DAXEN_LV2_BUNDLE_DIR "/");
    lilv_world_load_bundle(world_, bundle);
    lilv_node_free(bundle);
    LilvNode* uri = lilv_new_uri(world_, kPluginUri);
    // The plug-in description belongs to the lilv world, so it is not freed separately.
    plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), uri);
    lilv_node_free(uri);
    if (plugin_ == nullptr) throw std::runtime_error("the bundle does not describe the plug-in");
}

World::~World() {
    lilv_world_free(world_);
}

// Builds the feature list, instantiates, then connects the ports. If the plug-in refuses, the
// constructor returns early with created() false; log() still holds what was written, but the
// buffers and ports have not been set up.
Instance::Instance(World& world, double sample_rate, const FeatureChoice& choice,
                   uint32_t max_frames, bool connect_stems)
    : world_(world) {
    UridMap& urids = world.urids();
    map_feature_ = {LV2_URID__map, urids.feature_map()};
    unmap_feature_ = {LV2_URID__unmap, urids.feature_unmap()};
    // The handle leads the static log callbacks back to this instance's log_.
    log_feature_ = {this, log_printf, log_vprintf};
    log_feature_entry_ = {LV2_LOG__log, &log_feature_};
    if (choice.option_rate) {
        // Copied into a member because the option stores a pointer to the value, and choice may be
        // a temporary.
        rate_ = *choice.option_rate;
        options_.push_back({LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_PARAMETERS__sampleRate),
                            sizeof(float), urids.map(LV2_ATOM__Float), &rate_});
    }
    if (choice.option_max_block) {
        max_block_ = *choice.option_max_block;
        options_.push_back({LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__maxBlockLength),
                            sizeof(int32_t), urids.map(LV2_ATOM__Int), &max_block_});
    }
    // A zeroed entry ends the options array. The array's address is taken after this last
    // push_back, since growth could move it.
    options_.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});
    options_feature_ = {LV2_OPTIONS__options, options_.data()};
    if (choice.map) {
        features_.push_back(&map_feature_);
        features_.push_back(&unmap_feature_);
    }
    if (choice.log) features_.push_back(&log_feature_entry_);
    features_.push_back(&options_feature_);
    // LV2 feature lists end with a null pointer. The list is a member because save and restore
    // pass it again.
    features_.push_back(nullptr);

    instance_ = lilv_plugin_instantiate(world.plugin(), sample_rate, features_.data());
    if (instance_ == nullptr) return;

    events_.assign(kEventCapacity, 0);
    lv2_atom_forge_init(&forge_, urids.feature_map());
    // max_frames is the most that run() may be asked for; run() does not check it.
    for (auto& channel : audio_) channel.assign(max_frames, 0.0f);
    std::array<float, kPortCount> defaults{};
    // Fills one default per port, indexed by port number, so controls 0 to 5 come from entries 11
    // to 16.
    lilv_plugin_get_port_ranges_float(world.plugin(), nullptr, nullptr, defaults.data());
    for (uint32_t i = 0; i < kControlPorts; ++i) controls_[i] = defaults[kFirstControlPort + i];

    lilv_instance_connect_port(instance_, kEventsPort, events_.data());
    for (uint32_t k = 0; k < kAudioPorts; ++k) {
        // Channels 0 and 1 are the mix on ports 1 and 2; channels 2 to 9 are stems on ports 3 to
        // 10, which get null when connect_stems is false.
        const bool stem = k >= 2;
        lilv_instance_connect_port(instance_, kFirstAudioPort + k,
                                   stem && !connect_stems ? nullptr : audio_[k].data());
    }
    for (uint32_t i = 0; i < kControlPorts; ++i) {
        // The port points at the array element, so a value written through control() is there for
        // the next run without another call.
        lilv_instance_connect_port(instance_, kFirstControlPort + i, &controls_[i]);
    }
    lilv_instance_connect_port(instance_, kFreeWheelPort, &free_wheel_);
    // run() closes an open sequence, so one has to exist even if the first block has no events.
    begin_events();
}

// Deactivates before freeing, the order LV2 requires. A refused instance has nothing to release.
Instance::~Instance() {
    if (instance_ == nullptr) return;
    deactivate();
    lilv_instance_free(instance_);
}

void Instance::activate() {
    lilv_instance_activate(instance_);
    active_ = true;
}

// The flag makes a second call harmless, such as the destructor's after an explicit one.
void Instance::deactivate() {
    if (active_) lilv_instance_deactivate(instance_);
    active_ = false;
}

// Starts again at the beginning of the buffer, dropping events not yet run. The sequence frame
// stays open so that each later event adds to its size. The unit 0 means that event times are in
// frames.
void Instance::begin_events() {
    lv2_atom_forge_set_buffer(&forge_, events_.data(), events_.size());
    lv2_atom_forge_sequence_head(&forge_, &sequence_frame_, 0);
}

// Writes the event as time stamp, atom header and three data bytes; the forge's write also adds
// the padding that aligns the next event.
void Instance::midi(int64_t frame, uint8_t status, uint8_t data1, uint8_t data2) {
    const uint8_t bytes[3] = {status, data1, data2};
    lv2_atom_forge_frame_time(&forge_, frame);
    lv2_atom_forge_atom(&forge_, 3, world_.urids().map(LV2_MIDI__MidiEvent));
    lv2_atom_forge_write(&forge_, bytes, 3);
}

// Two times are involved: `time` is the sample within the block, `frame` the host's position
// there. With time 100 and frame 50000, the host is at 50000 from sample 100 of the block.
void Instance::position(int64_t frame, float speed, float tempo, int64_t time) {
    UridMap& u = world_.urids();
    lv2_atom_forge_frame_time(&forge_, time);
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object(&forge_, &object, 0, u.map(LV2_TIME__Position));
    lv2_atom_forge_key(&forge_, u.map(LV2_TIME__frame));
    lv2_atom_forge_long(&forge_, frame);
    lv2_atom_forge_key(&forge_, u.map(LV2_TIME__speed));
    lv2_atom_forge_float(&forge_, speed);
    lv2_atom_forge_key(&forge_, u.map(LV2_TIME__beatsPerMinute));
    lv2_atom_forge_float(&forge_, tempo);
    // Closes the object; otherwise later events would count towards its size.
    lv2_atom_forge_pop(&forge_, &object);
}

// Sends time:beat and leaves out time:frame, so the position has to be worked out from beat and
// tempo. The event sits at the start of the block.
void Instance::position_in_beats(double beat, float speed, float tempo) {
    UridMap& u = world_.urids();
    lv2_atom_forge_frame_time(&forge_, 0);
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object(&forge_, &object, 0, u.map(LV2_TIME__Position));
    lv2_atom_forge_key(&forge_, u.map(LV2_TIME__beat));
    lv2_atom_forge_double(&forge_, beat);
    lv2_atom_forge_key(&forge_, u.map(LV2_TIME__speed));
    lv2_atom_forge_float(&forge_, speed);
    lv2_atom_forge_key(&forge_, u.map(LV2_TIME__beatsPerMinute));
    lv2_atom_forge_float(&forge_, tempo);
    lv2_atom_forge_pop(&forge_, &object);
}

// Closes the sequence before the plug-in reads it and opens an empty one afterwards, so events for
// the next block can be added directly. The output stays in audio_ until the next run.
void Instance::run(uint32_t frames) {
    lv2_atom_forge_pop(&forge_, &sequence_frame_);
    lilv_instance_run(instance_, frames);
    begin_events();
}

// Returns nothing if the plug-in has no state interface or reports an error; values stored before
// the error are dropped.
std::optional<StoredState> Instance::save() {
    const auto* state = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(instance_, LV2_STATE__interface));
    if (state == nullptr) return std::nullopt;
    StoredState stored;
    saving_ = &stored;
    const LV2_State_Status status = state->save(lilv_instance_get_handle(instance_), store_value,
                                                this, LV2_STATE_IS_POD, features_.data());
    // The pointer leads to a local, so it must not outlast the call.
    saving_ = nullptr;
    if (status != LV2_STATE_SUCCESS) return std::nullopt;
    return stored;
}

// Lends the caller's store to retrieve_value for the length of the call and passes on the
// plug-in's own status.
LV2_State_Status Instance::restore(const StoredState& stored) {
    const auto* state = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(instance_, LV2_STATE__interface));
    if (state == nullptr) return LV2_STATE_ERR_UNKNOWN;
    restoring_ = &stored;
    const LV2_State_Status status = state->restore(lilv_instance_get_handle(instance_),
                                                   retrieve_value, this, 0, features_.data());
    restoring_ = nullptr;
    return status;
}

std::string Instance::document() {
    const auto stored = save();
    if (!stored || stored->size() != 1) return {};
    const std::string& bytes = stored->begin()->second.bytes;
    // Removes a single terminator: "{}" stored as three bytes comes back as two. Text without one
    // is returned whole.
    return bytes.empty() || bytes.back() != '\0' ? bytes : bytes.substr(0, bytes.size() - 1);
}

// Copies exactly `size` bytes, zeros included, under the key's URI. Storing the same key twice
// keeps the later value.
LV2_State_Status Instance::store_value(LV2_State_Handle handle, uint32_t key, const void* value,
                                       size_t size, uint32_t type, uint32_t) {
    auto* self = static_cast<Instance*>(handle);
    UridMap& u = self->world_.urids();
    (*self->saving_)[u.unmap(key)] =
        StoredValue{u.unmap(type), std::string(static_cast<const char*>(value), size)};
    return LV2_STATE_SUCCESS;
}

// A missing key gives null and leaves the output arguments untouched. Otherwise the result points
// into the store passed to restore(), without a copy.
const void* Instance::retrieve_value(LV2_State_Handle handle, uint32_t key, size_t* size,
                                     uint32_t* type, uint32_t* flags) {
    auto* self = static_cast<Instance*>(handle);
    UridMap& u = self->world_.urids();
    const auto found = self->restoring_->find(u.unmap(key));
    if (found == self->restoring_->end()) return nullptr;
    *size = found->second.bytes.size();
    *type = u.map(found->second.type.c_str());
    *flags = LV2_STATE_IS_POD;
    return found->second.bytes.data();
}

int Instance::log_printf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = log_vprintf(handle, type, format, args);
    va_end(args);
    return result;
}

// Each call adds one entry, so tests can count messages. Text beyond 1023 characters is cut off,
// while the result is still the full length, as with printf.
int Instance::log_vprintf(LV2_Log_Handle handle, LV2_URID, const char* format, va_list args) {
    char line[1024];
    const int result = std::vsnprintf(line, sizeof line, format, args);
    static_cast<Instance*>(handle)->log_.lines.emplace_back(line);
    return result;
}

}  // namespace daxen::lv2test
