// What must not matter to any script: the peephole pass, the kind of line end, and the process that compiles it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/compiler/corpus.h"
#include "tests/support/locations.h"
#include "tests/support/program.h"
#include "tests/support/scratch_folder.h"

namespace kx::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kModule = "compiled.mxe";

struct Outcome {
    std::string output;  ///< The compiler's messages, and what the script printed.
    std::string module;  ///< Empty if there were errors.
};

std::string WithLineEnds(const std::string& text, std::string_view lineEnd) {
    std::string result;
    std::istringstream lines{text};
    for (std::string line; std::getline(lines, line);) {
        if (line.ends_with('\r')) line.pop_back();
        result.append(line).append(lineEnd);
    }
    return result;
}

std::string InputOf(const std::string& text) {
    constexpr std::string_view kMark = "' input: ";
    std::string input;
    std::istringstream lines{text};
    for (std::string line; std::getline(lines, line);) {
        if (const size_t at = line.find(kMark); at != line.npos) input += line.substr(at + kMark.size()) + '\n';
    }
    return input;
}

/// Compiles `text` in place of `script`, in a fresh copy of its folder.
Outcome Compile(const fs::path& script, const std::string& text, const char* options, bool runs) {
    const ScratchFolder folder;
    fs::copy(script.parent_path(), folder.path(), fs::copy_options::recursive);
    folder.write(script.filename().string(), text);

    std::vector<std::string> command{BuiltPath("tests/compile_and_run"), script.filename(), kModule, options};
    if (runs) command.push_back("run");
    const ProgramResult result = RunProgram(command, InputOf(text));
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.status, folder.has(kModule) ? 0 : 1);
    EXPECT_TRUE(result.status == 0 || text.find("' expect error:") != text.npos) << result.output;
    return {result.output, folder.has(kModule) ? folder.read(kModule) : ""};
}

class Corpus : public testing::TestWithParam<std::string> {};

TEST_P(Corpus, PrintsTheSameWhenOptimised) {
    for (const std::string& script : CorpusScripts(GetParam())) {
        SCOPED_TRACE(script);
        const std::string text = ReadFile(script);
        EXPECT_EQ(Compile(script, text, "-O", true).output, Compile(script, text, "", true).output);
    }
}

// Each compile is a process of its own, so this also shows that no address or leftover gets into a module.
TEST_P(Corpus, GivesTheSameModuleWhateverItsLineEnds) {
    for (const std::string& script : CorpusScripts(GetParam())) {
        SCOPED_TRACE(script);
        const std::string text = WithLineEnds(ReadFile(script), "\n");
        const Outcome first = Compile(script, text, "-w1", false);
        for (const std::string& variant :
             {text, text.substr(0, text.size() - 1), WithLineEnds(text, "\r\n"), WithLineEnds(text, "\r")}) {
            const Outcome other = Compile(script, variant, "-w1", false);
            EXPECT_EQ(other.output, first.output);
            EXPECT_TRUE(other.module == first.module);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, Corpus, testing::ValuesIn(CorpusFolders()),
                         [](const auto& folder) { return folder.param; });

}  // namespace
}  // namespace kx::test
