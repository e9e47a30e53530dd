// The desktop's URL opener: xdg-open, started directly (no shell reads the
// URL) with the URL as its only argument, and reaped in the background so
// that the program neither waits for the browser nor leaves a zombie.
#include "backends.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include <thread>

extern char** environ;

namespace umbra::host {

bool LaunchUrlOpener(const char* url) {
    if (!url || !*url) return false;
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(url), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return true;
}

}  // namespace umbra::host
