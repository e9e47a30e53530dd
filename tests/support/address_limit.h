// Address-space limits for tests of what happens when memory cannot be had:
// run the statement in a death test's child and limit that child only.
#pragma once

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace umbra_test {

// Limits this process to the address space it uses now plus `headroom`
// bytes; false when that cannot be done. Useless under the address
// sanitizer, which reserves more than any such limit leaves.
inline bool LimitAddressSpace(rlim_t headroom) {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    const bool read = statm && std::fscanf(statm, "%lu", &pages) == 1;
    if (statm) std::fclose(statm);
    if (!read) return false;
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + headroom;
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

}  // namespace umbra_test
