// Fuzz target: the packed sample stream. Any stream with a header decodes to exactly its N
// samples, each finite. The sample count is capped here so one input cannot ask for 16 GB.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "fuzz_check.hpp"
#include "pack.hpp"

namespace {
constexpr std::uint32_t kMaxSamples = 1u << 16;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> packed(data, data + size);
    if (size < daxen::packed_format::header_bytes) {
        bool threw = false;
        try {
            (void)daxen::unpack(packed);
        } catch (const std::runtime_error&) {
            threw = true;
        }
        DAXEN_FUZZ_CHECK(threw);
        return 0;
    }
    std::uint32_t count =
        packed[0] | (packed[1] << 8) | (packed[2] << 16) | (std::uint32_t{packed[3]} << 24);
    count %= kMaxSamples + 1;
    for (int i = 0; i < 4; ++i) packed[i] = static_cast<std::uint8_t>(count >> (8 * i));
    const std::vector<float> samples = daxen::unpack(packed);
    DAXEN_FUZZ_CHECK(samples.size() == count);
    for (const float sample : samples) DAXEN_FUZZ_CHECK(std::isfinite(sample));
    return 0;
}
