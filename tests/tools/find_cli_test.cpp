// `daxen-ku find` as a program: its titles are the ones `daxen-ku render` prints, bad
// spellings (and bad midi arguments) are refused with one line, and the three output formats.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Drives the program through a shell and judges it by exit code and captured text. Each test
// composes an argument string, run() executes it and returns both results, and lines_of() and
// json_title() cut the text into the pieces that are compared. One test sets the output of two
// subcommands side by side for the same beat; the others pin the refusals and the layout of each
// format. The tests share no state, so they can run in any order.
struct RunResult {
    int exit_code;
    std::string output;
};

// Runs daxen-ku with `args`; stderr joins stdout only when `with_errors`.
RunResult run(const std::string& args, bool with_errors = true) {
    // `args` is shell text, not a list of words: a value with a space in it has to bring its own
    // quotes, as --key "G minor" does below.
    const std::string command =
        std::string(DAXEN_KU_PATH) + " " + args + (with_errors ? " 2>&1" : " 2>/dev/null");
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    // A line longer than the buffer arrives in several pieces, which the appending joins again.
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    // pclose gives a wait status, not an exit code. A program ended by a signal is reported as -1,
    // which matches neither of the codes expected here, 0 and 2.
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A closing newline adds no empty line, so "a\nb\n" gives two lines and empty output gives
    // none.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The "title" member of a JSON line written by find.
std::string json_title(const std::string& line) {
    const std::string key = "\"title\":\"";
    const std::size_t at = line.find(key);
    if (at == std::string::npos) return {};
    // The title is taken to end at the last quote of the line, so it must stay the last string
    // member of the object. Escapes inside it are not decoded.
    return line.substr(at + key.size(), line.rfind('"') - at - key.size());
}

TEST(FindCli, TitlesEqualTheRenderersForASampleOfBeats) {
    const fs::path dir = fs::temp_directory_path() / ("daxen-find-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    struct Case {
        const char* sound;
        int beat;
        const char* tempo;  // "" : the style chooses
    };
    // Beats 1 and 9999 are the two ends of the accepted range; the rows with a tempo cover whole
    // and fractional values.
    const Case cases[] = {{"soul", 1, ""},        {"orchestra", 9999, ""}, {"cold", 77, ""},
                          {"industrial", 12, ""}, {"gospel", 3, "120"},    {"soul", 2, "97.3"},
                          {"maximal", 5, "200"}};
    for (const Case& c : cases) {
        const std::string tempo = *c.tempo ? std::string(c.tempo) : "";
        SCOPED_TRACE(std::string(c.sound) + " " + std::to_string(c.beat) + " " + tempo);
        const std::string beat = "--sound " + std::string(c.sound) + " --rate 8000 ";
        // Errors are kept out of the output because the whole of it is compared with the title
        // below.
        const RunResult rendered = run("render " + beat + "--beat " + std::to_string(c.beat) +
                                           (tempo.empty() ? "" : " --tempo " + tempo) + " --out " +
                                           (dir / "b.wav").string(),
                                       false);
        ASSERT_EQ(rendered.exit_code, 0);
        // The tempo goes in as --host-tempo here and as --tempo for render. A single number for
        // --beats is a range of one beat, hence exactly one JSON line.
        const RunResult found =
            run("find " + beat + "--beats " + std::to_string(c.beat) + " --format json" +
                (tempo.empty() ? "" : " --host-tempo " + tempo));
        ASSERT_EQ(found.exit_code, 0) << found.output;
        ASSERT_EQ(lines_of(found.output).size(), 1u) << found.output;
        EXPECT_EQ(json_title(found.output) + "\n", rendered.output);
    }
    fs::remove_all(dir);
}

TEST(FindCli, BadSpellingsExitWithCodeTwoAndOneLine) {
    struct Case {
        const char* args;
        const char* message;
    };
    // Each message is a fragment that must occur in the refusal: the option at fault, the accepted
    // forms or the rejected word.
    const Case cases[] = {
        {"find --key \"F major\"", "m, min or minor"},
        {"find --key H", "Fm, F minor, F#m, Gb minor"},
        {"find --chord Am9", "m7, maj7 or 7"},
        {"find --tempo 95-85", "--tempo"},
        {"find --tempo fast", "A-B, A- or -B"},
        {"find --beats 0-5", "--beats"},
        {"find --sound polka", "Soul School"},
        {"find --format xml", "--format"},
        {"find --limit 0", "--limit"},
        {"find --host-tempo 0", "--host-tempo"},
        {"find --loud", "--loud"},
        {"polka", "polka"},
        {"midi --beat 1", "--out"},
        {"midi --beat 10000 --out x.mid", "--beat"},
        {"midi --out /nonexistent/x.mid", "cannot write '/nonexistent/x.mid'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const RunResult result = run(c.args);
        EXPECT_EQ(result.exit_code, 2);
        // Both streams are captured, so a usage text printed after the message would fail this.
        EXPECT_EQ(lines_of(result.output).size(), 1u) << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
    }
}

TEST(FindCli, FormatsForPeopleAndScripts) {
    const std::string query =
        "find --sound cold,gospel --key Gbm --key \"G minor\" --tempo 85-100 "
        "--chord D#maj7 --beats 1-3000 --limit 5 ";
    // The limit of 5 gives six lines with the header; JSON below has no header and gives five.
    const auto tsv = lines_of(run(query + "--format tsv").output);
    ASSERT_EQ(tsv.size(), 6u);
    EXPECT_EQ(tsv[0], "sound\tbeat\ttempo\tkey\tchords\tbars\tseconds");
    for (std::size_t i = 1; i < tsv.size(); ++i) {
        SCOPED_TRACE(tsv[i]);
        EXPECT_EQ(std::count(tsv[i].begin(), tsv[i].end(), '\t'), 6);
        // The tabs on both sides make this a match of the whole field. Chords asked for as D#maj7
        // are listed as Ebmaj7.
        EXPECT_NE(tsv[i].find("\tG minor\t"), std::string::npos);
        EXPECT_NE(tsv[i].find("Ebmaj7"), std::string::npos);
    }

    const auto json = lines_of(run(query + "--format json").output);
    ASSERT_EQ(json.size(), 5u);
    // rfind from position 0 is a prefix test, so this also fixes the order of the members.
    EXPECT_EQ(json[0].rfind("{\"sound\":\"cold\",\"name\":\"Cold 808\",\"beat\":", 0), 0u)
        << json[0];

    // Aligned text: a header, then every column starts at the same place on every line.
    const auto text = lines_of(run(query).output);
    ASSERT_EQ(text.size(), 6u);
    EXPECT_EQ(text[0].rfind("SOUND", 0), 0u);
    // The header's offset is applied to every row, so one row shifted by a single character fails.
    const std::size_t key_column = text[0].find("KEY");
    for (std::size_t i = 1; i < text.size(); ++i) {
        const std::string& line = text[i];
        EXPECT_EQ(line.compare(key_column, 8, "G minor "), 0) << line;
    }
}

}  // namespace
