// One LV2 plug-in instance: ports, activation, run and the state document over the plug-in
// object.
#include "lv2/lv2_plugin.hpp"

#include <lv2/atom/util.h>

#include <algorithm>
#include <cmath>

#include "host/library_lifetime.hpp"
#include "host/midi_notes.hpp"
#include "state/state_document.hpp"

#if DAXEN_LV2_WITH_ENGINE
#include "engine_build.hpp"
#endif

namespace daxen::lv2 {
namespace {

// The engine build, leaving each beat's title where a window can find it.
BuildFunction beat_builder(const std::shared_ptr<BeatTitles>& titles) {
#if DAXEN_LV2_WITH_ENGINE
    return titled_engine_build(titles);
#else
    (void)titles;
    return {};
#endif
}

void fill_zero(float* channel, std::uint32_t frames) {
    if (channel != nullptr) std::fill_n(channel, frames, 0.0f);
}

}  // namespace

Lv2Plugin::Lv2Plugin(const HostFeatures& host)
    : host_(host), titles_(std::make_shared<BeatTitles>()), plugin_(beat_builder(titles_)) {
    // Ports start at the defaults the description gives them.
    for (std::size_t i = 0; i < kParamCount; ++i) {
        seen_[i] = plugin_.parameters()->at(i).default_plain();
    }
    plugin_.set_log(LogSink{&Lv2Plugin::log_from_plugin, this});
    host::instance_created();
}

void Lv2Plugin::log_from_plugin(void* self, const char* line) noexcept {
    // What the plug-in object reports, such as an offline wait that ran out.
    log_to_host(static_cast<Lv2Plugin*>(self)->host_, line, LogLevel::warning);
}

Lv2Plugin::~Lv2Plugin() {
    host::instance_destroyed();
}

void Lv2Plugin::connect_port(std::uint32_t port, void* data) {
    if (port == kEventsPort) {
        events_ = static_cast<const LV2_Atom_Sequence*>(data);
    } else if (port >= kFirstAudioPort && port < kFirstControlPort) {
        audio_[port - kFirstAudioPort] = static_cast<float*>(data);
    } else if (port >= kFirstControlPort && port < kFreeWheelPort) {
        controls_[port - kFirstControlPort] = static_cast<const float*>(data);
    } else if (port == kFreeWheelPort) {
        free_wheel_ = static_cast<const float*>(data);
    }
}

void Lv2Plugin::activate() {
    plugin_.activate(host_.sample_rate);
    plugin_.reset();
    clock_.clear();
    jump_smoothers_ = true;
    active_.store(true, std::memory_order_release);
}

std::string Lv2Plugin::save_document() const {
    return state::write_state_document(*plugin_.parameters());
}

bool Lv2Plugin::restore_document(std::string_view document) {
    BeatParams& params = *plugin_.parameters();
    std::string why;
    const auto values = state::read_state_document(document, params, &why);
    if (!values) {
        log_to_host(host_, "state not restored: " + why);
        return false;
    }
    std::array<std::size_t, kParamCount> loaded{};
    std::size_t count = 0;
    for (const auto& value : *values) {
        params.at(value.index).set_plain(value.plain);
        if (count < loaded.size()) loaded[count++] = value.index;
    }
    // Playback restarts from the restored settings at the next run, and the restored key is
    // built.
    if (active_.load(std::memory_order_acquire)) plugin_.request_restart({loaded.data(), count});
    return true;
}

// A control value that differs from the one applied last (the port's default before any) is a
// change the host made; an unchanged one leaves the parameter alone, so a restored state is not
// overwritten by ports the host has not touched since.
void Lv2Plugin::read_controls() {
    BeatParams& params = *plugin_.parameters();
    for (std::size_t i = 0; i < kParamCount; ++i) {
        if (controls_[i] == nullptr) continue;
        const float value = *controls_[i];
        if (!std::isfinite(value) || value == seen_[i]) continue;
        seen_[i] = value;
        params.at(i).set_plain(value);
    }
    if (jump_smoothers_) {
        params.jump_smoothers();
        jump_smoothers_ = false;
    }
}

void Lv2Plugin::clear_outputs(std::uint32_t frames) {
    for (float* channel : audio_) fill_zero(channel, frames);
}

void Lv2Plugin::render(std::uint32_t start, std::uint32_t frames) {
    std::array<float*, 2> mix{audio_[0] + start, audio_[1] + start};
    std::array<std::array<float*, 2>, kBeatStemCount> stem_channels{};
    std::array<AudioBus, kBeatStemCount> stems{};
    for (std::size_t k = 0; k < kBeatStemCount; ++k) {
        float* left = audio_[2 * (k + 1)];
        float* right = audio_[2 * (k + 1) + 1];
        if (left == nullptr || right == nullptr) continue;
        stem_channels[k] = {left + start, right + start};
        stems[k] = AudioBus{stem_channels[k].data(), 2};
    }
    ProcessContext context;
    context.transport = clock_.transport(plugin_.rate());
    context.poster = plugin_.poster();
    context.notes = std::span<const NoteEvent>(notes_.data(), note_count_);
    plugin_.process(AudioBus{mix.data(), 2}, stems, frames, context);
    note_count_ = 0;
    clock_.advance(frames, host_.sample_rate);
}

// Walks the block's events in time order. MIDI notes are gathered; a time position ends the
// stretch before it, so the loop follows the host's position from that very frame.
void Lv2Plugin::read_events(std::uint32_t frames) {
    std::uint32_t start = 0;
    const Urids& u = host_.urids;
    if (events_ != nullptr && events_->atom.type == u.atom_sequence) {
        LV2_ATOM_SEQUENCE_FOREACH(events_, event) {
            const std::int64_t time = event->time.frames;
            const std::uint32_t at =
                time <= start ? start
                              : static_cast<std::uint32_t>(std::min<std::int64_t>(time, frames));
            const LV2_Atom& body = event->body;
            if (body.type == u.midi_event) {
                if (body.size < 3) continue;
                const auto* bytes = static_cast<const std::uint8_t*>(LV2_ATOM_BODY_CONST(&body));
                const std::uint8_t data[3] = {bytes[0], bytes[1], bytes[2]};
                auto note = host::decode_midi_note(data, 0);
                if (!note) continue;
                // A note sounds within the block: one stamped at its end takes its last frame.
                const std::uint32_t note_at =
                    std::max(start, std::min(at, frames == 0 ? 0 : frames - 1));
                if (note_count_ == notes_.size()) {
                    // More notes than fit: the stretch ends at this one, so each keeps its
                    // frame (or, all at one frame, the earlier ones go in a zero-length call).
                    render(start, note_at - start);
                    start = note_at;
                }
                note->timing = note_at - start;
                notes_[note_count_++] = *note;
            } else if ((body.type == u.atom_object || body.type == u.atom_blank) &&
                       body.size >= sizeof(LV2_Atom_Object_Body)) {
                const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&body);
                if (object->body.otype != u.time_position) continue;
                if (at > start) {
                    render(start, at - start);
                    start = at;
                }
                clock_.update(object->body,
                              body.size - static_cast<std::uint32_t>(sizeof(LV2_Atom_Object_Body)),
                              u);
            }
        }
    }
    render(start, frames - start);
}

void Lv2Plugin::run(std::uint32_t frames) {
    // The stem outputs start silent; the render loop writes them only while a beat sounds.
    for (std::size_t channel = 2; channel < audio_.size(); ++channel) {
        fill_zero(audio_[channel], frames);
    }
    if (!active_.load(std::memory_order_acquire) || audio_[0] == nullptr || audio_[1] == nullptr) {
        clear_outputs(frames);
        return;
    }
    // The host free-wheels when it renders faster than real time, as in a bounce.
    plugin_.set_offline(free_wheel_ != nullptr && *free_wheel_ > 0.5f);
    read_controls();
    note_count_ = 0;
    read_events(frames);
}

}  // namespace daxen::lv2
