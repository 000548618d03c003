// Runs each fuzz target on its seeds and on the inputs that once found a fault. A fault ends the process.
#include <gtest/gtest.h>

#include <set>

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

TEST(FuzzCommand, ListsEveryTargetWithoutBuildingAnything) {
    std::set<std::string> sorted;
    for (const Target* target : AllTargets()) sorted.insert(target->name);
    std::string names;
    for (const std::string& name : sorted) names += (names.empty() ? "" : " ") + name;
    for (const std::string name : {"", "nosuch"}) {
        const test::ProgramResult result = test::RunProgram({test::SourcePath("kx"), "fuzz", name});
        EXPECT_EQ(result.status, 2) << name;
        EXPECT_TRUE(result.errors.ends_with(" the targets are: " + names + "\n")) << result.errors;
        EXPECT_EQ(name.empty(), result.errors.find("nosuch") == std::string::npos) << result.errors;
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, Replay, testing::ValuesIn(AllTargets().begin(), AllTargets().end()),
                         [](const auto& each) { return each.param->name; });

}  // namespace
}  // namespace kx::fuzz
