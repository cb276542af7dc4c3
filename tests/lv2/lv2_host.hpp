// A small LV2 test host on lilv: loads the built bundle, instantiates the plug-in with chosen
// features and drives it with atom event sequences, control values and output buffers.
#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace daxen::lv2test {

inline constexpr char kPluginUri[] = DAXEN_LV2_URI;

// Port indices of the plug-in, as its description lists them.
inline constexpr uint32_t kEventsPort = 0;
inline constexpr uint32_t kFirstAudioPort = 1;
inline constexpr uint32_t kAudioPorts = 10;
inline constexpr uint32_t kFirstControlPort = 11;
inline constexpr uint32_t kControlPorts = 6;  // sound, beat, drums, bass, music, voice
inline constexpr uint32_t kFreeWheelPort = 17;
inline constexpr uint32_t kPortCount = 18;

// The URID map (and unmap) a host offers; one per test world.
class UridMap {
  public:
    UridMap();
    LV2_URID map(const char* uri);
    const char* unmap(LV2_URID urid) const;
    LV2_URID_Map* feature_map() { return &map_; }
    LV2_URID_Unmap* feature_unmap() { return &unmap_; }

  private:
    std::map<std::string, LV2_URID> ids_;
    std::vector<std::string> uris_;  // urid - 1
    LV2_URID_Map map_{};
    LV2_URID_Unmap unmap_{};
};

// The lilv world with only the bundle of the build loaded.
class World {
  public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    LilvWorld* world() const { return world_; }
    const LilvPlugin* plugin() const { return plugin_; }
    UridMap& urids() { return urids_; }

  private:
    LilvWorld* world_ = nullptr;
    const LilvPlugin* plugin_ = nullptr;
    UridMap urids_;
};

// What a host offers at instantiation.
struct FeatureChoice {
    bool map = true;
    bool log = true;
    std::optional<float> option_rate;  // param:sampleRate
    std::optional<int32_t> option_max_block = 4096;
};

// Lines the plug-in wrote to the host's log.
struct LogRecord {
    std::vector<std::string> lines;
};

// The stored state of one save: key URI → type URI and bytes.
struct StoredValue {
    std::string type;
    std::string bytes;
    bool operator==(const StoredValue&) const = default;
};
using StoredState = std::map<std::string, StoredValue>;

// One plug-in instance with every port connected to buffers of its own.
class Instance {
  public:
    static constexpr uint32_t kEventCapacity = 1 << 16;

    Instance(World& world, double sample_rate, const FeatureChoice& features = {},
             uint32_t max_frames = 4096, bool connect_stems = true);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool created() const { return instance_ != nullptr; }
    const LogRecord& log() const { return log_; }

    void activate();
    void deactivate();

    // Events for the next run: call begin_events, then add in time order, then run.
    void begin_events();
    void midi(int64_t frame, uint8_t status, uint8_t data1, uint8_t data2);
    // A time:Position at event time `time` with a host frame position, speed and tempo.
    void position(int64_t frame, float speed, float tempo, int64_t time = 0);
    // The same with the position in beats instead of frames.
    void position_in_beats(double beat, float speed, float tempo);
    void run(uint32_t frames);

    float& control(uint32_t index) { return controls_[index]; }
    float& free_wheel() { return free_wheel_; }
    // Output of audio port k (0..9: mix left, mix right, then each stem's pair).
    const std::vector<float>& audio(uint32_t k) const { return audio_[k]; }

    // The state interface, with the host's own store.
    std::optional<StoredState> save();
    LV2_State_Status restore(const StoredState& state);
    // The document of a saved state (the string stored by the plug-in).
    std::string document();

    LilvInstance* lilv() const { return instance_; }

  private:
    static LV2_State_Status store_value(LV2_State_Handle handle, uint32_t key, const void* value,
                                        size_t size, uint32_t type, uint32_t flags);
    static const void* retrieve_value(LV2_State_Handle handle, uint32_t key, size_t* size,
                                      uint32_t* type, uint32_t* flags);
    static int log_printf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...);
    static int log_vprintf(LV2_Log_Handle handle, LV2_URID type, const char* format, va_list args);

    World& world_;
    LilvInstance* instance_ = nullptr;
    bool active_ = false;

    float rate_ = 0.0f;
    int32_t max_block_ = 0;
    std::vector<LV2_Options_Option> options_;
    LV2_Log_Log log_feature_{};
    LogRecord log_;
    LV2_Feature map_feature_{};
    LV2_Feature unmap_feature_{};
    LV2_Feature log_feature_entry_{};
    LV2_Feature options_feature_{};
    std::vector<const LV2_Feature*> features_;

    std::vector<uint8_t> events_;  // 8-byte aligned storage for the atom sequence
    LV2_Atom_Forge forge_{};
    LV2_Atom_Forge_Frame sequence_frame_{};
    std::array<std::vector<float>, kAudioPorts> audio_;
    std::array<float, kControlPorts> controls_{};
    float free_wheel_ = 0.0f;

    // Used while a restore runs.
    const StoredState* restoring_ = nullptr;
    StoredState* saving_ = nullptr;
};

}  // namespace daxen::lv2test
