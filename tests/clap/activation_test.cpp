// Activation through the bundle: the sample rates it accepts and the log line of a refusal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "clap_host.hpp"

namespace daxen::testing {
namespace {

// Activates one instance at a series of rates and checks after each that the log has gained a line
// exactly when the rate was refused. The log path goes into DAXEN_KU_LOG before the bundle is
// loaded. count_lines_with reopens the file on each call, so a refusal must have reached the disk
// while the plug-in is still loaded.
std::size_t count_lines_with(const std::string& path, const std::string& text) {
    std::ifstream in(path);
    std::size_t count = 0;
    for (std::string line; std::getline(in, line);) count += line.find(text) != std::string::npos;
    return count;
}

TEST(ClapActivation, RatesOutside8000To768000HzAreRefusedWithOneLogLineEach) {
    const std::string log =
        ::testing::TempDir() + "activation-" + std::to_string(getpid()) + ".log";
    // Lines left by an earlier process with the same id would upset the counts.
    std::remove(log.c_str());
    ::setenv("DAXEN_KU_LOG", log.c_str(), 1);
    {
        LoadedBundle bundle;
        Instance instance(bundle);
        const struct {
            double rate;
            bool accepted;
        } cases[] = {
            {8000.0, true},    {768000.0, true}, {44100.0, true},    {7999.0, false},
            {768001.0, false}, {1.0, false},     {1000000.0, false}, {0.0, false},
            {-48000.0, false}, {NAN, false},     {INFINITY, false},
        };
        std::size_t refused = 0;
        for (const auto& c : cases) {
            EXPECT_EQ(instance.activate(c.rate, 256), c.accepted) << c.rate;
            // Also called after a refusal, where Instance::deactivate finds nothing to undo.
            instance.deactivate();
            refused += !c.accepted;
            EXPECT_EQ(count_lines_with(log, "activation refused"), refused) << c.rate;
        }
        // A refused activation leaves the instance inactive: processing is an error.
        ASSERT_FALSE(instance.activate(4000.0, 256));
        Outputs outputs(64);
        EXPECT_EQ(instance.process(outputs, 64), abi::kProcessError);
    }
    ::unsetenv("DAXEN_KU_LOG");
    std::remove(log.c_str());
}

}  // namespace
}  // namespace daxen::testing
