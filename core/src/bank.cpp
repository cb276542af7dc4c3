// Building the bank from the packed stream and its manifest, and the lookups by name.
#include "bank.hpp"

#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "pack.hpp"

namespace daxen {
namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Splits off the next whitespace-separated token; empty when the line has none left.
std::string_view next_token(std::string_view& rest) {
    std::size_t begin = 0;
    while (begin < rest.size() && is_space(rest[begin])) ++begin;
    std::size_t end = begin;
    while (end < rest.size() && !is_space(rest[end])) ++end;
    const std::string_view token = rest.substr(begin, end - begin);
    rest.remove_prefix(end);
    return token;
}

// A decimal number rounded to the nearest f32; the whole token must be used and the value
// must be finite.
std::optional<float> parse_pitch(std::string_view token) {
    float value = 0.0f;
    const char* last = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(token.data(), last, value);
    if (ec != std::errc{} || ptr != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Decimal digits with an optional leading "+"; no sign otherwise, no other characters.
std::optional<std::uint64_t> parse_count(std::string_view token) {
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    if (token.empty() || token.front() < '0' || token.front() > '9') return std::nullopt;
    std::uint64_t value = 0;
    const char* last = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(token.data(), last, value);
    if (ec != std::errc{} || ptr != last) return std::nullopt;
    return value;
}

// One manifest line as an entry, or nothing when the line is malformed or its slice does
// not lie inside the `sample_count` decoded samples.
std::optional<SampleEntry> parse_line(std::string_view line, std::uint64_t sample_count) {
    const std::string_view name = next_token(line);
    if (name.empty()) return std::nullopt;
    const auto pitch = parse_pitch(next_token(line));
    const auto start = parse_count(next_token(line));
    const auto length = parse_count(next_token(line));
    if (!pitch || !start || !length) return std::nullopt;
    if (*length > sample_count || *start > sample_count - *length) return std::nullopt;
    return SampleEntry{std::string(name), *start, *length, *pitch};
}

std::vector<SampleEntry> parse_manifest(std::string_view text, std::uint64_t sample_count) {
    std::vector<SampleEntry> entries;
    while (true) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (auto entry = parse_line(line, sample_count)) entries.push_back(std::move(*entry));
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    return entries;
}

}  // namespace

Bank Bank::from_packed(std::span<const std::uint8_t> packed, std::string_view manifest) {
    Bank bank;
    bank.samples = unpack(packed);
    bank.entries = parse_manifest(manifest, bank.samples.size());
    bank.rate = 32000.0f;
    return bank;
}

EntriesNamed::EntriesNamed(const Bank& bank, std::string_view name) : bank_(&bank), name_(name) {
    for (const SampleEntry& entry : bank.entries) {
        if (entry.name == name) ++count_;
    }
}

const SampleEntry& EntriesNamed::operator[](std::size_t i) const {
    for (const SampleEntry& entry : bank_->entries) {
        if (entry.name == name_ && i-- == 0) return entry;
    }
    throw std::out_of_range("EntriesNamed index past the last match");
}

EntriesNamed::iterator::iterator(const SampleEntry* at, const SampleEntry* end,
                                 std::string_view name)
    : at_(at), end_(end), name_(name) {
    while (at_ != end_ && at_->name != name_) ++at_;
}

EntriesNamed::iterator& EntriesNamed::iterator::operator++() {
    do {
        ++at_;
    } while (at_ != end_ && at_->name != name_);
    return *this;
}

EntriesNamed::iterator EntriesNamed::begin() const {
    const SampleEntry* first = bank_->entries.data();
    const SampleEntry* last = first + bank_->entries.size();
    return iterator(first, last, name_);
}

EntriesNamed::iterator EntriesNamed::end() const {
    const SampleEntry* last = bank_->entries.data() + bank_->entries.size();
    return iterator(last, last, name_);
}

EntriesNamed entries_named(const Bank& bank, std::string_view name) {
    return EntriesNamed(bank, name);
}

const SampleEntry* variant_entry(const Bank& bank, std::string_view name, std::uint64_t variant) {
    const EntriesNamed matches(bank, name);
    if (matches.empty()) return nullptr;
    return &matches[static_cast<std::size_t>(variant % matches.size())];
}

const SampleEntry* nearest_pitch_entry(const Bank& bank, std::string_view name, float note) {
    const SampleEntry* best = nullptr;
    float best_distance = 0.0f;
    for (const SampleEntry& entry : bank.entries) {
        if (entry.name != name) continue;
        const float distance = std::fabs(entry.pitch - note);
        // Only a strictly closer entry replaces the current one, so ties keep the earlier.
        if (best == nullptr || distance < best_distance) {
            best = &entry;
            best_distance = distance;
        }
    }
    return best;
}

}  // namespace daxen
