// Compiler messages: "file(line,col): error X####: message", followed by the
// offending source line and a caret under the column.
#include "effect/hlsl.h"

namespace umbra::fx {

int Diagnostics::AddFile(std::string name, std::shared_ptr<const std::string> text) {
    files_.push_back({std::move(name), std::move(text)});
    // This index is what SourceLoc::file must hold for Error to find the file again.
    return static_cast<int>(files_.size()) - 1;
}

void Diagnostics::Error(SourceLoc at, int code, const std::string& message) {
    ++errors_;
    const File* file = at.file >= 0 && at.file < static_cast<int>(files_.size()) ? &files_[at.file] : nullptr;
    text_ += (file ? file->name : std::string("memory")) + "(" + std::to_string(at.line) + "," +
             std::to_string(at.col) + "): error X" + std::to_string(code) + ": " + message + "\n";
    if (!file || !file->text) return;
    // Find the line to quote.
    const std::string& src = *file->text;
    size_t start = 0;
    for (int line = 1; line < at.line && start < src.size(); ++line) {
        size_t nl = src.find('\n', start);
        if (nl == std::string::npos) return;
        start = nl + 1;
    }
    size_t end = src.find('\n', start);
    std::string quoted = src.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // With CRLF line ends the carriage return would otherwise end up in the message.
    if (!quoted.empty() && quoted.back() == '\r') quoted.pop_back();
    if (quoted.find_first_not_of(" \t") == std::string::npos) return;
    std::string caret;
    // Columns count from 1, so column 5 gets four characters of padding. Tabs stay tabs to keep
    // the caret under its column, and a column past the end puts the caret right after the last
    // character.
    for (int i = 1; i < at.col && i - 1 < static_cast<int>(quoted.size()); ++i)
        caret += quoted[i - 1] == '\t' ? '\t' : ' ';
    text_ += "    " + quoted + "\n    " + caret + "^\n";
}

}  // namespace umbra::fx
