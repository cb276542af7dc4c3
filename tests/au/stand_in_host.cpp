// A scripted stand-in for a music-device host over the bundle's exported factory.
#include "stand_in_host.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace daxen::testing {

namespace {

// Plays the host's part for the layer. PlayingHost answers transport queries from its sample
// field, AuBundle finds the factory in the built library, and AuInstance makes, opens and finally
// closes one instance. Between those, each call looks up its operation by selector and casts it to
// the matching function type. Status codes go back to the test unchanged; only a bundle that
// cannot be loaded or lacks the factory throws.
au::Status playing_state(void* user, bool* playing, bool* recording, bool* changed, double* sample,
                         bool* cycling, double*, double*) {
    *playing = true;
    *recording = *changed = *cycling = false;
    *sample = static_cast<PlayingHost*>(user)->sample;
    // The last two outputs, the loop bounds, stay unwritten, so a reader must check cycling before
    // using them.
    return 0;
}

// Beat and sample come from the same field, so the two queries cannot disagree. 120 BPM is 2 beats
// a second: sample 44100 at rate 44100 gives beat 2.0.
au::Status playing_beat(void* user, double* beat, double* tempo) {
    const auto* host = static_cast<PlayingHost*>(user);
    *tempo = 120.0;
    *beat = host->sample / host->rate * 2.0;
    return 0;
}

}  // namespace

au::HostCallbacks PlayingHost::callbacks() {
    au::HostCallbacks c{};
    // The record holds this object's address, not a copy: a test that moves sample is seen at the
    // next query, and the host must stay in place while the callbacks are in use.
    c.user_data = this;
    c.beat_and_tempo = playing_beat;
    c.transport_state = playing_state;
    return c;
}

AuBundle::AuBundle() {
    // RTLD_NOW makes an unresolved symbol fail here, not in the middle of a test.
    handle_ = dlopen(DAXEN_CLAP_BUNDLE, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw std::runtime_error(dlerror());
    factory_ = reinterpret_cast<decltype(factory_)>(dlsym(handle_, "wrapAsAUV2_inst0Factory"));
    if (!factory_) throw std::runtime_error("no wrapAsAUV2_inst0Factory");
}

au::PlugInInterface* AuBundle::make() const {
    return factory_(&kDescription);
}

// A failed open does not throw; its status is kept for open_status, which tests check before going
// on. The capture calls must stay paired, because gtest allows only one capture of standard output
// at a time.
AuInstance::AuInstance(const AuBundle& bundle, bool quiet) : interface_(bundle.make()) {
    if (quiet) ::testing::internal::CaptureStdout();
    open_status_ = interface_->open(interface_, this);
    if (quiet) ::testing::internal::GetCapturedStdout();
}

AuInstance::~AuInstance() {
    // Runs whether or not open succeeded.
    interface_->close(interface_);
}

au::Status AuInstance::initialize() {
    // The cast in op is unchecked, so the selector and the function type must be changed together,
    // here and in the calls below.
    return op<au::InitializeOp>(au::kSelInitialize)(interface_);
}
au::Status AuInstance::uninitialize() {
    return op<au::UninitializeOp>(au::kSelUninitialize)(interface_);
}
au::Status AuInstance::reset() {
    return op<au::ResetOp>(au::kSelReset)(interface_, 0, 0);
}
au::Status AuInstance::get(uint32_t id, au::Scope scope, uint32_t element, void* data,
                           uint32_t* size) {
    return op<au::GetPropertyOp>(au::kSelGetProperty)(interface_, id, uint32_t(scope), element,
                                                      data, size);
}
au::Status AuInstance::set(uint32_t id, au::Scope scope, uint32_t element, const void* data,
                           uint32_t size) {
    return op<au::SetPropertyOp>(au::kSelSetProperty)(interface_, id, uint32_t(scope), element,
                                                      data, size);
}
au::Status AuInstance::get_parameter(uint32_t id, float& value) {
    // The two zeros are scope and element: parameters are addressed globally.
    return op<au::GetParameterOp>(au::kSelGetParameter)(interface_, id, 0, 0, &value);
}
au::Status AuInstance::set_parameter(uint32_t id, float value, uint32_t offset) {
    return op<au::SetParameterOp>(au::kSelSetParameter)(interface_, id, 0, 0, value, offset);
}
au::Status AuInstance::midi(uint8_t status, uint8_t data1, uint8_t data2, uint32_t offset) {
    return op<au::MidiEventOp>(au::kSelMidiEvent)(interface_, status, data1, data2, offset);
}
au::Status AuInstance::start_note(float pitch, float velocity, uint32_t& note, uint32_t offset) {
    // 2 is the number of arguments that follow, pitch and velocity.
    const au::NoteParams params{2, pitch, velocity};
    return op<au::StartNoteOp>(au::kSelStartNote)(interface_, 0, 0, &note, offset, &params);
}
au::Status AuInstance::stop_note(uint32_t note, uint32_t offset) {
    // The 0 is the group and has to match the one start_note uses; note is the id that start_note
    // wrote.
    return op<au::StopNoteOp>(au::kSelStopNote)(interface_, 0, note, offset);
}
void AuInstance::idle() {
    op<au::IdleTimerOp>(au::kSelIdleTimer)(interface_);
}
au::Status AuInstance::add_listener(uint32_t id, au::PropertyListener listener, void* user_data) {
    return op<au::AddPropertyListenerOp>(au::kSelAddPropertyListener)(interface_, id, listener,
                                                                      user_data);
}

au::Status AuInstance::render(uint32_t element, double sample_time, uint32_t frames,
                              std::vector<float>& left, std::vector<float>& right,
                              uint32_t* flags) {
    // Ones make a buffer that render left untouched show up as sound instead of silence. The list
    // below points into both vectors, so they must not be resized after this.
    left.assign(frames, 1.0f);
    right.assign(frames, 1.0f);
    au::AudioBufferList list{2,
                             {{1, uint32_t(frames * sizeof(float)), left.data()},
                              {1, uint32_t(frames * sizeof(float)), right.data()}}};
    return render_list(element, sample_time, frames, list, flags);
}

au::Status AuInstance::render_list(uint32_t element, double sample_time, uint32_t frames,
                                   au::AudioBufferList& list, uint32_t* flags) {
    const au::TimeStamp time{sample_time};
    uint32_t local_flags = 0;
    // A caller that passes no flags still gives the operation a valid place to write them.
    return op<au::RenderOp>(au::kSelRender)(interface_, flags ? flags : &local_flags, &time,
                                            element, frames, &list);
}

}  // namespace daxen::testing
