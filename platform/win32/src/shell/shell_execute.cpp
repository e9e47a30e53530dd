// ShellExecute, for what Windows programs use it for here: opening a web page
// or a new mail in the desktop's browser or mail program. Only URLs of the
// http, https and mailto schemes are opened, and only with the "open" verb;
// the URL must be one word of visible characters, and it reaches the desktop's
// opener as one argument, never through a shell. Files, programs and other
// schemes are refused as having no association, since running what a program
// names is not this platform's job.
#include "unicode.h"

#include "umbra/host.h"
#include "umbra/trace.h"

#include <shellapi.h>
#include <windows.h>

#include <cctype>
#include <string>
#include <string_view>

namespace {

constexpr INT_PTR kStarted = 42;  // any value above 32 means the opener started

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool IsOpenableUrl(std::string_view url) {
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    size_t colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string scheme = Lower(url.substr(0, colon));
    const std::string_view rest = url.substr(colon + 1);
    if (scheme == "mailto") return true;
    // A web address names a host.
    if (scheme == "http" || scheme == "https") return rest.size() > 2 && rest.substr(0, 2) == "//" && rest[2] != '/';
    return false;
}

HINSTANCE Refuse() {
    SetLastError(ERROR_NO_ASSOCIATION);
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_NOASSOC));
}

HINSTANCE Open(const std::string& verb, bool hasVerb, const std::string& utf8Url, bool hasParameters) {
    if (hasVerb && !verb.empty() && Lower(verb) != "open") {
        UMBRA_TRACE("the verb \"%s\" is not offered", verb.c_str());
        return Refuse();
    }
    if (!IsOpenableUrl(utf8Url)) {
        UMBRA_TRACE("\"%s\" is not an http, https or mailto URL: not opened", utf8Url.c_str());
        return Refuse();
    }
    if (hasParameters) UMBRA_TRACE("parameters for a URL are not passed on");
    if (!umbra::host::Current().openUrl(utf8Url.c_str())) {
        UMBRA_TRACE("the desktop has no opener for \"%s\"", utf8Url.c_str());
        return Refuse();
    }
    UMBRA_TRACE("opened \"%s\"", utf8Url.c_str());
    return reinterpret_cast<HINSTANCE>(kStarted);
}

}  // namespace

using namespace umbra::win32;

HINSTANCE WINAPI ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR, INT) {
    if (!file) return Refuse();
    return Open(operation ? operation : "", operation != nullptr, Utf8FromAnsi(file), parameters && *parameters);
}

HINSTANCE WINAPI ShellExecuteW(HWND, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR, INT) {
    if (!file) return Refuse();
    return Open(AnsiFromWide(WideView(operation)), operation != nullptr, Utf8FromWide(WideView(file)),
                parameters && *parameters);
}
