// The language reference keeps up with the catalogue and the string table. Its examples are run with the scripts.
#include <gmock/gmock.h>

#include <regex>
#include <set>

#include "engine/core/symbols/builtin_catalogue.h"
#include "platform/files/whole_file.h"
#include "platform/text/code_page.h"
#include "tests/support/locations.h"

namespace kx::test {
namespace {

// A page that cannot be read counts as empty, so both tests then fail name by name and number by
// number.
std::string Reference() {
    return platform::ReadWholeFile(SourcePath("docs/language-reference.md")).value_or("");
}

TEST(LanguageReference, HasAnEntryForEveryBuiltin) {
    const std::string page = Reference();
    std::set<std::string> names;
    // The search wants exactly three hashes right after a line feed. Starting again at `at + 1`
    // cannot find the same heading twice.
    for (size_t at = page.find("\n### "); at != page.npos; at = page.find("\n### ", at + 1)) {
        const std::string heading = platform::UpperCased(page.substr(at, page.find('\n', at + 1) - at));
        // One heading may name several builtins: "### Left, Left$" in capitals gives LEFT twice,
        // and the set keeps one. A `$` or a digit ends the name.
        const std::regex name{"[#,] ([A-Z]+)"};
        for (std::sregex_iterator match{heading.begin(), heading.end(), name}, end; match != end; ++match) {
            names.insert((*match)[1]);
        }
    }
    for (const BuiltinEntry& entry : BuiltinCatalogue()) {
        const std::string name{entry.name};
        // Only the compiler calls those with an underscore.
        EXPECT_TRUE(name.find('_') != name.npos || names.contains(name)) << name;
    }
}

TEST(LanguageReference, ListsEveryErrorThatHasAMessage) {
    const std::pair<int, std::string_view> errors[] = {
#define ENGINE_TEXT(name, id, text)
#define ENGINE_ERROR(name, number, text) {number, text},
#include "resources/engine_texts.def"
    };
    const std::string page = Reference();
    for (const auto& [number, text] : errors) {
        // The bars and blanks make the number fill its table cell, so a row for 53 does not pass
        // for 5. An error with an empty text needs no row.
        EXPECT_TRUE(text.empty() || page.find("| " + std::to_string(number) + " | ") != page.npos) << number;
    }
}

}  // namespace
}  // namespace kx::test
