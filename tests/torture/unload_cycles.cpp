// Loading and unloading a plug-in library over and over, and what it must not leave behind.
#include "unload_cycles.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "process_census.hpp"

namespace daxen::testing {

void keep_loaded_libraries_except(const std::string& plugin_part) {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* part) {
            const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            if (!name.empty() &&
                name.find(*static_cast<const std::string*>(part)) == std::string::npos) {
                dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            return 0;
        },
        const_cast<std::string*>(&plugin_part));
}

void expect_unloads_leave_nothing(const char* library, const std::string& log_name,
                                  const std::function<bool(bool build)>& cycle) {
    const std::string log =
        ::testing::TempDir() + log_name + "-" + std::to_string(getpid()) + ".log";
    ::setenv("DAXEN_KU_LOG", log.c_str(), 1);
    // The first cycles settle what the process itself keeps once (the C++ runtime's, the
    // dynamic loader's).
    ASSERT_TRUE(cycle(true));
    ASSERT_TRUE(cycle(false));
    const Census before = take_census();
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(cycle(i % 2 == 0)) << i;
        ASSERT_EQ(dlopen(library, RTLD_NOW | RTLD_NOLOAD), nullptr) << i;
    }
    const Census after = take_census();
    EXPECT_EQ(settle_threads(before.threads), before.threads);
    EXPECT_EQ(after.descriptors, before.descriptors);
    // The dynamic loader keeps some 100 bytes per load; a leak of 300 bytes per cycle shows.
    EXPECT_LE(after.heap_bytes, before.heap_bytes + 16384);
    ::unsetenv("DAXEN_KU_LOG");
    std::remove(log.c_str());
}

}  // namespace daxen::testing
