// Builds packed streams bit by bit, so decoder tests can state exactly which bits they feed.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace daxen::test {

class StreamBuilder {
  public:
    // Starts with the 4-byte little-endian sample count.
    explicit StreamBuilder(std::uint32_t sample_count) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes_.push_back(static_cast<std::uint8_t>(sample_count >> shift));
        }
    }

    // Appends bits written as '0' and '1'; any other character (e.g. a space) is skipped.
    StreamBuilder& bits(std::string_view pattern) {
        for (const char c : pattern) {
            if (c == '0' || c == '1') push(c == '1');
        }
        return *this;
    }

    // Appends `width` bits of `value`, most significant first.
    StreamBuilder& field(std::uint32_t value, unsigned width) {
        for (unsigned i = width; i-- > 0;) push(((value >> i) & 1u) != 0);
        return *this;
    }

    StreamBuilder& repeat(bool bit, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) push(bit);
        return *this;
    }

    // Appends whole bytes after padding the current one with zeros.
    StreamBuilder& raw_bytes(std::size_t count, std::uint8_t value) {
        used_ = 8;
        bytes_.insert(bytes_.end(), count, value);
        return *this;
    }

    std::size_t bit_count() const { return (bytes_.size() - 4) * 8 - (8 - used_); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  private:
    void push(bool bit) {
        if (used_ == 8) {
            bytes_.push_back(0);
            used_ = 0;
        }
        if (bit) bytes_.back() |= static_cast<std::uint8_t>(0x80u >> used_);
        ++used_;
    }

    std::vector<std::uint8_t> bytes_;
    unsigned used_ = 8;  // bits used in the last byte; 8 means a new byte starts next
};

}  // namespace daxen::test
