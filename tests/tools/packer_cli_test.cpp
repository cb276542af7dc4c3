// The daxen-ku-pack executable on good and bad input, generated into a scratch folder.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pack.hpp"

namespace daxen {
namespace {

namespace fs = std::filesystem;

// Feeds the packer recordings and lists made on the spot, then checks its exit code, its messages
// and the files it leaves. The fixture gives each test a scratch folder, write_audio() and
// write_file() fill it, pack() runs the program on it and read_file() fetches the results. Good
// input is judged by decoding the packed bytes with unpack() and comparing samples. Bad input
// starts from outputs that already exist and must leave them as they were.
std::string read_file(const fs::path& path) {
    // A file that cannot be opened reads as an empty string, so a missing output shows up as a
    // failed comparison.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is on file before the
    // packer is started. Earlier content is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

// Writes `samples` (full scale +-1.0) interleaved over `channels`. Integer formats are fed
// 32-bit integers, since libsndfile scales doubles by 32767 rather than 32768 on writing.
void write_audio(const fs::path& path, int rate, int channels, int format,
                 const std::vector<double>& samples) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // ASSERT needs a function returning void and leaves only this helper: the calling test carries
    // on with the failure recorded.
    ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    // libsndfile counts frames, one sample per channel: four samples over two channels are two
    // frames.
    const auto frames = static_cast<sf_count_t>(samples.size()) / channels;
    const int subtype = format & SF_FORMAT_SUBMASK;
    if (subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE) {
        sf_writef_double(file, samples.data(), frames);
    } else {
        std::vector<int> ints;
        // Scaling by 2^31 puts a 16-bit value in the upper half of the int: 1000/32768 becomes
        // 1000 * 65536. -1.0 just fits, +1.0 does not, so integer formats need samples below 1.0.
        for (const double x : samples) ints.push_back(static_cast<int>(x * 2147483648.0));
        sf_writef_int(file, ints.data(), frames);
    }
    sf_close(file);
}

std::vector<double> sixteen_bit(std::initializer_list<int> values) {
    std::vector<double> out;
    // Dividing by a power of two is exact in a double, so no rounding enters before the file is
    // written.
    for (const int v : values) out.push_back(v / 32768.0);
    return out;
}

constexpr int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

class PackerCli : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Test name and process id together keep tests running at the same time out of each
        // other's folders.
        dir_ = fs::temp_directory_path() /
               ("daxen-pack-test-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // A failed test leaves its folder in place, with the inputs and the last stderr.txt.
        if (!HasFailure()) fs::remove_all(dir_);
    }

    struct Result {
        int exit_code;
        std::string errors;
    };

    // Runs the packer on `list` with outputs out.bin and out.txt in the scratch folder.
    Result pack(const fs::path& list) {
        const fs::path errors = dir_ / "stderr.txt";
        // The single quotes let paths contain spaces. Only stderr is kept, since the messages are
        // expected there.
        const std::string command = std::string("'") + DAXEN_PACKER_PATH + "' --list '" +
                                    list.string() + "' --packed '" + (dir_ / "out.bin").string() +
                                    "' --manifest '" + (dir_ / "out.txt").string() +
                                    "' >/dev/null 2>'" + errors.string() + "'";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(errors)};
    }

    fs::path dir_;
};

