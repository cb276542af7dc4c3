// Fuzz target: the length-prefixed state stream read from a host stream that hands out bytes
// in chunks of a size the input chooses. A stream read back is exactly its prefix's length,
// and writing it again gives the bytes that were read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_check.hpp"
#include "state/state_stream.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // First byte: the most a read returns (0 stands for "no limit"); a read that is given
    // more than the host asked for counts as a broken stream.
    const std::uint64_t chunk = data[0] == 0 ? UINT64_MAX : data[0];
    const bool overclaim = data[0] == 255;
    const std::uint8_t* bytes = data + 1;
    const std::size_t length = size - 1;
    std::size_t position = 0;

    const auto read = [&](void* buffer, std::uint64_t wanted) -> std::int64_t {
        const std::uint64_t left = length - position;
        const std::uint64_t count = std::min({wanted, left, chunk});
        std::memcpy(buffer, bytes + position, count);
        position += count;
        if (overclaim && count == wanted && count > 0) return static_cast<std::int64_t>(count + 1);
        return static_cast<std::int64_t>(count);
    };
    const auto document = daxen::state::read_state_stream(read);
    if (!document) return 0;
    DAXEN_FUZZ_CHECK(!overclaim || position == 0);
    DAXEN_FUZZ_CHECK(position == 8 + document->size());
    DAXEN_FUZZ_CHECK(document->size() <= daxen::state::kMaxDocumentBytes);

    std::string written;
    const bool ok =
        daxen::state::write_state_stream(*document, [&](const void* d, std::uint64_t n) {
            written.append(static_cast<const char*>(d), n);
            return static_cast<std::int64_t>(n);
        });
    DAXEN_FUZZ_CHECK(ok);
    DAXEN_FUZZ_CHECK(written.size() == position);
    DAXEN_FUZZ_CHECK(std::memcmp(written.data(), bytes, position) == 0);
    return 0;
}
