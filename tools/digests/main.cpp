// Builds the beats of the stability table and checks their stems' SHA-256 against it, without
// the test framework, so that a cross-compiled copy can prove the beats on another CPU.
//   daxen-ku-digests [--part K --of N]   checks rows K, K + N, K + 2N, ... (all rows by default)
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "lib.hpp"
#include "sha256.hpp"

namespace {

struct Row {
    std::uint64_t sound;
    std::int32_t beat;
    float tempo;  // host tempo in BPM, 0 for none
    float rate;
    std::array<const char*, 4> digests;  // Drums, Bass, Music, Voice
};

// clang-format off
const Row kRows[] = {
#include "beat_digests.inc"
};
// clang-format on

}  // namespace

int main(int argc, char** argv) {
    std::size_t part = 0;
    std::size_t parts = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--part") == 0) part = std::strtoul(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--of") == 0) parts = std::strtoul(argv[i + 1], nullptr, 10);
    }
    if (parts == 0 || part >= parts) {
        std::fprintf(stderr, "usage: %s [--part K --of N], K < N\n", argv[0]);
        return 2;
    }
    const daxen::Bank& bank = daxen::shared_bank();
    int mismatches = 0;
    std::size_t checked = 0;
    for (std::size_t r = part; r < std::size(kRows); r += parts) {
        const Row& row = kRows[r];
        const std::optional<float> tempo =
            row.tempo > 0.0f ? std::optional(row.tempo) : std::nullopt;
        const daxen::MakeOutput out = daxen::make(bank, row.sound, row.beat, tempo, row.rate);
        for (std::size_t s = 0; s < daxen::kStemCount; ++s) {
            const std::string digest = daxen::test::sha256_hex(out.stems[s]);
            const bool same = digest == row.digests[s];
            if (!same) ++mismatches;
            std::printf("%s sound %llu beat %d tempo %g rate %g stem %zu %s\n",
                        same ? "ok  " : "DIFF", static_cast<unsigned long long>(row.sound),
                        row.beat, static_cast<double>(row.tempo), static_cast<double>(row.rate), s,
                        digest.c_str());
        }
        ++checked;
    }
    std::printf("%zu beats checked, %d stems differ from the table\n", checked, mismatches);
    return mismatches == 0 ? 0 : 1;
}
