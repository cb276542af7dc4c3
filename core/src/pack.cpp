// Decoder of the packed sample stream.
#include "pack.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace daxen {
namespace {

// MSB-first bit reader over a byte string. The accumulator holds the next unread bits
// left-aligned; bits below `count_` are always zero, and bytes past the end read as zero.
class BitReader {
  public:
    explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // Tops the accumulator up to at least 57 bits, enough for one whole code
    // (24 unary bits plus a 31-bit remainder, or 24 plus a 20-bit escape value).
    void refill() {
        while (count_ <= 56) {
            const std::uint64_t byte = next_ < bytes_.size() ? bytes_[next_] : 0;
            ++next_;
            acc_ |= byte << (56 - count_);
            count_ += 8;
        }
    }

    // Number of leading 1 bits, at most `limit`; needs a refill beforehand.
    unsigned leading_ones(unsigned limit) const {
        const auto ones = static_cast<unsigned>(std::countl_one(acc_));
        return ones < limit ? ones : limit;
    }

    void skip(unsigned n) {
        acc_ <<= n;
        count_ -= n;
    }

    // Takes the next n bits (n <= 32) as an unsigned value; needs enough refilled bits.
    std::uint32_t take(unsigned n) {
        if (n == 0) return 0;
        const auto value = static_cast<std::uint32_t>(acc_ >> (64 - n));
        skip(n);
        return value;
    }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t next_ = 0;
    std::uint64_t acc_ = 0;
    unsigned count_ = 0;
};

std::uint32_t read_code(BitReader& bits, unsigned k) {
    using namespace packed_format;
    bits.refill();
    const unsigned q = bits.leading_ones(escape_ones);
    if (q == escape_ones) {
        bits.skip(escape_ones);
        return bits.take(escape_bits);
    }
    bits.skip(q + 1);
    // Shifted in 32 bits: large q with large k wraps, as the format defines.
    return (static_cast<std::uint32_t>(q) << k) | bits.take(k);
}

}  // namespace

std::vector<float> unpack(std::span<const std::uint8_t> packed) {
    using namespace packed_format;
    if (packed.size() < header_bytes) {
        throw std::runtime_error("packed sample stream is shorter than its 4-byte header");
    }
    const std::size_t total = std::uint32_t{packed[0]} | std::uint32_t{packed[1]} << 8 |
                              std::uint32_t{packed[2]} << 16 | std::uint32_t{packed[3]} << 24;

    std::vector<float> out;
    out.reserve(total);
    BitReader bits(packed.subspan(header_bytes));
    // Predictor state as unsigned so that the arithmetic wraps like two's complement.
    std::uint32_t x1 = 0;
    std::uint32_t x2 = 0;
    while (out.size() < total) {
        bits.refill();
        const unsigned k = bits.take(k_bits);
        const std::size_t block_end = out.size() + std::min(block_samples, total - out.size());
        while (out.size() < block_end) {
            const std::uint32_t v = read_code(bits, k);
            const std::uint32_t d = (v >> 1) ^ (0u - (v & 1u));
            const std::uint32_t x = d + 2u * x1 - x2;
            out.push_back(static_cast<float>(static_cast<std::int32_t>(x)) * sample_scale);
            x2 = x1;
            x1 = x;
        }
    }
    return out;
}

}  // namespace daxen
