// Fuzz target: the bank manifest, read against a packed stream of a sample count the input
// chooses. Every entry kept names a slice inside the decoded samples, with a finite pitch and
// a name that is one whitespace-free token.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "bank.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // A stream of up to 65535 samples with no payload: it decodes to that many zeros.
    const std::vector<std::uint8_t> packed{data[0], data[1], 0, 0};
    const std::uint64_t count = data[0] | (std::uint64_t{data[1]} << 8);
    const std::string_view manifest(reinterpret_cast<const char*>(data + 2), size - 2);
    const daxen::Bank bank = daxen::Bank::from_packed(packed, manifest);
    DAXEN_FUZZ_CHECK(bank.samples.size() == count);
    DAXEN_FUZZ_CHECK(bank.entries.size() <= manifest.size() / 4 + 1);
    for (const auto& entry : bank.entries) {
        DAXEN_FUZZ_CHECK(!entry.name.empty());
        DAXEN_FUZZ_CHECK(entry.name.find_first_of(" \t\n\v\f\r") == std::string_view::npos);
        DAXEN_FUZZ_CHECK(std::isfinite(entry.pitch));
        DAXEN_FUZZ_CHECK(entry.length <= count && entry.start <= count - entry.length);
        DAXEN_FUZZ_CHECK(daxen::variant_entry(bank, entry.name, 0) != nullptr);
        DAXEN_FUZZ_CHECK(daxen::nearest_pitch_entry(bank, entry.name, 60.0f) != nullptr);
    }
    return 0;
}
