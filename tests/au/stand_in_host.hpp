// A scripted stand-in for a music-device host: opens the bundle's exported factory and calls
// every operation by its selector, the way a host of the platform does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "au/au_types.hpp"
#include "au/factory.hpp"

namespace daxen::testing {

namespace au = daxen::au;

// The component identity the stand-in registers the bundle under.
inline constexpr au::ComponentDescription kDescription{au::four_cc("aumu"), au::four_cc("Dxku"),
                                                       au::four_cc("Orvk"), 0, 0};

// A host whose transport plays at 120 BPM from a sample position the test moves.
struct PlayingHost {
    double rate = 44100.0;
    double sample = 0.0;
    au::HostCallbacks callbacks();
};

// The bundle the build produced, opened with dlopen and kept loaded.
class AuBundle {
  public:
    AuBundle();
    au::PlugInInterface* make() const;

  private:
    void* handle_ = nullptr;
    decltype(&wrapAsAUV2_inst0Factory) factory_ = nullptr;
};

// One opened instance; every call goes through the looked-up operation.
class AuInstance {
  public:
    // `quiet`: what the instance prints while opening is kept off standard output.
    explicit AuInstance(const AuBundle& bundle, bool quiet = false);
    ~AuInstance();
    AuInstance(const AuInstance&) = delete;
    AuInstance& operator=(const AuInstance&) = delete;

    au::Status open_status() const { return open_status_; }

    au::Status initialize();
    au::Status uninitialize();
    au::Status reset();
    au::Status get(uint32_t id, au::Scope scope, uint32_t element, void* data, uint32_t* size);
    au::Status set(uint32_t id, au::Scope scope, uint32_t element, const void* data, uint32_t size);
    template <class T>
    au::Status get(uint32_t id, T& value, au::Scope scope = au::Scope::global,
                   uint32_t element = 0) {
        uint32_t size = sizeof(T);
        return get(id, scope, element, &value, &size);
    }
    template <class T>
    au::Status set(uint32_t id, const T& value, au::Scope scope = au::Scope::global,
                   uint32_t element = 0) {
        return set(id, scope, element, &value, sizeof(T));
    }
    au::Status get_parameter(uint32_t id, float& value);
    au::Status set_parameter(uint32_t id, float value, uint32_t offset = 0);
    au::Status midi(uint8_t status, uint8_t data1, uint8_t data2, uint32_t offset = 0);
    au::Status start_note(float pitch, float velocity, uint32_t& note, uint32_t offset = 0);
    au::Status stop_note(uint32_t note, uint32_t offset = 0);
    void idle();
    au::Status add_listener(uint32_t id, au::PropertyListener listener, void* user_data);

    // One render of `element` into two single-channel buffers of `frames` samples each.
    au::Status render(uint32_t element, double sample_time, uint32_t frames,
                      std::vector<float>& left, std::vector<float>& right,
                      uint32_t* flags = nullptr);
    au::Status render_list(uint32_t element, double sample_time, uint32_t frames,
                           au::AudioBufferList& list, uint32_t* flags = nullptr);

  private:
    template <class Op>
    Op op(int16_t selector) const {
        return reinterpret_cast<Op>(interface_->lookup(selector));
    }
    au::PlugInInterface* interface_ = nullptr;
    au::Status open_status_ = au::kErrGeneric;
};

}  // namespace daxen::testing
