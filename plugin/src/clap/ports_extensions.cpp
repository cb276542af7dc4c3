// The port extensions: five stereo outputs under one layout, and one note input.
#include <cstring>

#include "clap/extensions.hpp"
#include "clap/guard.hpp"
#include "clap/text_copy.hpp"
#include "host/identity.hpp"

namespace daxen::clap {
namespace {

// Describes a port layout that is the same for every instance. The count callbacks and the
// functions that fill the records share kOutputCount and kStereo, so the port list and the single
// configuration agree. The filling functions know nothing of the instance; thin wrappers add the
// guard around them. Only config_select looks at the instance, to see whether it is active.
constexpr uint32_t kOutputCount = identity::kOutputNames.size();
constexpr uint32_t kStereo = 2;

uint32_t audio_port_count(const clapabi::Plugin* plugin, bool is_input) {
    // guarded takes its result type from the failure value, so uint32_t{0} makes the count
    // unsigned throughout, where a plain 0 would make it an int.
    return guarded(plugin, {Thread::main, "audio_ports.count"}, uint32_t{0},
                   [is_input](ClapPlugin&) { return is_input ? 0 : kOutputCount; });
}

// Port 0 is the main mix, ports 1 to 4 the stems in stem order.
bool audio_port_info(uint32_t index, bool is_input, clapabi::AudioPortInfo* info) {
    // There are no audio inputs, so a request for one fails at any index. With five output names,
    // indexes 0 to 4 pass and 5 is refused.
    if (info == nullptr || is_input || index >= kOutputCount) return false;
    // Gives every byte a defined value before the fields are filled, including what a short name
    // leaves over.
    std::memset(info, 0, sizeof *info);
    // The id is the position in kOutputNames, so reordering the names would change which output an
    // id stands for.
    info->id = index;
    copy_text(info->name, sizeof info->name, identity::kOutputNames[index]);
    // CLAP allows a main port only at index 0, so the main mix has to stay first in the list.
    info->flags = index == 0 ? clapabi::kAudioPortIsMain : 0;
    info->channel_count = kStereo;
    info->port_type = clapabi::kPortStereo;
    // With no input port there is nothing to pair for processing in place, which the invalid id
    // states.
    info->in_place_pair = clapabi::kInvalidId;
    return true;
}

bool audio_port_get(const clapabi::Plugin* plugin, uint32_t index, bool is_input,
                    clapabi::AudioPortInfo* info) {
    return guarded(plugin, {Thread::main, "audio_ports.get"}, false,
                   [&](ClapPlugin&) { return audio_port_info(index, is_input, info); });
}

uint32_t config_count(const clapabi::Plugin* plugin) {
    return guarded(plugin, {Thread::main, "audio_ports_config.count"}, uint32_t{0},
                   [](ClapPlugin&) { return uint32_t{1}; });
}

// Every text field holds a text: the absent main input's port type is the empty text.
bool config_info(uint32_t index, clapabi::AudioPortsConfig* config) {
    // One configuration exists, matching the 1 that config_count returns; any index but 0 is
    // refused.
    if (config == nullptr || index != 0) return false;
    std::memset(config, 0, sizeof *config);
    config->id = 0;
    copy_text(config->name, sizeof config->name, identity::kLayoutName);
    config->input_port_count = 0;
    // Has to equal what audio_port_count returns for outputs.
    config->output_port_count = kOutputCount;
    config->has_main_input = false;
    config->main_input_channel_count = 0;
    config->main_input_port_type = "";
    config->has_main_output = true;
    // Channel count and type repeat what audio_port_info reports for port 0; change them together.
    config->main_output_channel_count = kStereo;
    config->main_output_port_type = clapabi::kPortStereo;
    return true;
}

bool config_get(const clapabi::Plugin* plugin, uint32_t index, clapabi::AudioPortsConfig* config) {
    return guarded(plugin, {Thread::main, "audio_ports_config.get"}, false,
                   [&](ClapPlugin&) { return config_info(index, config); });
}

// The only layout is always the one in use; choosing it is allowed while inactive.
bool config_select(const clapabi::Plugin* plugin, clapabi::Id config_id) {
    // Nothing is switched here: true merely confirms the layout. Id 0 is the one config_info hands
    // out, and even that is refused while the instance is active.
    return guarded(plugin, {Thread::main, "audio_ports_config.select"}, false,
                   [config_id](ClapPlugin& self) { return config_id == 0 && !self.active(); });
}

uint32_t note_port_count(const clapabi::Plugin* plugin, bool is_input) {
    // The reverse of the audio side: one input and no outputs.
    return guarded(plugin, {Thread::main, "note_ports.count"}, uint32_t{0},
                   [is_input](ClapPlugin&) { return is_input ? 1u : 0u; });
}

bool note_port_info(uint32_t index, bool is_input, clapabi::NotePortInfo* info) {
    if (info == nullptr || !is_input || index != 0) return false;
    std::memset(info, 0, sizeof *info);
    info->id = 0;
    // The supported dialects are a set of bits, so the host may send notes as CLAP events or as
    // MIDI; the preferred dialect names just one of them.
    info->supported_dialects = clapabi::kNoteDialectClap | clapabi::kNoteDialectMidi;
    info->preferred_dialect = clapabi::kNoteDialectClap;
    copy_text(info->name, sizeof info->name, identity::kNoteInputName);
    return true;
}

bool note_port_get(const clapabi::Plugin* plugin, uint32_t index, bool is_input,
                   clapabi::NotePortInfo* info) {
    return guarded(plugin, {Thread::main, "note_ports.get"}, false,
                   [&](ClapPlugin&) { return note_port_info(index, is_input, info); });
}

// Fields are filled by position, so the functions must follow the order in which each record
// declares them.
const clapabi::PluginAudioPorts kAudioPorts{audio_port_count, audio_port_get};
const clapabi::PluginAudioPortsConfig kAudioPortsConfig{config_count, config_get, config_select};
const clapabi::PluginNotePorts kNotePorts{note_port_count, note_port_get};

}  // namespace

// Hands out a constant record shared by all instances; it stays valid as long as the library is
// loaded.
const clapabi::PluginAudioPorts* audio_ports_extension() noexcept {
    return &kAudioPorts;
}
const clapabi::PluginAudioPortsConfig* audio_ports_config_extension() noexcept {
    return &kAudioPortsConfig;
}
const clapabi::PluginNotePorts* note_ports_extension() noexcept {
    return &kNotePorts;
}

}  // namespace daxen::clap
