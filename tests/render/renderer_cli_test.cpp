// The offline renderer's command line: bad input is refused without leaving files behind, and a
// rendered mix is the sum of its stems.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct RunResult {
    int exit_code;
    std::string output;  // stdout and stderr together
};

RunResult run_renderer(const std::string& args) {
    const std::string command = std::string(DAXEN_RENDERER_PATH) + " " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

class RendererCli : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("daxen-render-cli-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::vector<std::string> files_in_dir() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    fs::path dir_;
};

TEST_F(RendererCli, BadInputExitsWithCodeTwoAndLeavesNoFile) {
    const std::string out = (dir_ / "beat.wav").string();
    struct Case {
        std::string args;
        std::string message;  // part of the expected complaint
    };
    const std::vector<Case> cases = {
        {"--sound polka --beat 1 --out " + out, "Soul School"},  // lists the seven
        {"--sound 7 --beat 1 --out " + out, "unknown sound"},
        {"--sound soul --beat 0 --out " + out, "beat"},
        {"--sound soul --beat 10000 --out " + out, "beat"},
        {"--sound soul --beat two --out " + out, "beat"},
        {"--sound soul --beat 1 --tempo -90 --out " + out, "tempo"},
        {"--sound soul --beat 1 --tempo 0 --out " + out, "tempo"},
        {"--sound soul --beat 1 --tempo fast --out " + out, "tempo"},
        {"--sound soul --beat 1 --rate 7999 --out " + out, "rate"},
        {"--sound soul --beat 1 --rate 384001 --out " + out, "rate"},
        {"--sound soul --beat 1 --rate -48000 --out " + out, "rate"},
        {"--sound soul --beat 1 --format 16 --out " + out, "format"},
        {"--sound soul --beat 1 --threads 0 --out " + out, "threads"},
        {"--sound soul --beat 1 --threads 65 --out " + out, "threads"},
        {"--sound soul --beat 1 --threads all --out " + out, "threads"},
        {"--sound soul --beat 1", "--out"},
        {"--sound soul --beat 1 --loud --out " + out, "--loud"},
        {"--sound soul --beat 1 --out " + (dir_ / "missing" / "beat.wav").string(), "cannot write"},
        {"--sound soul --beat 1 --out " + dir_.string(), "cannot write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const RunResult run = run_renderer(c.args);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_TRUE(files_in_dir().empty());
    }
    const RunResult unknown = run_renderer("--sound polka --out " + out);
    for (const char* id :
         {"soul", "orchestra", "stadium", "cold", "maximal", "industrial", "gospel"}) {
        EXPECT_NE(unknown.output.find(id), std::string::npos) << id;
    }
}

struct Wav {
    SF_INFO info{};
    std::vector<float> values;
};

Wav read_wav(const fs::path& path) {
    Wav wav;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &wav.info);
    if (f == nullptr) return wav;
    wav.values.resize(static_cast<std::size_t>(wav.info.frames * wav.info.channels));
    sf_readf_float(f, wav.values.data(), wav.info.frames);
    sf_close(f);
    return wav;
}

TEST_F(RendererCli, MixIsTheSumOfThePeakNormalisedStems) {
    const fs::path out = dir_ / "gospel-3.wav";
    const RunResult run =
        run_renderer("--sound Gospel --beat 3 --tempo 120 --rate 8000 --threads 3 --stems --out " +
                     out.string());
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("Gospel, beat 3: 120 BPM"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("24 bars, 48 s"), std::string::npos) << run.output;

    const Wav mix = read_wav(out);
    ASSERT_EQ(mix.info.channels, 2);
    EXPECT_EQ(mix.info.samplerate, 8000);
    EXPECT_EQ(mix.info.frames, 8000 * 48);
    std::vector<Wav> stems;
    for (const char* name : {"drums", "bass", "music", "voice"}) {
        stems.push_back(read_wav(dir_ / (std::string("gospel-3-") + name + ".wav")));
        ASSERT_EQ(stems.back().values.size(), mix.values.size()) << name;
    }
    float peak = 0.0f;
    for (std::size_t i = 0; i < mix.values.size(); ++i) {
        const float sum =
            (((0.0f + stems[0].values[i]) + stems[1].values[i]) + stems[2].values[i]) +
            stems[3].values[i];
        ASSERT_EQ(mix.values[i], sum) << i;
        peak = std::max(peak, std::fabs(sum));
    }
    // The synth voices sound whatever the bank holds, so the mix is never silent.
    EXPECT_NEAR(peak, 0.7f, 1e-6f);
    EXPECT_EQ(files_in_dir().size(), 5u);

    // The same beat again, on one thread, gives the same bytes.
    const fs::path again = dir_ / "again.wav";
    ASSERT_EQ(run_renderer("--sound 6 --beat 3 --tempo 120 --rate 8000 --threads 1 --out " +
                           again.string())
                  .exit_code,
              0);
    auto bytes = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    };
    EXPECT_EQ(bytes(out), bytes(again));
}

}  // namespace
