// daxen-ku-audit: tables of the bank's recordings and of the onset ticks in rendered beats.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "audio_file.hpp"
#include "levels.hpp"
#include "pitch.hpp"
#include "ticks.hpp"

namespace {

using namespace daxen;

// Prints Markdown tables to standard output, with the first argument choosing the kind in main.
// The recordings table joins two text files by row position, so both must list the recordings in
// the same order, and measures each audio file for levels and, where a note is intended, pitch.
// The two tick modes measure stereo mixes, either as a whole or around given times. Errors thrown
// on the way end in main as a message and exit status 1.
constexpr const char* kUsage =
    "usage: daxen-ku-audit recordings ENTRIES LIST   one row per recording, in list order\n"
    "       daxen-ku-audit ticks WAV...              the worst onset tick of each mix\n"
    "       daxen-ku-audit ticks-at WAV SECONDS...   the largest rise within 10 ms of each time\n";

struct Entry {
    std::string pitch;  // as the entry table writes it: a note, 0 or =N
    std::string frames;
    std::string source;
};

// Splits a line into name, pitch, frames, fade and source, and drops the name and fade. "kick 0
// 4410 64 Own take" gives pitch "0", frames "4410" and source "Own take". A path that cannot be
// opened gives an empty list, not an exception.
std::vector<Entry> read_entries(const std::string& path) {
    std::ifstream in(path);
    std::vector<Entry> out;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string name, fade;
        Entry e;
        // Blank lines fail the first read and are skipped along with # lines, so neither shifts
        // the row numbers that recordings pairs on.
        if (!(words >> name) || name.front() == '#') continue;
        // std::ws eats the blanks before the source, which then runs to the end of the line and
        // may contain spaces.
        words >> e.pitch >> e.frames >> fade >> std::ws;
        std::getline(words, e.source);
        out.push_back(e);
    }
    return out;
}

struct Listed {
    std::string name;
    std::string path;
};

std::vector<Listed> read_list(const std::string& path) {
    std::ifstream in(path);
    // File names are relative to the list: "a/b/list.txt" gives "a/b/". Without a slash, npos + 1
    // wraps to 0 and the folder is empty, meaning the working directory.
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);
    std::vector<Listed> out;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string name, pitch, file;
        if (!(words >> name) || name.front() == '#') continue;
        // The pitch is read only to step over it. The file name is a single word, so it cannot
        // contain spaces.
        words >> pitch >> file;
        out.push_back({name, folder + file});
    }
    return out;
}

int recordings(const std::string& entries_path, const std::string& list_path) {
    const std::vector<Entry> entries = read_entries(entries_path);
    const std::vector<Listed> listed = read_list(list_path);
    // Rows are matched by index alone, so unequal counts stop the run before any table is printed.
    if (entries.size() != listed.size()) {
        std::fprintf(stderr, "daxen-ku-audit: %zu entries but %zu recordings\n", entries.size(),
                     listed.size());
        return 1;
    }
    std::printf(
        "| recording | source | frames | peak dBFS | RMS dBFS | first sample dBFS | "
        "last 10 ms dBFS | DC dBFS | flat run | intended | measured | cents |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    int variant = 0;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        // Numbers neighbouring rows of the same name: kick, kick, snare become kick-1, kick-2,
        // snare-1. A name that returns after another one starts again at 1.
        variant = i > 0 && listed[i].name == listed[i - 1].name ? variant + 1 : 1;
        const AudioFile file = read_audio_file(listed[i].path);
        const std::vector<float> audio = first_channel(file);
        const RecordingLevels levels = measure_levels(audio, file.rate);
        std::string measured = "-", cents = "-";
        const std::string& intended = entries[i].pitch;
        // Entries of 0 or =N are not measured and keep the dashes, as do those where no pitch is
        // found. Other text must start with a number, or std::stod throws and the run ends.
        if (intended != "0" && intended.front() != '=') {
            const double note = std::stod(intended);
            const auto pitch = listed[i].name == "timp"
                                   ? measure_strike_pitch(audio, file.rate, note)
                                   : measure_pitch(audio, file.rate, note);
            if (pitch) {
                char text[64];
                std::snprintf(text, sizeof text, "%.3f", *pitch);
                measured = text;
                // One note is 100 cents: 60.05 measured against 60 prints +5.0.
                std::snprintf(text, sizeof text, "%+.1f", 100.0 * (*pitch - note));
                cents = text;
            }
        }
        std::printf(
            "| %s-%d | %s | %zu | %.2f | %.2f | %.1f | %.1f | %.1f | %zu | %s | %s | %s |\n",
            listed[i].name.c_str(), variant, entries[i].source.c_str(), audio.size(),
            amplitude_db(levels.peak), amplitude_db(levels.rms), amplitude_db(levels.first),
            amplitude_db(levels.closing), amplitude_db(std::abs(levels.dc)), levels.flat_run,
            intended.c_str(), measured.c_str(), cents.c_str());
    }
    return 0;
}

// A file that is not stereo ends the run with status 1, though the rows before it are already
// printed.
int ticks(int count, char** paths) {
    std::printf("| mix | worst tick dB | at s | ticks over 10 dB |\n|---|---|---|---|\n");
    for (int i = 0; i < count; ++i) {
        const AudioFile file = read_audio_file(paths[i]);
        if (file.channels != 2) {
            std::fprintf(stderr, "daxen-ku-audit: %s is not stereo\n", paths[i]);
            return 1;
        }
        const TickReport report = measure_ticks(file.samples, file.rate);
        std::printf("| %s | %.2f | %.3f | %zu |\n", paths[i], report.worst_db, report.worst_seconds,
                    report.above_10db);
    }
    return 0;
}

int ticks_at(const char* path, int count, char** times) {
    const AudioFile file = read_audio_file(path);
    if (file.channels != 2) {
        std::fprintf(stderr, "daxen-ku-audit: %s is not stereo\n", path);
        return 1;
    }
    const std::vector<float> rises = tick_rises(file.samples, file.rate);
    // 10 ms as frames, for example 441 at 44100 Hz.
    const auto reach = static_cast<std::size_t>(0.010 * file.rate);
    for (int i = 0; i < count; ++i) {
        const double seconds = std::stod(times[i]);
        // Negative times become 0 before the cast, since converting a negative value to an
        // unsigned type is undefined.
        const auto at = static_cast<std::size_t>(std::max(0.0, seconds * file.rate));
        float worst = 0.0f;
        // The start is guarded against wrapping below zero and the end against running past rises.
        // A time beyond the recording leaves the window empty and prints 0.00.
        for (std::size_t f = at > reach ? at - reach : 0; f < std::min(rises.size(), at + reach);
             ++f)
            worst = std::max(worst, rises[f]);
        std::printf("| %s | %s | %.2f |\n", path, times[i], static_cast<double>(worst));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "recordings" && argc == 4) return recordings(argv[2], argv[3]);
        if (mode == "ticks" && argc > 2) return ticks(argc - 2, argv + 2);
        if (mode == "ticks-at" && argc > 3) return ticks_at(argv[2], argc - 3, argv + 3);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "daxen-ku-audit: %s\n", e.what());
        return 1;
    }
    // Reached for an unknown mode and also for a known one with the wrong number of arguments;
    // status 2 sets this apart from a failed run.
    std::fputs(kUsage, stderr);
    return 2;
}
