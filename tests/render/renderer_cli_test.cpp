// The offline renderer's command line: bad input is refused without leaving files behind, a
// rendered mix is the sum of its stems, outputs go through links and into pipes, interrupted
// renders leave nothing behind, and batches name their files after sound and beat.
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What one run left behind. An exit_code of -1 stands for a process that did not end by exiting,
// so it matches neither the 0 nor the 2 that the tests expect.
struct RunResult {
    int exit_code;
    std::string output;  // stdout and stderr together
};

// Runs the renderer through a shell and blocks until it ends. The shell splits args at spaces and
// interprets quotes and other special characters, so paths placed in args must be free of them.
RunResult run_renderer(const std::string& args) {
    // popen captures standard output only; the redirection adds standard error, so a test can look
    // for a message without caring which stream carried it.
    const std::string command = std::string(DAXEN_KU_PATH) + " render " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    // pclose returns a wait status rather than the exit code, so it has to be decoded: on Linux an
    // exit code of 2 arrives here as 512.
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Gives each test its own folder, named after the process id and the test, so tests run in
// parallel processes do not see each other's files. Several tests compare the folder's whole
// content, which works only because nothing else writes there.
class RendererCli : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("daxen-render-cli-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    // GoogleTest calls this after a failed ASSERT too, so an aborted test also has its folder
    // removed.
    void TearDown() override { fs::remove_all(dir_); }

    // Lists direct entries only, and a subfolder counts as one. The order is unspecified, so a
    // caller that compares names has to sort them first.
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
    // Each message is only a fragment, usually the option's name, so the wording around it can
    // change freely. The last two cases have valid options but an output that cannot be written,
    // which must give code 2 as well.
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
        // All cases share one folder, so checking after each run ties a leftover file to the
        // arguments that first produced it.
        EXPECT_TRUE(files_in_dir().empty());
    }
    // The beat is left out here, and the complaint must still be the one that lists the sounds,
    // with all seven ids in lower case.
    const RunResult unknown = run_renderer("--sound polka --out " + out);
    for (const char* id :
         {"soul", "orchestra", "stadium", "cold", "maximal", "industrial", "gospel"}) {
        EXPECT_NE(unknown.output.find(id), std::string::npos) << id;
    }
}

struct Wav {
    // libsndfile expects the format field to be zero when it opens a file for reading, which the
    // empty braces ensure.
    SF_INFO info{};
    std::vector<float> values;
};

// A file that cannot be opened gives zero channels and no values instead of an error, so callers
// check the channels or the size before they use the values.
Wav read_wav(const fs::path& path) {
    Wav wav;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &wav.info);
    if (f == nullptr) return wav;
    // The buffer is sized in values while sf_readf_float counts frames: 384000 stereo frames need
    // 768000 values.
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
    // The length follows from the tempo: 24 bars of four beats are 96 beats, and at 120 BPM each
    // lasts half a second, giving 48 s, or 384000 frames at rate 8000.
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
        // Float addition rounds at each step, so the order matters for the exact comparison below.
        // Adding the stems in another order could differ in the last bit.
        const float sum =
            (((0.0f + stems[0].values[i]) + stems[1].values[i]) + stems[2].values[i]) +
            stems[3].values[i];
        // ASSERT stops at the first mismatch; EXPECT could report hundreds of thousands of them.
        ASSERT_EQ(mix.values[i], sum) << i;
        peak = std::max(peak, std::fabs(sum));
    }
    // The synth voices sound whatever the bank holds, so the mix is never silent.
    EXPECT_NEAR(peak, 0.7f, 1e-6f);
    // The mix and its four stems, with no temporary file left over.
    EXPECT_EQ(files_in_dir().size(), 5u);

    // The same beat again, on one thread, gives the same bytes.
    const fs::path again = dir_ / "again.wav";
    // Sound 6 is Gospel counted from zero. Equal bytes show that neither the number of threads nor
    // the absence of --stems changes the mix.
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

TEST_F(RendererCli, HelpDocumentsEveryExitCode) {
    const RunResult help = run_renderer("--help");
    EXPECT_EQ(help.exit_code, 0);
    for (const char* text : {"0 done", "1 a build failed", "2 bad input", "SIGINT or SIGTERM"}) {
        EXPECT_NE(help.output.find(text), std::string::npos) << text;
    }
}

// A link keeps pointing at the file it named, which receives the beat; a pipe stays a pipe
// and its reader gets the whole file; no temporary file is left beside either.
TEST_F(RendererCli, WritesThroughLinksAndIntoPipes) {
    const std::string beat = "--sound cold --beat 5 --tempo 180 --rate 8000 --out ";
    const fs::path reference = dir_ / "reference.wav";
    // A plain file sets the expected bytes, and each route below must deliver exactly the same
    // ones.
    ASSERT_EQ(run_renderer(beat + reference.string()).exit_code, 0);
    auto bytes = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    };
    const std::string expected = bytes(reference);

    fs::create_directory(dir_ / "elsewhere");
    std::ofstream(dir_ / "elsewhere" / "old.wav") << "old";
    // A relative link target is resolved from the link's own folder, not from the working
    // directory of the renderer.
    fs::create_symlink("elsewhere/old.wav", dir_ / "to-old.wav");
    fs::create_symlink("to-old.wav", dir_ / "to-link.wav");                   // a chain
    fs::create_symlink(dir_ / "elsewhere" / "new.wav", dir_ / "to-new.wav");  // dangling
    for (const auto& [link, target] : {std::pair{"to-link.wav", "elsewhere/old.wav"},
                                       std::pair{"to-new.wav", "elsewhere/new.wav"}}) {
        SCOPED_TRACE(link);
        ASSERT_EQ(run_renderer(beat + (dir_ / link).string()).exit_code, 0);
        // Renaming a finished file onto the link's name would replace the link with a regular
        // file, and this check would catch it.
        EXPECT_TRUE(fs::is_symlink(dir_ / link));
        EXPECT_EQ(bytes(dir_ / target), expected);
    }

    const fs::path pipe = dir_ / "pipe.wav";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink("pipe.wav", dir_ / "to-pipe.wav");
    std::string received;
    // Opening a pipe for writing waits until someone opens it for reading, so the reader needs its
    // own thread, started before the renderer. It reads until the writer closes the pipe, and the
    // join makes received complete before it is compared.
    std::thread reader([&] { received = bytes(pipe); });
    const RunResult run = run_renderer(beat + (dir_ / "to-pipe.wav").string());
    reader.join();
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
    EXPECT_EQ(received, expected);
    // The search is recursive because a temporary file could also lie beside a link's target, in
    // the elsewhere folder.
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
        EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();
    }
}

