// Win32 paths to native ones, with the case-insensitive lookup that files
// written on Windows need (see umbra/win32_paths.h).
#include "umbra/win32_paths.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <memory>
#include <string_view>

namespace umbra::win32 {
namespace {

bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// The entry of `folder` that is `name` but for ASCII case; empty for none.
std::string EntryIgnoringCase(const std::string& folder, const std::string& name) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.empty() ? "." : folder.c_str()), closedir);
    if (!dir) return {};
    std::string best;
    while (const dirent* entry = readdir(dir.get())) {
        std::string_view found = entry->d_name;
        if (found.size() != name.size() || strcasecmp(entry->d_name, name.c_str()) != 0) continue;
        if (best.empty() || found < best) best = found;
    }
    return best;
}

}  // namespace

std::string ResolvePath(const char* path) {
    std::string native = path ? path : "";
    for (char& c : native)
        if (c == '\\') c = '/';
    if (native.empty() || Exists(native)) return native;

    // Rebuild the path one component at a time; `resolved` always names an
    // existing folder (empty: the current one).
    std::string resolved = native[0] == '/' ? "/" : "";
    size_t at = 0;
    while (at < native.size()) {
        size_t end = native.find('/', at);
        if (end == std::string::npos) end = native.size();
        std::string part = native.substr(at, end - at);
        bool last = end >= native.size();
        at = end + 1;
        if (part.empty()) continue;
        std::string prefix = resolved.empty() || resolved.back() == '/' ? resolved : resolved + "/";
        std::string exact = prefix + part;
        if (part != "." && part != ".." && !Exists(exact)) {
            std::string entry = EntryIgnoringCase(resolved, part);
            if (entry.empty()) return exact + (last ? "" : native.substr(end));  // names nothing
            exact = prefix + entry;
        }
        resolved = exact;
    }
    if (native.back() == '/' && resolved.back() != '/') resolved += '/';
    return resolved;
}

}  // namespace umbra::win32
