// Files, as far as this program family uses them: opening to test that a file
// exists and can be read, closing, full path names and attributes. Paths take
// '\' or '/', a relative path starts at the current folder, and a name that is
// not found as written is looked up ignoring case (umbra/win32_paths.h).
#include <windows.h>

#include "handle_table.h"
#include "umbra/win32_paths.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only the separators change; null gives an empty string. Case is not looked up here, as
// ResolvePath does for the calls that touch the disk.
std::string Native(const char* path) {
    std::string p = path ? path : "";
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

// The open files' descriptors.
umbra::win32::HandleTable<HANDLE, int>& Handles() {
    // Created on first use. The first file opened gets 0x50010, the next 0x50014, and a closed
    // value does not come back.
    static umbra::win32::HandleTable<HANDLE, int> handles(0x50010);
    return handles;
}

// Must be given errno before another library call can overwrite it. Codes without a case of their
// own come out as ERROR_INVALID_PARAMETER.
DWORD ErrorFromErrno(int e) {
    switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    default: return ERROR_INVALID_PARAMETER;
    }
}

}  // namespace

// The unnamed parameters (share mode, security, flags and template) have no effect. Each failure
// returns INVALID_HANDLE_VALUE, not null, with the reason in the last error.
HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD, HANDLE) {
    if (!name || !*name) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Access without GENERIC_WRITE opens for reading, even when no access is asked for, because
    // open has no mode for merely querying a file.
    int flags = (access & GENERIC_WRITE) ? ((access & GENERIC_READ) ? O_RDWR : O_WRONLY) : O_RDONLY;
    switch (disposition) {
    // O_EXCL makes the existence test and the creation one step, so an existing file fails with
    // EEXIST, reported as ERROR_FILE_EXISTS.
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    case OPEN_EXISTING: break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    std::string path = umbra::win32::ResolvePath(name);
    struct stat st {};
    // Needed because open succeeds on a folder when reading, which would hand out a handle for it.
    // A failing stat is no error yet: the file may be about to be created.
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);  // a folder is not a file
        return INVALID_HANDLE_VALUE;
    }
    // O_CLOEXEC keeps the descriptor out of programs started later. The mode 0644 matters only
    // when a file is created, and the umask can narrow it.
    int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = Handles().Add(fd);
    SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL WINAPI CloseHandle(HANDLE handle) {
    const int* fd = Handles().Find(handle);
    if (!fd) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // `fd` points into the table's record, so the descriptor is closed before Erase destroys that
    // record. A second close of the same handle finds nothing and fails.
    close(*fd);
    Handles().Erase(handle);
    return TRUE;
}

DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR out) {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return 0;
    DWORD needed = static_cast<DWORD>(std::strlen(cwd));
    // The two results count differently: the size needed includes the terminator, the length
    // copied does not. For "/home", a size of 5 returns 6 and copies nothing; a size of 6 copies
    // the text and returns 5.
    if (!out || size <= needed) return needed + 1;
    std::memcpy(out, cwd, needed + 1);
    return needed;
}

// Works on the text alone apart from asking for the current folder, so the path need not exist.
// `filePart` is written only when the path was copied.
DWORD WINAPI GetFullPathNameA(LPCSTR name, DWORD size, LPSTR out, LPSTR* filePart) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    std::string path = Native(name);
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) return 0;
        path = std::string(cwd) + "/" + path;
    }
    // Fold "." and ".." lexically, as Windows does without touching the disk.
    std::string folded;
    // With the current folder "/a/b", the name "..\c\.\d.txt" becomes "/a/b/../c/./d.txt".
    // `folded` grows to "/a/b", ".." cuts it to "/a", "." and empty parts are skipped, and the
    // result is "/a/c/d.txt". A ".." at the root leaves it empty.
    size_t i = 0;
    while (i < path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string part = path.substr(i, j - i);
        if (part == "..") {
            size_t cut = folded.rfind('/');
            folded.resize(cut == std::string::npos ? 0 : cut);
        } else if (!part.empty() && part != ".") {
            folded += "/" + part;
        }
        i = j + 1;
    }
    // Restores the root when everything was folded away ("/a/.." gives "/"), and keeps a trailing
    // slash, in which case there is no file part.
    if (folded.empty() || path.back() == '/') folded += "/";
    DWORD needed = static_cast<DWORD>(folded.size());
    if (!out || size <= needed) return needed + 1;
    std::memcpy(out, folded.c_str(), needed + 1);
    if (filePart) {
        char* slash = std::strrchr(out, '/');
        *filePart = slash && slash[1] ? slash + 1 : nullptr;
    }
    return needed;
}

DWORD WINAPI GetFileAttributesA(LPCSTR name) {
    struct stat st {};
    std::string path = umbra::win32::ResolvePath(name);
    if (!name || stat(path.c_str(), &st) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD a = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    // access asks whether this process may write, so a file on a read-only mount is marked too,
    // whatever its mode bits say. Folders are never marked.
    if (access(path.c_str(), W_OK) != 0 && !S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_READONLY;
    return a;
}
