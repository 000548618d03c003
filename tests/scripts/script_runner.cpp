// Makes a test of every script in the folders here that expects something. README.md says how.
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

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    return first == text.npos ? "" : text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

struct Expectations {
    struct Line {
        int number;
        std::string text;
        bool isExact;
    };

    explicit Expectations(const fs::path& script) {
        std::istringstream source{platform::ReadWholeFile(script).value_or("")};
        std::string line;
        for (int number = 1; std::getline(source, line); ++number) {
            const auto after = [&](std::string_view mark) -> std::optional<std::string> {
                const size_t at = line.find(mark);
                if (at == line.npos) return std::nullopt;
                return platform::ToUtf8(Trimmed(line.substr(at + mark.size())));
            };
            if (const auto text = after("' expect:")) {
                output.push_back({number, *text, false});
            } else if (const auto bracketed = after("' expect exactly:")) {
                output.push_back({number, bracketed->substr(1, bracketed->rfind(']') - 1), true});
            } else if (const auto code = after("' expect error:")) {
                error = script.filename().string() + ':' + std::to_string(number) + ": error " + *code + ':';
            } else if (const auto typed = after("' input:")) {
                input += *typed + '\n';
            }
        }
    }

    std::vector<Line> output;
    std::string error;  ///< How the error line starts; empty when the script is to succeed.
    std::string input;
};

class ScriptTest : public testing::Test {
public:
    explicit ScriptTest(fs::path script) : script_(std::move(script)) {}

    void TestBody() override {
        const Expectations expected{script_};
        const ScratchFolder folder;
        fs::copy(script_.parent_path(), folder.path(), fs::copy_options::recursive);
        const ProgramResult result = RunProgram({BuiltPath("bin/kxhost"), "run", script_.filename()}, expected.input);

        std::istringstream output{result.output};
        std::string line;
        for (const auto& [number, text, isExact] : expected.output) {
            if (!std::getline(output, line)) {
                ADD_FAILURE_AT(script_.c_str(), number) << "expected [" << text << "], but the output ended";
                break;
            }
            if ((isExact ? line : Trimmed(line)) != text) {
                ADD_FAILURE_AT(script_.c_str(), number) << "expected [" << text << "], got [" << line << "]";
            }
        }
        while (std::getline(output, line)) ADD_FAILURE() << "unexpected output [" << line << "]";

        if (expected.error.empty()) {
            EXPECT_EQ(result.errors, "");
            EXPECT_EQ(result.status, 0);
        } else {
            EXPECT_THAT(result.errors, testing::StartsWith(expected.error));
            EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
            EXPECT_THAT(result.status, testing::AnyOf(1, 2));
        }
    }

private:
    fs::path script_;
};

[[maybe_unused]] const bool kRegistered = [] {
    for (const fs::path& file : fs::recursive_directory_iterator{SourcePath("tests/scripts")}) {
        if (file.extension() != ".kxs") continue;
        if (const Expectations expected{file}; expected.output.empty() && expected.error.empty()) continue;
        testing::RegisterTest(file.parent_path().filename().c_str(), file.stem().c_str(), nullptr, nullptr,
                              file.c_str(), 1, [file]() -> testing::Test* { return new ScriptTest{file}; });
    }
    return true;
}();

}  // namespace
}  // namespace kx::test
