// The bank built into the library holds the recordings of assets/, laid out as designed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "checks.hpp"
#include "pitch.hpp"
#include "shared_bank.hpp"

#ifdef DAXEN_RECORDINGS_LIST
#include <sndfile.h>
#endif

namespace daxen {
namespace {

// Checks the bank from shared_bank() against a fixed layout, then checks the sound of its
// recordings: level, clean start and end, and pitch. One test damages good recordings on purpose
// to show that recording_faults reports each kind of damage. When DAXEN_RECORDINGS_LIST is
// defined, the decoded samples are also compared with the audio files it lists. The tests share
// slice() to reach a recording's samples and describe() to name it in failure messages.
constexpr std::size_t kRecordings = 76;

// The instruments in bank order with the length of each of their recordings, in frames.
struct Instrument {
    std::string name;
    // One length for each recording, so the size of this vector is also the number of bank entries
    // the instrument takes up.
    std::vector<std::uint64_t> lengths;
};

std::vector<std::uint64_t> repeat(std::size_t count, std::uint64_t length) {
    return std::vector<std::uint64_t>(count, length);
}

// The order of the rows matters, because the layout test walks them in step with the bank's
// entries. The counts must add up to kRecordings, so a recording added to the bank needs a change
// in both places.
const std::vector<Instrument>& layout() {
    static const std::vector<Instrument> instruments = {
        {"piano", repeat(8, 83200)},
        {"organ", repeat(3, 70400)},
        {"vln", repeat(6, 83200)},
        {"cel", repeat(6, 83200)},
        {"vsp", repeat(6, 14400)},
        {"harp", repeat(6, 51200)},
        {"tpt", repeat(6, 51200)},
        {"tbn", repeat(5, 51200)},
        {"bass", repeat(4, 51200)},
        {"kick", repeat(2, 11200)},
        {"snare", repeat(2, 13440)},
        {"boom", repeat(1, 38400)},
        {"timp", repeat(3, 38400)},
        {"hat", repeat(1, 3840)},
        {"ohat", repeat(1, 16000)},
        {"crash", repeat(1, 70400)},
        {"tamb", repeat(1, 9600)},
        {"shk", repeat(1, 7040)},
        {"anvil", repeat(1, 25600)},
        {"brake", repeat(1, 19200)},
        {"chop", {32939, 48320, 29440, 43520, 30720, 51200, 46400, 37440, 38400}},
        {"ooh", {48000, 20800}},
    };
    return instruments;
}

// An entry with one of these names must carry pitch 0. Any other name is taken as pitched, so a
// new drum has to be added here or the pitch test will try to measure it.
bool unpitched(const std::string& name) {
    static const std::vector<std::string> names = {"kick",  "snare", "boom", "hat",   "ohat",
                                                   "crash", "tamb",  "shk",  "anvil", "brake"};
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The span points into bank.samples without copying, so the bank must outlive it, and start +
// length must stay within the samples.
std::span<const float> slice(const Bank& bank, const SampleEntry& entry) {
    return std::span<const float>(bank.samples).subspan(entry.start, entry.length);
}

TEST(CommittedBank, HasEveryRecordingInBankOrderWithItsLength) {
    const Bank& bank = shared_bank();
    ASSERT_EQ(bank.entries.size(), kRecordings);

    std::size_t index = 0;
    // Where the next recording has to start, which allows neither gaps nor overlaps: the first
    // piano starts at 0, the second at 83200, and the first organ at 8 × 83200 = 665600.
    std::uint64_t next = 0;
    for (const Instrument& instrument : layout()) {
        for (std::size_t v = 0; v < instrument.lengths.size(); ++v, ++index) {
            // Stops the test before the access below if the layout lists more recordings than the
            // bank has.
            ASSERT_LT(index, bank.entries.size());
            const SampleEntry& entry = bank.entries[index];
            EXPECT_EQ(entry.name, instrument.name) << "entry " << index;
            EXPECT_EQ(entry.length, instrument.lengths[v]) << entry.name << " " << v;
            EXPECT_EQ(entry.start, next) << entry.name << " " << v;
            next = entry.start + entry.length;
        }
    }
    EXPECT_EQ(index, kRecordings);
    // The last recording must end exactly where the samples end, with nothing left over.
    EXPECT_EQ(next, bank.samples.size());
}

// Recordings of one instrument share a name, so the start frame tells them apart.
std::string describe(const SampleEntry& entry) {
    return entry.name + " at " + std::to_string(entry.start);
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += "\n  " + line;
    return out;
}

TEST(CommittedBank, EveryRecordingIsLoudAndFinished) {
    const Bank& bank = shared_bank();
    for (const SampleEntry& entry : bank.entries) {
        const auto audio = slice(bank, entry);
        float peak = 0.0f;
        for (const float s : audio) peak = std::max(peak, std::abs(s));
        EXPECT_GT(peak, 0.1f) << describe(entry);
        // The limit is the highest positive 16-bit value, so a recording that reaches full scale
        // in either direction fails.
        EXPECT_LT(peak, 32767.0f / 32768.0f) << describe(entry);
        const std::vector<std::string> faults = recording_faults(audio, bank.rate);
        EXPECT_TRUE(faults.empty()) << describe(entry) << joined(faults);
    }
}

// The checks catch each fault the bank must not have, made on clean recordings of the bank.
TEST(CommittedBank, FinishChecksCatchEachKindOfFault) {
    const Bank& bank = shared_bank();
    struct Fault {
        const char* what;  // the start of the fault line expected (clipping adds DC, too)
        // Returns a damaged copy and leaves the bank's samples alone. The lambdas below capture
        // nothing, which is what lets them convert to this plain function pointer.
        std::vector<float> (*doctor)(std::span<const float>);
    };
    const std::vector<Fault> faults = {
        {"clipped",
         [](std::span<const float> clean) {
             // The doubled signal is cut at the original peak, so its tops go flat without the
             // level rising: with a peak of 0.8, every sample beyond 0.4 in size ends up at 0.8 or
             // -0.8.
             float peak = 0.0f;
             for (const float s : clean) peak = std::max(peak, std::abs(s));
             std::vector<float> out;
             for (const float s : clean) out.push_back(std::clamp(2.0f * s, -peak, peak));
             return out;
         }},
        {"starts mid-waveform",
         [](std::span<const float> clean) {
             // Drops the quiet onset so that the copy begins on a sample of at least 0.1 in size.
             // The search relies on the recording having such a sample.
             std::size_t start = 0;
             while (std::abs(clean[start]) < 0.1f) ++start;
             return std::vector<float>(clean.begin() + static_cast<std::ptrdiff_t>(start),
                                       clean.end());
         }},
        {"DC at",
         [](std::span<const float> clean) {
             std::vector<float> out;
             for (const float s : clean) out.push_back(s + 0.0002f);  // -74 dBFS
             return out;
         }},
        {"cut off",
         [](std::span<const float> clean) {
             // Keeps the first half only, so a kick of 11200 frames stops after 5600, before its
             // natural end.
             return std::vector<float>(clean.begin(), clean.begin() + clean.size() / 2);
         }},
    };
    // A drum and the tone whose source carried the most DC.
    for (const auto& [name, variant] : {std::pair{"kick", 0}, std::pair{"tpt", 1}}) {
        // The result is dereferenced at once, so both pairs must exist in the bank.
        const SampleEntry& entry = *variant_entry(bank, name, variant);
        const auto clean = slice(bank, entry);
        // A fault already present here would make the search below succeed without the damage
        // having been noticed.
        ASSERT_TRUE(recording_faults(clean, bank.rate).empty()) << name;
        for (const Fault& fault : faults) {
            const std::vector<std::string> found = recording_faults(fault.doctor(clean), bank.rate);
            // One kind of damage may be reported as several faults, so it is enough that one line
            // starts with the expected text; rfind with position 0 matches only at the start.
            const bool named = std::any_of(found.begin(), found.end(), [&](const std::string& f) {
                return f.rfind(fault.what, 0) == 0;
            });
            EXPECT_TRUE(named) << name << ", " << fault.what << ":" << joined(found);
        }
    }
}

TEST(CommittedBank, PitchOfEachPitchedRecordingIsItsMeasuredPitch) {
    const Bank& bank = shared_bank();
    for (const SampleEntry& entry : bank.entries) {
        if (unpitched(entry.name)) {
            EXPECT_EQ(entry.pitch, 0.0f) << entry.name;
            continue;
        }
        if (entry.name == "chop") {  // sung figures around E4, not one held note
            EXPECT_EQ(entry.pitch, 64.0f);
            continue;
        }
        const auto audio = slice(bank, entry);
        // Both measurements are given the entry's stated pitch as well as the audio; timp has its
        // own, made for strikes.
        const auto pitch = entry.name == "timp"
                               ? measure_strike_pitch(audio, bank.rate, entry.pitch)
                               : measure_pitch(audio, bank.rate, entry.pitch);
        // Must stop the test here, since the next line reads the value.
        ASSERT_TRUE(pitch.has_value()) << describe(entry);
        // Pitches count in semitones, so an entry at 60 accepts 59.95 to 60.05.
        EXPECT_NEAR(*pitch, entry.pitch, 0.05) << describe(entry);  // 5 cents
    }
}

#ifdef DAXEN_RECORDINGS_LIST
// The recordings' list: "name pitch path" per line, paths relative to the list's folder.
struct Listed {
    std::string name;
    // Stays text until the comparison converts it with std::stof.
    std::string pitch;
    std::string path;
};

std::vector<Listed> read_list(const std::string& list_path) {
    std::ifstream in(list_path);
    std::vector<Listed> out;
    // Keeps the trailing slash: "a/b/list" gives "a/b/". Without a slash, npos + 1 wraps to 0 and
    // the folder is empty.
    const std::string folder = list_path.substr(0, list_path.find_last_of('/') + 1);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        Listed item;
        // Skips blank lines and lines whose first word starts with '#'.
        if (!(words >> item.name) || item.name.front() == '#') continue;
        words >> item.pitch >> std::ws;
        // Takes the rest of the line, so a path may contain spaces; the blanks before it were
        // skipped by std::ws.
        std::getline(words, item.path);
        item.path = folder + item.path;
        out.push_back(item);
    }
    return out;
}

// Gives an empty vector for a file that cannot be opened or is not mono, which the caller's length
// check then reports.
std::vector<float> read_audio(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr || info.channels != 1) {
        if (file != nullptr) sf_close(file);
        return {};
    }
    std::vector<short> pcm(static_cast<std::size_t>(info.frames));
    const sf_count_t got = sf_readf_short(file, pcm.data(), info.frames);
    sf_close(file);
    // Sized by the frames actually read, so a short read also shows up as a wrong length.
    std::vector<float> out(static_cast<std::size_t>(got));
    // Division by a power of two is exact for 16-bit values: 16384 becomes 0.5 and -32768 becomes
    // -1. This is what allows the comparison without a tolerance.
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(pcm[i]) / 32768.0f;
    return out;
}

TEST(CommittedBank, StreamDecodesToTheCommittedRecordings) {
    const Bank& bank = shared_bank();
    const std::vector<Listed> listed = read_list(DAXEN_RECORDINGS_LIST);
    // The loop indexes the entries by list position, so the counts must agree first; a list that
    // cannot be opened reads as empty and fails here.
    ASSERT_EQ(listed.size(), bank.entries.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const SampleEntry& entry = bank.entries[i];
        EXPECT_EQ(entry.name, listed[i].name);
        EXPECT_EQ(entry.pitch, std::stof(listed[i].pitch)) << entry.name;
        const std::vector<float> audio = read_audio(listed[i].path);
        // std::equal below takes its length from the file's audio alone, so unequal sizes must
        // stop the test before it.
        ASSERT_EQ(audio.size(), entry.length) << listed[i].path;
        const auto decoded = slice(bank, entry);
        EXPECT_TRUE(std::equal(audio.begin(), audio.end(), decoded.begin())) << listed[i].path;
    }
}
#endif

}  // namespace
}  // namespace daxen
