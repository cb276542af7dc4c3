// Encoder of the packed sample stream.
#include "encode.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "pack.hpp"

namespace daxen {
namespace {

using namespace packed_format;

// Turns 32-bit integer samples into a compact bit stream. Second-order prediction over the whole
// input gives small residuals, which are cut into blocks; every block stores its own parameter k,
// then one code per residual. The k is chosen by comparing block_cost over the candidates, so that
// function and put_code must agree bit for bit on code lengths and on when a value is escaped. A
// plain sample count precedes the bits, and the writer must be flushed last to release a partial
// byte.
constexpr std::uint32_t escape_limit = 1u << escape_bits;  // escaped values lie below this

// MSB-first bit writer; the last byte is padded with zero bits.
class BitWriter {
  public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    // Appends the low n bits of value (n <= 32).
    void put(std::uint32_t value, unsigned n) {
        if (n == 0) return;
        // A shift by 32 would be undefined, hence the separate mask for n == 32. With at most 7
        // bits pending, 39 bits are in use at most, which fits the 64-bit accumulator; older bits
        // above them are dropped by the byte cast.
        acc_ = (acc_ << n) | (value & (n == 32 ? ~0u : (1u << n) - 1u));
        count_ += n;
        while (count_ >= 8) {
            count_ -= 8;
            out_.push_back(static_cast<std::uint8_t>(acc_ >> count_));
        }
    }

    void flush() {
        if (count_ > 0) put(0, 8 - count_);
    }

  private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t acc_ = 0;
    unsigned count_ = 0;  // pending bits in the low end of acc_, always < 8 between calls
};

// For v = 13 and k = 2, q is 3, so the code is 111, 0, 01: six bits. An escape has no terminating
// zero and stores the whole value, so v must lie below escape_limit there.
void put_code(BitWriter& bits, std::uint32_t v, unsigned k) {
    const std::uint32_t q = v >> k;
    if (q < escape_ones) {
        bits.put((1u << q) - 1u, q);  // q ones
        bits.put(0, 1);
        bits.put(v, k);
    } else {
        bits.put((1u << escape_ones) - 1u, escape_ones);
        bits.put(v, escape_bits);
    }
}

unsigned cheapest_k(std::span<const std::uint32_t> block) {
    unsigned best_k = 0;
    std::uint64_t best_cost = 0;
    for (unsigned k = 0; k < (1u << k_bits); ++k) {
        const std::uint64_t cost = block_cost(block, k);
        // A cost of 0 marks a k that cannot code the block. The strict comparison keeps the
        // smallest k on a tie.
        if (cost != 0 && (best_cost == 0 || cost < best_cost)) {
            best_k = k;
            best_cost = cost;
        }
    }
    return best_k;
}

}  // namespace

std::vector<std::uint32_t> predictor_residuals(std::span<const std::int32_t> samples) {
    std::vector<std::uint32_t> residuals;
    residuals.reserve(samples.size());
    // Unsigned arithmetic wraps exactly like the decoder's.
    std::uint32_t x1 = 0;
    std::uint32_t x2 = 0;
    for (const std::int32_t sample : samples) {
        const auto x = static_cast<std::uint32_t>(sample);
        const std::uint32_t d = x - 2u * x1 + x2;
        const bool negative = (d >> 31) != 0;
        // Interleaves signs so that small magnitudes stay small: 3 becomes 6 and -3 becomes 5.
        // Samples 10, 12, 15 give differences 10, -8, 1 and so residuals 20, 15, 2.
        residuals.push_back(negative ? ~(d << 1) : d << 1);
        x2 = x1;
        x1 = x;
    }
    return residuals;
}

std::uint64_t block_cost(std::span<const std::uint32_t> residuals, unsigned k) {
    // Starting from the header's bits keeps a valid cost above zero, even for an empty block,
    // which frees 0 to mean impossible.
    std::uint64_t bits = k_bits;
    for (const std::uint32_t v : residuals) {
        const std::uint32_t q = v >> k;
        if (q < escape_ones) {
            bits += q + 1 + k;
        } else if (v < escape_limit) {
            bits += escape_ones + escape_bits;
        } else {
            return 0;
        }
    }
    return bits;
}

std::vector<std::uint8_t> encode_packed(std::span<const std::int32_t> samples) {
    if (samples.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("a packed stream holds at most 2^32 - 1 samples");
    }
    const auto count = static_cast<std::uint32_t>(samples.size());
    // The count is stored little-endian ahead of the bit stream; empty input yields just these
    // four zero bytes.
    std::vector<std::uint8_t> out = {
        static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8),
        static_cast<std::uint8_t>(count >> 16), static_cast<std::uint8_t>(count >> 24)};

    const std::vector<std::uint32_t> residuals = predictor_residuals(samples);
    BitWriter bits(out);
    for (std::size_t start = 0; start < residuals.size(); start += block_samples) {
        const std::span<const std::uint32_t> block =
            std::span(residuals).subspan(start, std::min(block_samples, residuals.size() - start));
        const unsigned k = cheapest_k(block);
        bits.put(k, k_bits);
        for (const std::uint32_t v : block) put_code(bits, v, k);
    }
    bits.flush();
    return out;
}

}  // namespace daxen