TEST_F(PackerCli, PacksListInOrderAndWritesExactManifest) {
    fs::create_directories(dir_ / "sub");
    write_audio(dir_ / "a.wav", 32000, 1, wav16, sixteen_bit({0, 1000, -32768}));
    write_audio(dir_ / "sub" / "b c.flac", 32000, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
                sixteen_bit({32767, -5}));
    // Stored with more resolution, but every sample is still a 16-bit value.
    write_audio(dir_ / "c.wav", 32000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_24, sixteen_bit({7, 8}));
    write_audio(dir_ / "d.wav", 32000, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, sixteen_bit({-1, 2}));
    // The list mixes what the parser must take: a comment, a blank line, a CRLF ending, an
    // indented comment, tabs and double spaces as separators, a path with a space, an absolute
    // path and a last line without a newline.
    write_file(dir_ / "list.txt",
               "# name pitch path\n"
               "\n"
               "kick 0 a.wav\r\n"
               "  # indented comment\n"
               "piano\t36.05263379186209  sub/b c.flac\n"
               "vln 60.50 " +
                   (dir_ / "c.wav").string() +
                   "\n"
                   "ooh 64 d.wav");

    const Result result = pack(dir_ / "list.txt");
    ASSERT_EQ(result.exit_code, 0) << result.errors;
    // Each manifest line is name, pitch, first sample and sample count. The starts are running
    // sums of the counts: 0, 0+3=3, 3+2=5, 5+2=7. Pitches keep their spelling, so 60.50 does not
    // become 60.5.
    EXPECT_EQ(read_file(dir_ / "out.txt"),
              "kick 0 0 3\npiano 36.05263379186209 3 2\nvln 60.50 5 2\nooh 64 7 2");
    const std::string packed = read_file(dir_ / "out.bin");
    const std::vector<float> decoded =
        unpack({reinterpret_cast<const std::uint8_t*>(packed.data()), packed.size()});
    const std::vector<int> expected = {0, 1000, -32768, 32767, -5, 7, 8, -1, 2};
    ASSERT_EQ(decoded.size(), expected.size());
    // Exact equality is right here: every 16-bit value over 32768 fits a float without rounding.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(decoded[i], static_cast<float>(expected[i]) / 32768.0f) << i;
    }
    for (const auto& entry : fs::directory_iterator(dir_)) {
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

TEST_F(PackerCli, BadInputIsNamedAndLeavesOutputsAlone) {
    write_audio(dir_ / "good.wav", 32000, 1, wav16, sixteen_bit({1, 2, 3}));
    write_audio(dir_ / "rate.wav", 44100, 1, wav16, sixteen_bit({1, 2, 3}));
    write_audio(dir_ / "stereo.wav", 32000, 2, wav16, sixteen_bit({1, 2, 3, 4}));
    // 0.1234567 * 32768 is about 4045.43, between two 16-bit steps, so it cannot be stored without
    // loss.
    write_audio(dir_ / "fine.wav", 32000, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {0.0, 0.1234567});
    write_audio(dir_ / "loud.wav", 32000, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {0.0, 1.0});
    write_file(dir_ / "noise.wav", "not audio at all");

    // The first list fails only at its second entry, after a good one, so it also covers an error
    // met partway. Errors in the list itself are located as file:line, counted from 1.
    const struct {
        const char* list;
        const char* file;     // the file the message must name
        const char* problem;  // and what it must say about it
    } cases[] = {
        {"kick 0 good.wav\nsnare 0 missing.wav", "missing.wav", "no such file"},
        {"kick 0 rate.wav", "rate.wav", "sample rate 44100"},
        {"kick 0 stereo.wav", "stereo.wav", "2 channels"},
        {"kick 0 fine.wav", "fine.wav", "not a 16-bit value"},
        {"kick 0 loud.wav", "loud.wav", "not a 16-bit value"},  // +1.0 is past 32767
        {"kick 0 noise.wav", "noise.wav", "cannot read as audio"},
        {"# nothing here\n\n   \n", "list.txt", "lists no recordings"},
        {"kick zero good.wav", "list.txt:1", "pitch \"zero\" is not a number"},
        {"kick 0 good.wav\nsnare 0", "list.txt:2", "expected \"name pitch path\""},
    };
    for (const auto& c : cases) {
        // The outputs are written afresh for every case, so one case that damages them cannot
        // affect the next.
        write_file(dir_ / "out.bin", "old packed");
        write_file(dir_ / "out.txt", "old manifest");
        write_file(dir_ / "list.txt", c.list);
        const Result result = pack(dir_ / "list.txt");
        EXPECT_EQ(result.exit_code, 1) << c.list;
        EXPECT_NE(result.errors.find(c.file), std::string::npos) << result.errors;
        EXPECT_NE(result.errors.find(c.problem), std::string::npos) << result.errors;
        EXPECT_EQ(read_file(dir_ / "out.bin"), "old packed") << c.list;
        EXPECT_EQ(read_file(dir_ / "out.txt"), "old manifest") << c.list;
    }

    // Here the list itself is absent, unlike the first case, where a recording named in it is.
    const Result missing_list = pack(dir_ / "absent.txt");
    EXPECT_EQ(missing_list.exit_code, 1);
    EXPECT_NE(missing_list.errors.find("absent.txt: no such file"), std::string::npos)
        << missing_list.errors;
}

}  // namespace
}  // namespace daxen
