// Makes a test of every script in the folders here that expects something, and of every example in the documentation.
// README.md says how.
#include <gmock/gmock.h>

#include <filesystem>
#include <sstream>

#include "platform/files/whole_file.h"
#include "platform/text/utf8.h"
#include "tests/support/locations.h"
#include "tests/support/program.h"
#include "tests/support/scratch_folder.h"

namespace kx::test {
namespace {

namespace fs = std::filesystem;

// Carriage returns go too, so a script with CRLF line ends compares like any other. "  ab \r" has
// its first character at 2 and its last at 3, which leaves two characters, "ab"; a text of blanks
// alone gives an empty one.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    return first == text.npos ? "" : text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

struct Script {
    fs::path file;     ///< The script, or the page that shows it.
    int linesBefore;   ///< In that file.
    std::string name;  ///< The file name it runs under.
    std::string text;

    bool isExample() const { return file.extension() == ".md"; }
};

struct Expectations {
    struct Line {
        int number;
        std::string text;
        bool isExact;
    };

    explicit Expectations(const Script& script) {
        // The comments are in the script's encoding, and the console speaks UTF-8.
        const platform::ScriptEncoding encoding = platform::EncodingOfSource(script.text);
        std::istringstream source{script.text};
        std::string line;
        for (int number = 1; std::getline(source, line); ++number) {
            // Gives what follows the mark, wherever in the line it stands, or nothing. Each mark
            // includes its colon, so "' expect:" is not found in "' expect error:". A line yields
            // one expectation at most, by the first mark in the chain that it has.
            const auto after = [&](std::string_view mark) -> std::optional<std::string> {
                const size_t at = line.find(mark);
                if (at == line.npos) return std::nullopt;
                return platform::ToUtf8(Trimmed(line.substr(at + mark.size())), encoding);
            };
            if (const auto text = after("' expect:")) {
                output.push_back({number, *text, false});
            } else if (const auto bracketed = after("' expect exactly:")) {
                // The brackets save the blanks from the trimming: for "[ 42 ]" the last bracket is
                // at 5, and the four characters from 1 on are " 42 ". The text has to begin with a
                // bracket, as its first character is dropped unseen.
                output.push_back({number, bracketed->substr(1, bracketed->rfind(']') - 1), true});
            } else if (const auto code = after("' expect error:")) {
                // Gives a start such as "demo.kxs:3: error 53:", where the last colon keeps 5 from
                // passing for 53. If a script has several of these, the last one counts.
                error = script.name + ':' + std::to_string(number) + ": error " + *code + ':';
            } else if (const auto typed = after("' input:")) {
                input += *typed + '\n';
            }
        }
    }

    // Input alone is no expectation.
    bool isEmpty() const { return output.empty() && error.empty(); }

    std::vector<Line> output;
    std::string error;  ///< How the error line starts; empty when the script is to succeed.
    std::string input;
};

class ScriptTest : public testing::Test {
public:
    explicit ScriptTest(Script script) : script_(std::move(script)) {}

    void TestBody() override {
        const Expectations expected{script_};
        const ScratchFolder folder;
        // A script may use its neighbours, so it gets a copy of its whole folder and cannot change
        // the original. An example runs alone.
        if (!script_.isExample()) fs::copy(script_.file.parent_path(), folder.path(), fs::copy_options::recursive);
        folder.write(script_.name, script_.text);
        if (expected.isEmpty()) {
            // Only examples come here, since scripts that expect nothing are not registered. Such
            // an example is not run; listing it must report no errors.
            EXPECT_EQ(RunProgram({BuiltPath("bin/kxhost"), "list", script_.name}).errors, "");
            return;
        }
        const ProgramResult result = RunProgram({BuiltPath("bin/kxhost"), "run", script_.name}, expected.input);

        std::istringstream output{result.output};
        std::string line;
        // Lines are compared by position. A wrong one is reported and the comparison goes on, but
        // once the output ends, one failure stands for all that is missing.
        for (const auto& [number, text, isExact] : expected.output) {
            if (!std::getline(output, line)) {
                ADD_FAILURE_AT(script_.file.c_str(), script_.linesBefore + number)
                    << "expected [" << text << "], but the output ended";
                break;
            }
            // The expected text was trimmed when it was read, so the printed line has to be
            // trimmed as well, unless its blanks count.
            if ((isExact ? line : Trimmed(line)) != text) {
                ADD_FAILURE_AT(script_.file.c_str(), script_.linesBefore + number)
                    << "expected [" << text << "], got [" << line << "]";
            }
        }
        while (std::getline(output, line)) ADD_FAILURE() << "unexpected output [" << line << "]";

        if (expected.error.empty()) {
            EXPECT_EQ(result.errors, "");
            EXPECT_EQ(result.status, 0);
        } else {
            EXPECT_THAT(result.errors, testing::StartsWith(expected.error));
            // One line feed means one error line, so a second message fails the test even if the
            // first is the expected one.
            EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
            EXPECT_THAT(result.status, testing::AnyOf(1, 2));
        }
    }

private:
    Script script_;
};

void Register(const std::string& suite, const std::string& name, const Script& script) {
    // The lambda keeps its own copy of the script, because the test is made only when it is run,
    // long after the caller's object is gone. GoogleTest deletes the test.
    testing::RegisterTest(suite.c_str(), name.c_str(), nullptr, nullptr, script.file.c_str(), script.linesBefore + 1,
                          [script]() -> testing::Test* { return new ScriptTest{script}; });
}

void RegisterExamples(const fs::path& page) {
    std::istringstream lines{platform::ReadWholeFile(page).value_or("")};
    std::string suite = page.stem(), line;
    // In a GoogleTest filter a hyphen starts the patterns to leave out, so a suite with one in its
    // name would be hard to select.
    std::replace(suite.begin(), suite.end(), '-', '_');
    for (int number = 1; std::getline(lines, line); ++number) {
        if (line != "```basic") continue;
        Script example{page, number, "example.kxs"};
        // Counts on with the same `number`, so that later examples on the page keep their right
        // lines.
        for (++number; std::getline(lines, line) && line != "```"; ++number) example.text += line + '\n';
        // Bare statements get a Sub Main on their own first line, joined by a colon. A line of its
        // own would shift every expected line number by one.
        if (example.text.find("End Sub") == std::string::npos)
            example.text = "Sub Main : " + example.text + "End Sub\n";
        Register(suite, "line_" + std::to_string(example.linesBefore), example);
    }
}

// The tests have to be registered before `RUN_ALL_TESTS`, and the initialiser of this constant
// runs before `main`. Nothing reads its value.
[[maybe_unused]] const bool kRegistered = [] {
    for (const fs::path& file : fs::recursive_directory_iterator{SourcePath("tests/scripts")}) {
        if (file.extension() != ".kxs") continue;
        const Script script{file, 0, file.filename(), platform::ReadWholeFile(file).value_or("")};
        if (!Expectations{script}.isEmpty()) Register(file.parent_path().filename(), file.stem(), script);
    }
    RegisterExamples(SourcePath("README.md"));
    // Unlike the scripts, pages are taken from this folder alone and not from folders within it.
    for (const fs::path& page : fs::directory_iterator{SourcePath("docs")}) {
        if (page.extension() == ".md") RegisterExamples(page);
    }
    return true;
}();

}  // namespace
}  // namespace kx::test
