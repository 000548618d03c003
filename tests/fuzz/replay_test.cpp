// Runs each fuzz target on its seeds and on the inputs that once found a fault. A fault ends the process.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fuzz/targets/targets.h"
#include "tests/support/locations.h"
#include "tests/support/program.h"
#include "tests/support/scratch_folder.h"

namespace kx::fuzz {
namespace {

class Replay : public testing::TestWithParam<const Target*> {};

TEST_P(Replay, SurvivesItsSeedsAndCases) {
    const test::ScratchFolder folder;
    const Inputs inputs = KnownInputs(*GetParam(), test::SourcePath(""));
    EXPECT_FALSE(inputs.empty());
    for (const std::string& input : inputs) {
        // Without room to spare, so that the address sanitiser sees a read beyond the end.
        const std::vector<char> bytes(input.begin(), input.end());
        RunTarget(*GetParam(), {bytes.data(), bytes.size()});
    }
}

/// The lines of `text`, each without its line feed.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream{text};
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

TEST(FuzzCommand, ListsEveryTargetWithoutBuildingAnything) {
    std::set<std::string> sorted;
    for (const Target* target : AllTargets()) sorted.insert(target->name);
    std::string names;
    for (const std::string& name : sorted) names += (names.empty() ? "" : " ") + name;
    const std::string list = "kx: the targets are: " + names;
    // Anything more, such as a line of a build or an installation before the list, would be a line too many.
    const struct {
        std::string name;
        std::vector<std::string> lines;
    } cases[] = {{"", {list}}, {"nosuch", {"kx: there is no fuzz target 'nosuch'", list}}};
    for (const auto& [name, lines] : cases) {
        const test::ProgramResult result = test::RunProgram({test::SourcePath("kx"), "fuzz", name});
        EXPECT_EQ(result.status, 2) << name;
        EXPECT_EQ(Lines(result.errors), lines) << name;
        EXPECT_EQ(result.output, "") << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, Replay, testing::ValuesIn(AllTargets().begin(), AllTargets().end()),
                         [](const auto& each) { return each.param->name; });

}  // namespace
}  // namespace kx::fuzz
