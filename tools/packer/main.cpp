// daxen-ku-pack: packs a list of recordings into the bank's packed stream and manifest.
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "pack_bank.hpp"
#include "pack_list.hpp"

namespace {

namespace fs = std::filesystem;

// Drives packing from the command line: the options name a list, its recordings are packed in
// memory, and the result goes to temporary files beside the two outputs. Those files are read back
// and verified against the samples in memory before being renamed into place, so a failed check
// leaves existing outputs as they were. Errors travel as exceptions to main, which turns them into
// exit status 2 for bad usage and 1 for other failures.
constexpr const char* usage =
    "usage: daxen-ku-pack --list LIST --packed OUT.bin --manifest OUT.txt\n"
    "\n"
    "LIST holds one recording per line: \"name pitch path\". The path is relative to the\n"
    "list's folder unless absolute; blank lines and lines starting with # are ignored.\n"
    "Recordings must be mono, 32000 Hz, with 16-bit integer samples (WAV, FLAC, ...).\n"
    "They are concatenated in list order; the output is checked by decoding it before\n"
    "either output file is replaced.\n";

// A separate type lets main print the usage text for command-line mistakes but not for failures
// during the work.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Options {
    fs::path list;
    fs::path packed;
    fs::path manifest;
};

Options parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << usage;
            std::exit(0);
        }
        // Selects the field that the next argument will fill. A repeated option overwrites the
        // earlier value, and the value is taken as it stands even if it begins with dashes.
        fs::path* target = arg == "--list"       ? &options.list
                           : arg == "--packed"   ? &options.packed
                           : arg == "--manifest" ? &options.manifest
                                                 : nullptr;
        if (target == nullptr) throw UsageError("unknown argument \"" + arg + "\"");
        if (i + 1 >= argc) throw UsageError(arg + " needs a value");
        *target = argv[++i];
    }
    // An option given an empty string counts as missing too.
    if (options.list.empty() || options.packed.empty() || options.manifest.empty()) {
        throw UsageError("--list, --packed and --manifest are all required");
    }
    return options;
}

std::string read_text(const fs::path& path) {
    std::error_code ec;
    // The overload with an error code returns false instead of throwing, so directories and paths
    // that cannot be examined end in this same message.
    if (!fs::is_regular_file(path, ec)) throw std::runtime_error(path.string() + ": no such file");
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error(path.string() + ": cannot be read");
    return text;
}

void write_bytes(const fs::path& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes the buffered bytes, so a full disk may show up only here; the stream state
    // must be tested after it, not before.
    out.close();
    if (!out) throw std::runtime_error(path.string() + ": cannot be written");
}

// A temporary name beside `path`, so that the final rename stays on one file system.
fs::path temporary_beside(const fs::path& path) {
    // The process id keeps concurrent runs from sharing a temporary file. OUT.bin in process 123
    // becomes OUT.bin.tmp.123.
    fs::path temp = path;
    temp += ".tmp." + std::to_string(::getpid());
    return temp;
}

void run(const Options& options) {
    const std::string list_text = read_text(options.list);
    // For a list named without a folder, parent_path is empty, so relative recordings resolve
    // against the working directory.
    const std::vector<daxen::ListedRecording> recordings =
        daxen::parse_pack_list(list_text, options.list.string(), options.list.parent_path());
    if (recordings.empty()) {
        throw std::runtime_error(options.list.string() + ": lists no recordings");
    }
    const daxen::PackedBank bank = daxen::pack_recordings(recordings);

    const fs::path packed_temp = temporary_beside(options.packed);
    const fs::path manifest_temp = temporary_beside(options.manifest);
    try {
        write_bytes(packed_temp, bank.packed.data(), bank.packed.size());
        write_bytes(manifest_temp, bank.manifest.data(), bank.manifest.size());
        // Check what actually reached the disk, not only what is in memory.
        const std::string packed_back = read_text(packed_temp);
        const std::string manifest_back = read_text(manifest_temp);
        // The byte view points into packed_back, which must outlive the verification call.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(packed_back.data());
        daxen::verify_packed_bank({bytes, packed_back.size()}, manifest_back, bank.samples,
                                  recordings);
        // Both renames wait until the pair has been verified together, because the manifest's
        // offsets are meaningful only for this stream.
        fs::rename(packed_temp, options.packed);
        fs::rename(manifest_temp, options.manifest);
    } catch (...) {
        // Cleanup uses the non-throwing remove, so a file that is already gone or was not created
        // cannot replace the original error, which is then rethrown.
        std::error_code ignored;
        fs::remove(packed_temp, ignored);
        fs::remove(manifest_temp, ignored);
        throw;
    }
    std::cout << "packed " << recordings.size() << " recordings, " << bank.samples.size()
              << " samples, into " << bank.packed.size() << " bytes (" << options.packed.string()
              << ", " << options.manifest.string() << ")\n";
}

}  // namespace

int main(int argc, char** argv) {
    try {
        run(parse_options(argc, argv));
        return 0;
    } catch (const UsageError& e) {
        std::cerr << "daxen-ku-pack: " << e.what() << "\n" << usage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "daxen-ku-pack: " << e.what() << "\n";
        return 1;
    }
}
