// The state extension: the parameter document in a length-prefixed stream.
#include <array>
#include <cstddef>
#include <string>

#include "clap/extensions.hpp"
#include "clap/guard.hpp"
#include "host/param_mapping.hpp"
#include "state/state_document.hpp"
#include "state/state_stream.hpp"

namespace daxen::clap {
namespace {

bool state_save(const clapabi::Plugin* plugin, const clapabi::OutputStream* stream) {
    return guarded(plugin, {Thread::main, "state.save"}, false, [stream](ClapPlugin& self) {
        if (stream == nullptr || stream->write == nullptr) return false;
        const std::string document = state::write_state_document(self.params());
        return state::write_state_stream(document, [stream](const void* data, uint64_t size) {
            return stream->write(stream, data, size);
        });
    });
}

// Nothing changes unless the stream and the document are both sound. Values are set through
// the parameters' atomics; an active instance then restarts playback from them.
bool state_load(const clapabi::Plugin* plugin, const clapabi::InputStream* stream) {
    return guarded(plugin, {Thread::main, "state.load"}, false, [stream](ClapPlugin& self) {
        if (stream == nullptr || stream->read == nullptr) return false;
        const auto document = state::read_state_stream(
            [stream](void* data, uint64_t size) { return stream->read(stream, data, size); });
        if (!document) {
            self.services().log(clapabi::kLogError, "state not loaded: short or oversized stream");
            return false;
        }
        std::string why;
        const auto values = state::read_state_document(*document, self.params(), &why);
        if (!values) {
            self.services().log(clapabi::kLogError, "state not loaded: " + why);
            return false;
        }
        std::array<std::size_t, kParamCount> loaded{};
        std::size_t count = 0;
        bool changed = false;
        for (const auto& value : *values) {
            Param& param = self.params().at(value.index);
            const double before = host::host_value(param);
            param.set_plain(value.plain);
            changed = changed || host::host_value(param) != before;
            if (count < loaded.size()) loaded[count++] = value.index;
        }
        if (self.active()) self.restart_after_load({loaded.data(), count});
        // The host shows the values: have it read them again.
        if (changed) self.services().values_changed();
        return true;
    });
}

const clapabi::PluginState kState{state_save, state_load};

}  // namespace

const clapabi::PluginState* state_extension() noexcept {
    return &kState;
}

}  // namespace daxen::clap
