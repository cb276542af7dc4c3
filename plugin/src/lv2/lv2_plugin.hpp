// One LV2 plug-in instance: ports, activation, run and the state document over the plug-in
// object.
#pragma once

#include <lv2/atom/atom.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "beat_plugin.hpp"
#include "beat_titles.hpp"
#include "lv2/host_clock.hpp"
#include "lv2/host_features.hpp"
#include "lv2/ports.hpp"
#include "process_context.hpp"

namespace daxen::lv2 {

// Threads, as LV2 hosts drive them: construction, activate, deactivate, state and destruction
// on host threads, never at the same time as run; connect_port on either; run on the audio
// thread. A state restore never touches the render loop's state: it asks the plug-in object to
// restart at the next run, on the audio thread.
class Lv2Plugin {
  public:
    explicit Lv2Plugin(const HostFeatures& host);
    ~Lv2Plugin();
    Lv2Plugin(const Lv2Plugin&) = delete;
    Lv2Plugin& operator=(const Lv2Plugin&) = delete;

    void connect_port(std::uint32_t port, void* data);
    void activate();
    void deactivate() { active_.store(false, std::memory_order_release); }
    // One block. While the host free-wheels it waits for the beat it asks for (the plug-in
    // object's offline rendering); otherwise it never allocates, frees, waits or does I/O.
    void run(std::uint32_t frames);

    // The saved document, written from the current parameter values.
    std::string save_document() const;
    // Applies a document as the CLAP state load does; false (and one log line, nothing changed)
    // when the reader refuses it.
    bool restore_document(std::string_view document);

    const HostFeatures& host() const { return host_; }

    // What a window reads through the host's instance access, on the host's UI thread: the
    // render loop's feed (atomics only) and the titles the builds leave.
    ViewFeed& view_feed() { return plugin_.view_feed(); }
    const BeatTitles& titles() const { return *titles_; }

  private:
    // Note events gathered per stretch; more than this are handed over in extra zero-length
    // calls, so none is lost and nothing is allocated.
    static constexpr std::size_t kNoteCapacity = 512;

    void read_controls();
    void read_events(std::uint32_t frames);
    // Renders output frames [start, start + frames) with the notes gathered so far.
    void render(std::uint32_t start, std::uint32_t frames);
    void clear_outputs(std::uint32_t frames);
    static void log_from_plugin(void* self, const char* line) noexcept;

    HostFeatures host_;
    std::shared_ptr<BeatTitles> titles_;  // written by the builds, read by a window
    BeatPlugin plugin_;

    // Port buffers, set by connect_port.
    const LV2_Atom_Sequence* events_ = nullptr;
    std::array<float*, 2 * kOutputPairs> audio_{};
    std::array<const float*, kParamCount> controls_{};
    const float* free_wheel_ = nullptr;

    // Written on host threads while run cannot be running; run reads active_.
    std::atomic<bool> active_{false};

    // Audio thread (and activate, which resets them).
    std::array<float, kParamCount> seen_{};  // control values applied last
    bool jump_smoothers_ = false;            // the first run after activation: no gain ramps
    HostClock clock_;
    std::array<NoteEvent, kNoteCapacity> notes_{};
    std::size_t note_count_ = 0;
};

}  // namespace daxen::lv2
