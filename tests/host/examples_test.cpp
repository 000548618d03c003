// The example scripts that need nothing but a terminal.
#include <gmock/gmock.h>

#include "tests/support/locations.h"
#include "tests/support/program.h"
#include "tests/support/scratch_folder.h"

namespace kx::test {
namespace {

TEST(Examples, RunFromAnyFolder) {
    const ScratchFolder folder;
    // Two lines and three words, the counts that the word_count case expects. Its pattern is
    // relative, so it matches only from the folder that holds notes.
    folder.write("notes/a.txt", "one two\n  three\n");
    // The calendar's date is read month first: 2/1/2028 is 1 February, a Tuesday.
    const struct {
        std::string name, argument, expected;
    } cases[] = {
        {"hello", "Ann", "Hello, Ann!\n"},
        {"loan", "", "Monthly payment: 386.66\n"},
        {"calendar", "2/1/2028", "February 2028\n Su Mo Tu We Th Fr Sa\n        1  2  3  4  5\n"},
        {"word_count", "notes/*.txt", " 2             3            a.txt\n"},
        {"primes", "20", " 2  3  5  7  11  13  17  19 \n"},
        {"primes", "40000", "An array's bounds end at 32767"},
        {"libraries", "", "The checksum of 123456789 is CBF43926\n"},
        {"callback", "", " 1  2  5  6  10  11  14  15  19  20 \n"},
        {"database", "", "Venus         0\nFailed with "},
    };
    for (const auto& [name, argument, expected] : cases) {
        const ProgramResult result =
            RunProgram({BuiltPath("bin/kxhost"), "run", SourcePath("examples/scripts/" + name + ".kxs"), argument});
        // Only a part has to match, so an expected text can stop before what varies, as "Failed
        // with " does.
        EXPECT_THAT(result.output, testing::HasSubstr(expected)) << name;
        // Holds for the failing cases too: their messages are looked for in the output.
        EXPECT_EQ(result.errors, "") << name;
    }
}

}  // namespace
}  // namespace kx::test
