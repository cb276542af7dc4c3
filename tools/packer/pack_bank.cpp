// Packing the listed recordings and checking the result by decoding it.
#include "pack_bank.hpp"

#include <limits>
#include <stdexcept>

#include "bank.hpp"
#include "encode.hpp"
#include "read_recording.hpp"

namespace daxen {

// Joins the recordings into one sample array, noting where each begins in a text manifest, and
// encodes the array once at the end. The check works the other way: it decodes the stream, parses
// the manifest and compares both with the original samples and list. List order ties the two
// together, since manifest entries are matched to recordings by position.
PackedBank pack_recordings(std::span<const ListedRecording> recordings) {
    PackedBank bank;
    for (const ListedRecording& recording : recordings) {
        const std::vector<std::int32_t> audio = read_recording(recording.path);
        // The separator goes before every entry but the first, which leaves no line feed at the
        // end.
        if (!bank.manifest.empty()) bank.manifest += '\n';
        // The start is the sample count before this recording is appended, so this line must
        // precede the insert. Recordings of 100 and 50 samples get "0 100" and "100 50".
        bank.manifest += recording.name + ' ' + recording.pitch + ' ' +
                         std::to_string(bank.samples.size()) + ' ' + std::to_string(audio.size());
        bank.samples.insert(bank.samples.end(), audio.begin(), audio.end());
        // Testing after each recording lets the message name the one that crossed the limit.
        if (bank.samples.size() > std::numeric_limits<std::uint32_t>::max()) {
            throw std::runtime_error(recording.path.string() +
                                     ": the recordings together exceed 2^32 - 1 samples");
        }
    }
    bank.packed = encode_packed(bank.samples);
    return bank;
}

void verify_packed_bank(std::span<const std::uint8_t> packed, const std::string& manifest,
                        std::span<const std::int32_t> samples,
                        std::span<const ListedRecording> recordings) {
    const Bank bank = Bank::from_packed(packed, manifest);
    // Equal sizes are established first because the loop below indexes both arrays with one
    // counter.
    if (bank.samples.size() != samples.size()) {
        throw std::runtime_error("packed stream decodes to " + std::to_string(bank.samples.size()) +
                                 " samples instead of " + std::to_string(samples.size()));
    }
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Exact comparison works here: a 16-bit integer fits a float's mantissa, and scaling by a
        // power of two adds no rounding. For example, -32768 must decode to exactly -1.
        if (bank.samples[i] != static_cast<float>(samples[i]) * (1.0f / 32768.0f)) {
            throw std::runtime_error("packed stream decodes wrongly at sample " +
                                     std::to_string(i));
        }
    }
    if (bank.entries.size() != recordings.size()) {
        throw std::runtime_error("manifest reads back as " + std::to_string(bank.entries.size()) +
                                 " entries instead of " + std::to_string(recordings.size()));
    }
    std::uint64_t next_start = 0;
    for (std::size_t i = 0; i < recordings.size(); ++i) {
        const SampleEntry& entry = bank.entries[i];
        if (entry.name != recordings[i].name || entry.start != next_start) {
            throw std::runtime_error("manifest entry " + std::to_string(i + 1) + " (" +
                                     recordings[i].name + ") reads back wrongly");
        }
        // A wrong length surfaces at the next entry's start, or for the last entry in the final
        // total. Entries 0+100 and 100+50 must end at 150.
        next_start = entry.start + entry.length;
    }
    if (next_start != samples.size()) {
        throw std::runtime_error("manifest entries do not end at the last sample");
    }
}

}  // namespace daxen
