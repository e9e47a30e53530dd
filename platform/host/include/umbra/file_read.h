// The one whole-file reader of the program: effects and their includes,
// meshes, textures, the headless script and the registry store all read
// through it. It takes regular files only (a folder, device, pipe or socket
// is refused before a byte is read, so that /dev/zero or a FIFO can neither
// hang a load nor fill memory) and at most the limit its caller's format can
// sensibly hold.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace umbra::host {

enum class FileRead {
    Ok,
    CannotOpen,   // missing, or not readable by this user
    NotAFile,     // a folder, device, pipe or socket
    TooLarge,     // more bytes than the caller's limit
    ReadFailed,   // the system reported an error part way through
    OutOfMemory,  // no memory for the contents
};

// Reads the file at the native `path` into `out` (cleared first, left empty
// on failure). A file that grows while it is read past `limit` is TooLarge.
FileRead ReadRegularFile(const char* path, size_t limit, std::vector<std::byte>* out);
FileRead ReadRegularFile(const char* path, size_t limit, std::string* out);

// What went wrong, worded to follow the file's name in a message ("is a
// folder, a device or a pipe, not a file", "is larger than 4 MiB").
std::string FileReadProblem(FileRead result, size_t limit);

}  // namespace umbra::host
