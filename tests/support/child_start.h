#pragma once

#include <csignal>
#include <cstdio>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace tarvik::test {

// The start of a test's child process, run as `child <base folder> <port> <report file>`: it dies
// with its parent. False, with the usage printed, when the arguments are not those three.
inline bool start_child(int argc, char** argv) {
#ifdef __linux__
    // The test kills its child on every way out; this covers a test that crashes itself.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <base folder> <port> <report file>\n", argv[0]);
        return false;
    }
    return true;
}

} // namespace tarvik::test
