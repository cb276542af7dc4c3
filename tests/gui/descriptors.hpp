// How many file descriptors the test process holds, to find any a window left open.
#pragma once

#include <dirent.h>

namespace daxen::testing {

inline int open_descriptors() {
    int count = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++count;
        closedir(d);
    }
    return count;
}

}  // namespace daxen::testing
