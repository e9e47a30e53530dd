// Whole regular files into memory, bounded (see umbra/file_read.h).
#include "umbra/file_read.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace umbra::host {
namespace {

// Any result but Ok leaves `out` empty. Failures come back as a FileRead value, including running
// out of memory while the buffer grows.
template <typename Buffer>
FileRead Read(const char* path, size_t limit, Buffer* out) {
    out->clear();
    if (!path || !*path) return FileRead::CannotOpen;
    // The type is checked before the open too: opening some devices acts.
    struct stat st {};
    if (stat(path, &st) != 0) return FileRead::CannotOpen;
    if (!S_ISREG(st.st_mode)) return FileRead::NotAFile;
    // Non-blocking, so that a pipe put in the file's place meanwhile cannot
    // stall the open; the type is checked again on what was opened.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return FileRead::CannotOpen;
    FileRead result = FileRead::Ok;
    try {
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            result = FileRead::NotAFile;
        } else if (static_cast<unsigned long long>(st.st_size) > limit) {
            result = FileRead::TooLarge;
        } else {
            // One byte past the limit is read to see a file that grew.
            out->resize(static_cast<size_t>(st.st_size) + 1);
            // The buffer has one spare byte, so an unchanged file ends without growing it: for 100
            // bytes the buffer is 101, the first read brings 100 and the next returns 0.
            size_t have = 0;
            for (;;) {
                // A full buffer means the file grew after fstat. With a limit of 1000, a full
                // 101-byte buffer grows to 1001, not 4298; once those 1001 bytes are filled, the
                // file is too large.
                if (have == out->size()) {
                    if (have > limit) {
                        result = FileRead::TooLarge;
                        break;
                    }
                    out->resize(std::min(limit + 1, have * 2 + 4096));
                }
                const ssize_t n = read(fd, out->data() + have, out->size() - have);
                // A signal interrupted the read before any data came; `have` is unchanged, so the
                // same read is tried again.
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) {
                    result = FileRead::ReadFailed;
                    break;
                }
                if (n == 0) break;
                have += static_cast<size_t>(n);
            }
            if (result == FileRead::Ok && have > limit) result = FileRead::TooLarge;
            // Cuts off the spare bytes that no read filled.
            out->resize(have);
        }
    } catch (const std::bad_alloc&) {
        // Caught here rather than passed on, so that the descriptor is still closed below.
        result = FileRead::OutOfMemory;
    } catch (const std::length_error&) {
        result = FileRead::OutOfMemory;
    }
    close(fd);
    // Swapping with an empty buffer gives the memory back, which clear() would not have to do.
    if (result != FileRead::Ok) Buffer().swap(*out);
    return result;
}

// Uses a larger unit only when it divides evenly, so the figure is exact: 2048 gives "2 KiB", 1536
// gives "1536 bytes".
std::string Size(size_t bytes) {
    if (bytes >= (size_t(1) << 20) && bytes % (size_t(1) << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

FileRead ReadRegularFile(const char* path, size_t limit, std::vector<std::byte>* out) { return Read(path, limit, out); }

FileRead ReadRegularFile(const char* path, size_t limit, std::string* out) { return Read(path, limit, out); }

// Gives the end of a sentence that the caller begins with the file's name. `limit` matters only
// for TooLarge and should be the one passed to the read.
std::string FileReadProblem(FileRead result, size_t limit) {
    switch (result) {
    case FileRead::Ok: return "was read";
    case FileRead::CannotOpen: return "cannot be opened";
    case FileRead::NotAFile: return "is a folder, a device or a pipe, not a file";
    case FileRead::TooLarge: return "is larger than " + Size(limit);
    case FileRead::ReadFailed: return "cannot be read";
    case FileRead::OutOfMemory: return "does not fit in memory";
    }
    return "cannot be read";
}

}  // namespace umbra::host
