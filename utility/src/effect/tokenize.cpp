// Splits effect source text into tokens: identifiers, numbers, strings and
// punctuators, each with its file, line and column. Comments and spaces are
// dropped, but each token remembers whether it starts a line (for directives)
// and whether space preceded it (for function-like macro definitions).
#include "effect/hlsl.h"

#include <cctype>
#include <cstdlib>

namespace umbra::fx {

namespace {

// Longest first, so that ">>=" wins over ">>" and ">".
const char* const kPunctuators[] = {
    "<<=", ">>=", "...", "++", "--", "+=", "-=", "*=", "/=", "%=", "&=", "|=",
    "^=",  "==",  "!=",  "<=", ">=", "&&", "||", "<<", ">>", "##", "::",
};

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

// Each pass of the loop either skips text or builds one token, and every way out of it reaches the
// End token, so the result is never empty. Errors go to diag and scanning goes on, except that an
// unterminated comment ends it.
std::vector<Token> Tokenize(const std::string& text, int file, Diagnostics& diag) {
    std::vector<Token> out;
    size_t i = 0;
    int line = 1, col = 1;
    bool lineStart = true, space = false;
    // Only this lambda moves i, which keeps line and col in step with it. It stops at the end of
    // the text, so a caller may ask for more than is left.
    auto advance = [&](size_t n) {
        for (size_t k = 0; k < n && i < text.size(); ++k, ++i) {
            if (text[i] == '\n') {
                ++line;
                col = 1;
            } else {
                ++col;
            }
        }
    };
    while (i < text.size()) {
        char c = text[i];
        if (c == '\0') break;  // source handed over with its C terminator ends there
        if (c == '\n') {
            advance(1);
            lineStart = true;
            space = false;
            continue;
        }
        // Left to the cases below, the backslash would become a punctuator and the newline would
        // set lineStart, cutting the directive short.
        if (c == '\\' && (text.compare(i, 2, "\\\n") == 0 || text.compare(i, 3, "\\\r\n") == 0)) {
            advance(text[i + 1] == '\r' ? 3 : 2);  // a spliced line continues the directive
            space = true;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            advance(1);
            space = true;
            continue;
        }
        if (text.compare(i, 2, "//") == 0) {
            while (i < text.size() && text[i] != '\n') advance(1);
            // The newline is left for the next pass, which sets lineStart.
            continue;
        }
        if (text.compare(i, 2, "/*") == 0) {
            SourceLoc at{file, line, col};
            size_t end = text.find("*/", i + 2);
            if (end == std::string::npos) {
                diag.Error(at, ERR_TOKEN, "unterminated comment");
                break;
            }
            advance(end + 2 - i);
            space = true;
            continue;
        }
        Token t;
        t.loc = {file, line, col};
        t.lineStart = lineStart;
        t.spaceBefore = space;
        // The flags belong to one token only; clearing them here means just the first token of a
        // line carries lineStart.
        lineStart = false;
        space = false;
        size_t start = i;
        if (IsIdentStart(c)) {
            while (i < text.size() && IsIdentChar(text[i])) advance(1);
            t.kind = TokKind::Ident;
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
            t.kind = TokKind::Number;
            const char* begin = text.c_str() + i;
            char* end = nullptr;
            // Hex is kept from the float check below, where the E of "0x1E" would pass for an
            // exponent. A trailing F is a digit here, not a suffix: "0x1F" gives 31.
            if (c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
                t.number = static_cast<double>(std::strtoull(begin, &end, 16));
            } else {
                // Integers are read as decimals; a point or an exponent makes a float.
                t.number = std::strtod(begin, &end);
                for (const char* p = begin; p < end; ++p)
                    if (*p == '.' || *p == 'e' || *p == 'E') t.isFloat = true;
            }
            advance(static_cast<size_t>(end - begin));
            // In "1.5f" strtod stops at the f, which is read here. "2h" becomes a float without a
            // point, while "10x" is reported but still yields the number 10.
            while (i < text.size() && IsIdentChar(text[i])) {  // suffixes: f, h, u, l
                char s = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
                if (s == 'f' || s == 'h') {
                    t.isFloat = true;
                } else if (s != 'u' && s != 'l') {
                    diag.Error({file, line, col}, ERR_TOKEN, std::string("invalid suffix '") + text[i] + "' on number");
                }
                advance(1);
            }
        } else if (c == '"') {
            // A backslash takes the next character with it, so an escaped quote does not close the
            // string.
            advance(1);
            while (i < text.size() && text[i] != '"' && text[i] != '\n') advance(text[i] == '\\' ? 2 : 1);
            if (i >= text.size() || text[i] != '"') {
                diag.Error(t.loc, ERR_TOKEN, "unterminated string");
                // The token is dropped; if a newline stopped the scan, the next pass handles it.
                continue;
            }
            advance(1);
            t.kind = TokKind::String;
        } else {
            t.kind = TokKind::Punct;
            // One character is the fallback: "+" followed by a space matches no table entry and
            // keeps length 1.
            size_t len = 1;
            for (const char* p : kPunctuators) {
                size_t n = std::char_traits<char>::length(p);
                if (text.compare(i, n, p) == 0) {
                    len = n;
                    break;
                }
            }
            if (len == 1 && !std::ispunct(static_cast<unsigned char>(c))) {
                diag.Error(t.loc, ERR_TOKEN, "invalid character in source");
                advance(1);
                continue;
            }
            advance(len);
        }
        // The text is the raw slice of source: strings keep their quotes and backslashes, numbers
        // their suffixes.
        t.text = text.substr(start, i - start);
        out.push_back(std::move(t));
    }
    Token end;
    end.kind = TokKind::End;
    end.loc = {file, line, col};
    // A scan that runs to the next line start therefore stops here too.
    end.lineStart = true;
    out.push_back(end);
    return out;
}

}  // namespace umbra::fx
