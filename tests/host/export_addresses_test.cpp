// Inside the body of an export, another export's bare name is that export's body, which may throw: an address that
// the library hands out, keeps in a table or compares with one it was given must be the boundary, `::NAME`. The
// compiler cannot tell the two apart, so this reads every body in the engine's sources and fails on an export's name
// that is neither called there nor spelt with `::`.
#include <gmock/gmock.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/exports/entries.h"
#include "tests/support/locations.h"

namespace kx::test {
namespace {

std::set<std::string> ExportNames() {
    // KX_EXPORTS applies the macro to each entry of its list, and # turns the name into a string,
    // so the set follows the list without a second copy to maintain.
    std::set<std::string> names;
#define KX_EXPORT_NAME(name, arity, failure) names.insert(#name);
    KX_EXPORTS(KX_EXPORT_NAME)
#undef KX_EXPORT_NAME
    return names;
}

/// The text with comments, strings and characters blanked out, keeping its length and lines.
std::string CodeOf(const std::string& text) {
    // Characters are blanked in the copy while decisions are read from the untouched text. Both
    // keep the same length, so an offset in one is valid in the other.
    std::string code = text;
    enum class In { Code, LineComment, BlockComment, String, Character, RawString } in = In::Code;
    std::string rawEnd;
    for (size_t at = 0; at < code.size(); ++at) {
        const char c = text[at];
        const char next = at + 1 < text.size() ? text[at + 1] : '\0';
        switch (in) {
            case In::Code:
                if (c == '/' && next == '/') {
                    in = In::LineComment;
                } else if (c == '/' && next == '*') {
                    in = In::BlockComment;
                } else if (c == 'R' && next == '"' && (at == 0 || !std::isalnum(text[at - 1]))) {
                    // The delimiter stands between the quote and the parenthesis: for R"x(a)x" the
                    // parenthesis is at 3, the delimiter is "x", and the literal ends at )x".
                    const size_t open = text.find('(', at);
                    rawEnd = ")" + text.substr(at + 2, open - at - 2) + "\"";
                    in = In::RawString;
                    // Resumes after the parenthesis, which stays in the code. The closing one
                    // stays as well, so counts of parentheses still balance.
                    at = open;
                } else if (c == '"') {
                    in = In::String;
                } else if (c == '\'' && (at == 0 || !std::isxdigit(text[at - 1]))) {
                    in = In::Character;
                }
                // Code is kept as it is, and so is the character that opens a comment or literal.
                // A quote after a hexadecimal digit opens nothing, since it separates digits, as
                // in 1'000.
                continue;
            case In::LineComment:
                if (c == '\n') in = In::Code;
                break;
            case In::BlockComment:
                if (c == '*' && next == '/') {
                    // Blanks the star and steps to the slash, which is blanked below the switch.
                    code[at++] = ' ';
                    in = In::Code;
                }
                break;
            case In::String:
            case In::Character:
                if (c == '\\') {
                    // Steps over the escaped character, so that \" or \' does not end the literal.
                    code[at++] = ' ';
                } else if (c == (in == In::String ? '"' : '\'')) {
                    in = In::Code;
                    continue;
                }
                break;
            case In::RawString:
                if (text.compare(at, rawEnd.size(), rawEnd) == 0) {
                    at += rawEnd.size() - 1;
                    in = In::Code;
                    continue;
                }
                break;
        }
        // Line ends survive even inside comments and literals, because LineAt counts them.
        if (code[at] != '\n') code[at] = ' ';
    }
    return code;
}

/// Where the brace that opens at `open` closes.
size_t ClosingBrace(const std::string& code, size_t open) {
    // Counting braces works only on the result of CodeOf, where those in comments and literals are
    // gone. If the brace is never closed, the body runs to the end of the text.
    int depth = 0;
    for (size_t at = open; at < code.size(); ++at) {
        if (code[at] == '{') ++depth;
        if (code[at] == '}' && --depth == 0) return at;
    }
    return code.size();
}

// Offsets into the blanked code: start is at the opening brace, end at the closing one.
struct Body {
    std::string name;
    size_t start = 0;
    size_t end = 0;
};

/// The bodies of exports defined in `code`, `entries::NAME(...) {`, with or without kx::host:: before it.
std::vector<Body> BodiesIn(const std::string& code, const std::set<std::string>& exports) {
    static const std::regex kDefinition{R"(\bentries::([A-Z_][A-Z0-9_]*)\s*\()"};
    std::vector<Body> bodies;
    for (auto match = std::sregex_iterator{code.begin(), code.end(), kDefinition}; match != std::sregex_iterator{};
         ++match) {
        if (!exports.contains((*match)[1].str())) continue;
        // The match already took the opening parenthesis, hence a depth of 1. Counting on to its
        // partner passes over nested ones, as in a parameter that is a pointer to a function.
        int depth = 1;
        size_t at = static_cast<size_t>(match->position() + match->length());
        for (; at < code.size() && depth > 0; ++at) depth += code[at] == '(' ? 1 : code[at] == ')' ? -1 : 0;
        // A brace first means a definition; a semicolon first means a declaration or a call, which
        // has no body to read.
        const size_t open = code.find_first_of("{;", at);
        if (open == std::string::npos || code[open] == ';') continue;
        bodies.push_back({(*match)[1].str(), open, ClosingBrace(code, open)});
    }
    return bodies;
}

size_t LineAt(const std::string& code, size_t at) {
    return 1 + static_cast<size_t>(std::count(code.begin(), code.begin() + static_cast<long>(at), '\n'));
}

/// "file:line: NAME in the body of BODY" for each export named in a body without `::` and without being called.
std::vector<std::string> BareAddressesIn(const std::string& file, const std::string& code,
                                         const std::set<std::string>& exports) {
    static const std::regex kName{R"([A-Z_][A-Z0-9_]*)"};
    std::vector<std::string> found;
    for (const Body& body : BodiesIn(code, exports)) {
        const auto begin = code.begin() + static_cast<long>(body.start);
        const auto end = code.begin() + static_cast<long>(body.end);
        for (auto match = std::sregex_iterator{begin, end, kName}; match != std::sregex_iterator{}; ++match) {
            const size_t at = body.start + static_cast<size_t>(match->position());
            const std::string name = match->str();
            if (!exports.contains(name)) continue;
            // The pattern has no word boundary, so it also matches the capitals at the end of a
            // longer identifier.
            const bool isPartOfAWord = at > 0 && (std::isalnum(code[at - 1]) || code[at - 1] == '_');
            const bool isQualified = at >= 2 && code.compare(at - 2, 2, "::") == 0;
            // A field that shares an export's name is no address of the export.
            const bool isMember = (at >= 1 && code[at - 1] == '.') || (at >= 2 && code.compare(at - 2, 2, "->") == 0);
            // Only a parenthesis directly after the name, blanks aside, makes a call. In (a ?
            // ::SAYYESPROC : ERRPROC)(1) the name is followed by a closing one, so ERRPROC is
            // reported: its address is taken before the call.
            const size_t after = code.find_first_not_of(" \t\n", at + name.size());
            const bool isCalled = after != std::string::npos && code[after] == '(';
            if (isPartOfAWord || isQualified || isMember || isCalled) continue;
            std::ostringstream line;
            line << file << ":" << LineAt(code, at) << ": " << name << " in the body of " << body.name;
            found.push_back(line.str());
        }
    }
    return found;
}

std::string Read(const std::filesystem::path& path) {
    std::ifstream file{path};
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(ExportAddresses, TheFinderSeesABareAddressAndPassesCallsAndQualifiedNames) {
    const std::set<std::string> exports = {"KXTERMINATE", "ERRPROC", "SAYYESPROC", "MOXCOMPILE"};
    const std::string code = CodeOf(R"(int16_t kx::host::entries::KXTERMINATE(int a) {
    MOXCOMPILE(nullptr, "x", "y", ::ERRPROC, SAYYESPROC, nullptr, nullptr);  // ERRPROC in a comment
    const char* text = "SAYYESPROC";
    return client.ERRPROC + (a ? ::SAYYESPROC : ERRPROC)(1);
}
void Elsewhere() { Use(ERRPROC); }
)");
    EXPECT_THAT(BareAddressesIn("file.cpp", code, exports),
                testing::ElementsAre("file.cpp:2: SAYYESPROC in the body of KXTERMINATE",
                                     "file.cpp:4: ERRPROC in the body of KXTERMINATE"));
}

TEST(ExportAddresses, EveryAddressOfAnExportTakenInABodyIsTheBoundary) {
    const std::set<std::string> exports = ExportNames();
    std::vector<std::string> found;
    size_t bodies = 0;
    for (const char* folder : {"engine", "platform"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator{SourcePath(folder)}) {
            const std::string extension = entry.path().extension();
            if (extension != ".cpp" && extension != ".h") continue;
            // Code inside the namespace of the bodies, or given their names, would see them by their bare names too.
            const std::string text = Read(entry.path());
            // Searched in the raw text, before CodeOf, so such words in a comment would count as
            // well. The header that lists the exports is exempt.
            static const std::regex kIntoTheBodies{R"(using\s+namespace\s+(kx::host::)?entries\b|using\s+(kx::host::)?)"
                                                   R"(entries::|namespace\s+(kx::host::)?entries\s*(\{|=))"};
            const bool isTheList = entry.path().filename() == "entries.h";
            EXPECT_TRUE(isTheList || !std::regex_search(text, kIntoTheBodies)) << entry.path();
            // BodiesIn matches only names spelt with this prefix, so a file without it has no
            // bodies to find, and the slower scan is spared.
            if (text.find("entries::") == std::string::npos) continue;
            const std::string code = CodeOf(text);
            bodies += BodiesIn(code, exports).size();
            for (std::string& each : BareAddressesIn(entry.path().string(), code, exports))
                found.push_back(std::move(each));
        }
    }
    EXPECT_THAT(found, testing::IsEmpty());
    // Guards the check above: a body that the finder missed would add nothing to the list, and an
    // empty list would then prove little. The total has to equal the number of exports.
    EXPECT_EQ(bodies, exports.size());
}

}  // namespace
}  // namespace kx::test
