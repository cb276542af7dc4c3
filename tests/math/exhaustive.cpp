// Checks one kernel against MPFR on all 2^32 f32 inputs, split over threads. Not part of the
// test suite (it takes minutes to hours per kernel); see the README's "Beat stability" section.
//   math_exhaustive KERNEL [THREADS [STRIDE]]   (STRIDE > 1 checks every STRIDE-th input only)
// KERNEL tanh_lanes or sin_lanes checks the engine's vector tanh or sine (the saturation and
// sine kernels of the processor's dispatch target, at drive, gain and amplitude 1) against the
// scalar kernel instead: every input in every lane position of eight values, beside scrambled
// bit patterns in the other lanes.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "mpfr_reference.hpp"
#include "simd/stem_kernels.hpp"

int main(int argc, char** argv) {
    using namespace daxen::test;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s KERNEL [THREADS]\n", argv[0]);
        return 2;
    }
    // The vector kernels, each beside its scalar twin.
    const std::string_view name = argv[1];
    const bool lanes = name == "tanh_lanes" || name == "sin_lanes";
    const bool sine = name == "sin_lanes";
    const daxen::StemKernels& vector_kernels = daxen::stem_kernels();
    float (*scalar)(float) = sine ? daxen::math::sin : daxen::math::tanh;
    const Kernel* kernel = lanes ? &kernels()[0] : nullptr;
    for (const Kernel& k : kernels()) {
        if (k.name == argv[1]) kernel = &k;
    }
    if (kernel == nullptr) {
        std::fprintf(stderr, "unknown kernel %s\n", argv[1]);
        return 2;
    }
    const unsigned threads = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2]))
                                      : std::max(1u, std::thread::hardware_concurrency());
    const std::uint64_t stride = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
    constexpr std::uint64_t kBlock = std::uint64_t{1} << 20;
    std::atomic<std::uint64_t> next{0};
    std::atomic<std::uint64_t> failures{0};
    std::mutex print;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            Reference reference;
            for (;;) {
                const std::uint64_t begin = next.fetch_add(kBlock * stride);
                if (begin >= (std::uint64_t{1} << 32)) return;
                const std::uint64_t end = std::min(begin + kBlock * stride, std::uint64_t{1} << 32);
                for (std::uint64_t i = begin; i < end; i += stride) {
                    const auto x = std::bit_cast<float>(static_cast<std::uint32_t>(i));
                    float got;
                    float want;
                    if (lanes) {
                        constexpr std::uint32_t kLanes = 8;
                        std::uint32_t pattern[kLanes];
                        for (std::uint32_t q = 0; q < kLanes; ++q) {
                            pattern[q] = static_cast<std::uint32_t>(i * 2654435761u + q * 40503u);
                        }
                        const auto slot = static_cast<std::uint32_t>(i >> 8) % kLanes;
                        pattern[slot] = static_cast<std::uint32_t>(i);
                        float v[kLanes];
                        std::memcpy(v, pattern, sizeof v);
                        float out[kLanes];
                        std::memcpy(out, v, sizeof out);
                        if (sine) {
                            static constexpr float kOnes[kLanes] = {1, 1, 1, 1, 1, 1, 1, 1};
                            vector_kernels.sine(out, kOnes, kLanes, 1.0f, 1.0f);
                        } else {
                            vector_kernels.saturate(out, kLanes, 1.0f, 1.0f);
                        }
                        got = out[slot];
                        want = scalar(x);
                        for (std::uint32_t q = 0; q < kLanes; ++q) {
                            if (!same(out[q], scalar(v[q]))) got = out[q] + 1.0f;
                        }
                    } else {
                        got = kernel->kernel(x);
                        want = reference(*kernel, x);
                    }
                    if (!same(got, want) && failures.fetch_add(1) < 100) {
                        const std::lock_guard lock(print);
                        std::printf("%s(%a) [0x%08x]: got %a, want %a\n", argv[1],
                                    static_cast<double>(x), static_cast<unsigned>(i),
                                    static_cast<double>(got), static_cast<double>(want));
                    }
                }
            }
        });
    }
    for (std::thread& t : pool) t.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %llu of 2^32 inputs (stride %llu) differ from %s; %.0f s on %u threads\n",
                argv[1], static_cast<unsigned long long>(failures.load()),
                static_cast<unsigned long long>(stride), lanes ? "the scalar kernel" : "MPFR",
                seconds, threads);
    return failures.load() == 0 ? 0 : 1;
}
