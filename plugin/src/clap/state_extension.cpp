// The state extension: the parameter document in a length-prefixed stream.
#include <array>
#include <cstddef>
#include <string>

#include "clap/extensions.hpp"
#include "clap/guard.hpp"
#include "host/log.hpp"
#include "state/state_document.hpp"
#include "state/state_stream.hpp"

namespace daxen::clap {
namespace {

bool state_save(const clapabi::Plugin* plugin, const clapabi::OutputStream* stream) {
    return guarded(plugin, false, [stream](ClapPlugin& self) {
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
    return guarded(plugin, false, [stream](ClapPlugin& self) {
        if (stream == nullptr || stream->read == nullptr) return false;
        const auto document = state::read_state_stream(
            [stream](void* data, uint64_t size) { return stream->read(stream, data, size); });
        if (!document) {
            host::log_line("state not loaded: short or oversized stream");
            return false;
        }
        std::string why;
        const auto values = state::read_state_document(*document, self.params(), &why);
        if (!values) {
            host::log_line("state not loaded: " + why);
            return false;
        }
        std::array<std::size_t, kParamCount> loaded{};
        std::size_t count = 0;
        for (const auto& value : *values) {
            self.params().at(value.index).set_plain(value.plain);
            if (count < loaded.size()) loaded[count++] = value.index;
        }
        if (self.active()) self.restart_after_load({loaded.data(), count});
        return true;
    });
}

const clapabi::PluginState kState{state_save, state_load};

}  // namespace

const clapabi::PluginState* state_extension() noexcept {
    return &kState;
}

}  // namespace daxen::clap