TEST_F(RendererCli, InterruptedRenderRemovesItsTemporaryFiles) {
    for (const int signal_number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal_number);
        const std::string out = (dir_ / "slow.wav").string();
        // The slow tempo, high rate and stems make the build long enough to be interrupted midway.
        std::vector<std::string> args = {DAXEN_KU_PATH, "render", "--beat", "2",
                                         "--tempo",     "60",     "--rate", "96000",
                                         "--stems",     "--out",  out};
        std::vector<char*> argv;
        // The pointers refer to the strings in args, which must stay unchanged until the spawn.
        // The list has to end with a null pointer.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        // Spawned directly instead of through a shell, so pid is the renderer itself: the signal
        // reaches it, and the wait status is its own.
        ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);

        // The temporary files exist from before the build starts until they are renamed.
        std::size_t partial = 0;
        // Waits at most about 10 s (2000 times 5 ms) for five files, one for the mix and one for
        // each of the four stems.
        for (int i = 0; i < 2000 && partial < 5; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            partial = files_in_dir().size();
        }
        ASSERT_EQ(partial, 5u);
        ::kill(pid, signal_number);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The process must die of the signal itself; cleaning up and then exiting with an ordinary
        // code would fail here.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
        // Looked at only after waitpid, when the renderer can no longer be removing files. The
        // second signal's round also needs an empty folder, since it counts to five again.
        EXPECT_TRUE(files_in_dir().empty());
    }
}

// A batch names its files SOUND-BEAT.wav and prints one title per beat; without a terminal
// there is no progress line.
TEST_F(RendererCli, BatchRendersARangeIntoAFolder) {
    const RunResult run = run_renderer(
        "--sound Stadium --beats 8-9 --tempo 180 --rate 8000 "
        "--out-dir " +
        dir_.string());
    ASSERT_EQ(run.exit_code, 0) << run.output;
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // output begins with the title.
    EXPECT_EQ(run.output.rfind("Stadium, beat 8: 180 BPM", 0), 0u) << run.output;
    EXPECT_NE(run.output.find("\nStadium, beat 9: 180 BPM"), std::string::npos) << run.output;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 2) << run.output;
    EXPECT_EQ(run.output.find('\r'), std::string::npos);
    std::vector<std::string> names = files_in_dir();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"stadium-8.wav", "stadium-9.wav"}));
    // The same 96 beats at 180 BPM last 32 s.
    EXPECT_EQ(read_wav(dir_ / "stadium-9.wav").info.frames, 8000 * 32);

    // DIR stands for the test's folder, whose path is known only at run time; the loop below fills
    // it in.
    for (const char* bad : {"--beats 9-8 --out-dir DIR", "--beats 1-50",
                            "--beats 1-2 --beat 1 "
                            "--out-dir DIR",
                            "--beats 1-2 --out-dir DIR/missing", "--out x.wav --out-dir DIR"}) {
        std::string args = bad;
        for (std::size_t at = args.find("DIR"); at != std::string::npos; at = args.find("DIR")) {
            args.replace(at, 3, dir_.string());
        }
        SCOPED_TRACE(args);
        const RunResult refused = run_renderer(args);
        EXPECT_EQ(refused.exit_code, 2) << refused.output;
        // A refusal is a single line, with no usage text or beat title around it.
        EXPECT_EQ(std::count(refused.output.begin(), refused.output.end(), '\n'), 1)
            << refused.output;
    }
}

// On a terminal (a pseudo-terminal from script(1)) the batch shows its progress line, and
// clears it before each title.
TEST_F(RendererCli, BatchShowsProgressOnATerminal) {
    // script runs the command on a pseudo-terminal: -q drops its own messages, -e passes on the
    // command's exit code for the pclose check, and /dev/null discards the recording it would
    // otherwise keep.
    const std::string command = std::string("script -qec '") + DAXEN_KU_PATH +
                                " render --sound soul --beats 3-4 --tempo 180 --rate 8000 "
                                "--out-dir " +
                                dir_.string() + "' /dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    ASSERT_EQ(::pclose(pipe), 0) << output;
    // The carriage return moves to the start of the line, and the escape sequence clears from the
    // cursor to the end, so a shorter progress text leaves no remains of a longer one.
    EXPECT_NE(output.find("\r0/2 beats, 0:00 elapsed\x1b[K"), std::string::npos) << output;
    EXPECT_NE(output.find("\r1/2 beats, 0:"), std::string::npos) << output;
    EXPECT_NE(output.find(" left\x1b[K"), std::string::npos) << output;
    // Here the clearing comes before the title, so the title replaces the progress line instead of
    // being written over its remains.
    EXPECT_NE(output.find("\r\x1b[KSoul School, beat 4: 180 BPM"), std::string::npos) << output;
}

}  // namespace
