// The sample bank: one decoded mono stream at 32000 Hz and the named slices of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace daxen {

struct SampleEntry {
    std::string name;  // instrument name, compared byte for byte
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    float pitch = 0.0f;  // MIDI note of the recording; 0 for unpitched instruments
};

struct Bank {
    std::vector<float> samples;
    std::vector<SampleEntry> entries;  // manifest order
    float rate = 32000.0f;

    // Decodes the packed stream and parses the manifest against its sample count.
    // Bad manifest lines are skipped; a stream shorter than its header throws.
    static Bank from_packed(std::span<const std::uint8_t> packed, std::string_view manifest);
};

// Non-allocating view of the entries carrying one name, in manifest order. It refers to
// the bank and to the name text, so both must outlive it.
class EntriesNamed {
  public:
    EntriesNamed(const Bank& bank, std::string_view name);
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // The i-th match (i < size()); walks the entries, so cost is linear in the bank.
    const SampleEntry& operator[](std::size_t i) const;

    // Forward iteration over the matches, for range-for.
    class iterator {
      public:
        using value_type = SampleEntry;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(const SampleEntry* at, const SampleEntry* end, std::string_view name);
        const SampleEntry& operator*() const { return *at_; }
        const SampleEntry* operator->() const { return at_; }
        iterator& operator++();
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator& other) const { return at_ == other.at_; }

      private:
        const SampleEntry* at_ = nullptr;
        const SampleEntry* end_ = nullptr;
        std::string_view name_;
    };
    iterator begin() const;
    iterator end() const;

  private:
    const Bank* bank_;
    std::string_view name_;
    std::size_t count_ = 0;
};

EntriesNamed entries_named(const Bank& bank, std::string_view name);

// matches[variant mod count], or null when the name has no entries.
const SampleEntry* variant_entry(const Bank& bank, std::string_view name, std::uint64_t variant);

// The entry whose pitch is closest to `note`; ties keep the earlier entry. Null when none.
const SampleEntry* nearest_pitch_entry(const Bank& bank, std::string_view name, float note);

}  // namespace daxen
