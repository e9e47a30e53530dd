// The command line as Windows programs see it: one text, the program's path
// and then each argument, quoted where it has to be so that splitting it again
// (CommandLineToArgvW, or the C runtime) gives the arguments back. It is built
// from the arguments the process was started with.
#include "unicode.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace umbra::win32 {
namespace {

std::vector<std::string> ProcessArguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    size_t start = 0;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == '\0') {
            args.push_back(all.substr(start, i - start));
            start = i + 1;
        }
    return args;
}

// One argument as the C runtime reads it back: quoted when it is empty or
// holds a space, a tab or a quote; a quote is escaped by a backslash, and the
// backslashes before it (or before the closing quote) are doubled.
std::string Quote(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') backslashes = backslashes * 2 + 1;
        out.append(backslashes, '\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, '\\');
    out.push_back('"');
    return out;
}

// The program's path is written as it is, quoted when it holds a space: the
// first argument is read up to the closing quote without escapes.
std::string CommandLineUtf8() {
    std::vector<std::string> args = ProcessArguments();
    std::string line;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) line.push_back(' ');
        line += i == 0 ? (args[0].find_first_of(" \t") == std::string::npos ? args[0] : "\"" + args[0] + "\"")
                       : Quote(args[i]);
    }
    return line;
}

}  // namespace
}  // namespace umbra::win32

using namespace umbra::win32;

LPSTR WINAPI GetCommandLineA(void) {
    static std::string line = AnsiFromUtf8(CommandLineUtf8());
    return line.data();
}

LPWSTR WINAPI GetCommandLineW(void) {
    static std::u16string line = WideFromUtf8(CommandLineUtf8());
    return reinterpret_cast<LPWSTR>(line.data());
}

LPWSTR* WINAPI CommandLineToArgvW(LPCWSTR commandLine, int* count) {
    if (!count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<std::u16string> args;
    std::u16string_view line = WideView(commandLine);
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    if (line.empty()) {
        // An empty command line stands for the program alone.
        WCHAR path[MAX_PATH * 4];
        DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
        args.emplace_back(Wide(path), n);
    } else {
        size_t i = 0;
        // The program's name: up to the closing quote, or to a blank; no escapes.
        std::u16string first;
        if (line[0] == u'"') {
            for (i = 1; i < line.size() && line[i] != u'"'; ++i) first.push_back(line[i]);
            if (i < line.size()) ++i;
        } else {
            for (; i < line.size() && !blank(line[i]); ++i) first.push_back(line[i]);
        }
        args.push_back(first);
        while (true) {
            while (i < line.size() && blank(line[i])) ++i;
            if (i >= line.size()) break;
            std::u16string arg;
            bool quoted = false;
            while (i < line.size() && (quoted || !blank(line[i]))) {
                size_t backslashes = 0;
                while (i < line.size() && line[i] == u'\\') ++backslashes, ++i;
                if (i < line.size() && line[i] == u'"') {
                    arg.append(backslashes / 2, u'\\');
                    if (backslashes % 2) {
                        arg.push_back(u'"');  // an escaped quote
                    } else if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                        arg.push_back(u'"');  // "" inside quotes is a quote
                        ++i;
                    } else {
                        quoted = !quoted;
                    }
                    ++i;
                } else {
                    arg.append(backslashes, u'\\');
                    if (i < line.size() && (quoted || !blank(line[i]))) arg.push_back(line[i++]);
                }
            }
            args.push_back(arg);
        }
    }
    // One block: the pointers, then the strings they point at.
    size_t bytes = (args.size() + 1) * sizeof(LPWSTR);
    for (const auto& a : args) bytes += (a.size() + 1) * sizeof(WCHAR);
    auto* block = static_cast<LPWSTR*>(LocalAlloc(LMEM_FIXED, bytes));
    if (!block) return nullptr;
    auto* text = reinterpret_cast<WCHAR*>(block + args.size() + 1);
    for (size_t k = 0; k < args.size(); ++k) {
        block[k] = text;
        for (char16_t c : args[k]) *text++ = static_cast<WCHAR>(c);
        *text++ = 0;
    }
    block[args.size()] = nullptr;
    *count = static_cast<int>(args.size());
    return block;
}
