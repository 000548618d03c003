// No text crashes or hangs the compiler, and result 0 always comes with a module that loads.
#include <kx/modules.h>

#include <cstdio>
#include <random>

#include "tests/compiler/corpus.h"
#include "tests/support/engine_fixture.h"

namespace kx::test {
namespace {

// Builds the oversized inputs of these tests. A count of zero or less gives an empty text.
std::string Repeated(std::string_view piece, int count) {
    std::string text;
    while (count-- > 0) text += piece;
    return text;
}

// Runs texts through `compileSoundly`, which ties the status, the messages and the module file to
// each other, so a test need only supply the text.
class OddSources : public EngineTest {
protected:
    /// Compiles, and checks that there is a sound module exactly if the result says so.
    CompileOutcome compileSoundly(const std::string& text, const char* options = "") {
        // A module left by an earlier compile would otherwise pass for the product of this one.
        std::remove(kModuleFile);
        CompileOutcome outcome = compile(text, options);
        EXPECT_EQ(folder.has(kModuleFile), outcome.status == 0) << text;
        EXPECT_TRUE(outcome.status == 0 || !outcome.messages.empty()) << text;
        // Loading may well fail for want of a library, but never because the module is damaged.
        constexpr MOXSTATUS kDamagedModule = -1013;
        // Loading is tried only when a module was promised. One status alone counts as failure
        // here, so a script that needs an absent library still passes.
        if (outcome.status == 0) {
            EXPECT_NE(MOXDUMPMODULE(instance(), kModuleFile), kDamagedModule) << text;
        }
        return outcome;
    }
};

// Nearly all of these stop in the middle of their last line. The text after `\x1A` would not
// parse, so the empty summary shows that reading ends at that character.
TEST_F(OddSources, TheLastLineNeedsNoEnd) {
    for (const char* text : {"", "\n", "'", "' done", "Rem", "Rem done", "'$CSTRINGS", "Dim a", "Dim a:",
                             "Sub Main\nEnd Sub ' done", "Sub Main\nEnd Sub\n' done", "Dim a\x1A not ) read"}) {
        EXPECT_EQ(compileSoundly(text).summary(), "") << text;
    }
}

// The accepted side of limits whose refused side is in `SyntaxErrors.InTokens`: a string of 1023
// characters against 1024, a name of 40 against 41.
TEST_F(OddSources, WhatJustFitsIsAccepted) {
    EXPECT_EQ(runMain("Print Len(\"" + std::string(1023, 'x') + "\")"), " 1023 \n");
    EXPECT_EQ(runMain(std::string(40, 'n') + " = 1 : Print " + std::string(40, 'N')), " 1 \n");
    EXPECT_EQ(runMain("Print " + Repeated("( ", 1000) + "1" + Repeated(" )", 1000)), " 1 \n");
    // `Loop Until 1` leaves its loop after one pass, so 200 nested loops still print once.
    EXPECT_EQ(runMain(Repeated("Do\n", 200) + "Print 1\n" + Repeated("Loop Until 1\n", 200)), " 1 \n");
}

TEST_F(OddSources, WhatIsTooBigGetsItsMessage) {
    const struct {
        std::string statements;
        int firstMessage;
    } cases[] = {
        {Repeated("If 1 Then\n", 1000), 63535},
        {"a" + Repeated(".b", 5000), 63535},
        {Repeated("a = a + 1\n", 5000), 63231},
        {"Dim a%\na = a" + Repeated(" + a", 20000), 63231},
        {"On a GoTo b" + Repeated(", b", 20000) + "\nb:", 63231},
        {"Select Case a\n" + Repeated("Case 1 To 2, 3\n", 2000) + "End Select", 63231},
        // Each level would double the size of the reference.
        {"Dim m(1, 1) As T\nWith m(0, 0)\n" + Repeated("With m(.x, .x)\n", 60), 63231},
        {"MsgBox 1" + Repeated(", 1", 20000), 63206},
        {Repeated("[", 200000), 63445},
    };
    for (const auto& [statements, firstMessage] : cases) {
        for (const char* options : {"", "-O"}) {
            const CompileOutcome outcome = compile("Type T\nx As Integer\nEnd Type\n" + InMain(statements), options);
            ASSERT_NE(outcome.status, 0) << statements.substr(0, 40);
            // Just the first message is compared, since one oversized construct may bring others
            // after it.
            EXPECT_EQ(outcome.messages.at(0).code, firstMessage) << statements.substr(0, 40);
        }
    }
}

TEST_F(OddSources, TheErrorCountDoesNotWrapAround) {
    // Every stray `Wend` is an error, and 65536 is 2^16: a count cut to 16 bits would be 0 and
    // read as success. The result has to stop at 32767.
    EXPECT_EQ(compileSoundly(InMain(Repeated("Wend\n", 65536))).status, 32767);
}

TEST_F(OddSources, ScriptsWithPiecesCutOutOrMovedAbout) {
    // A fixed seed makes the same edits on every run, as long as the scripts and their order stay
    // the same.
    std::mt19937 random{1};
    for (const std::string& subject : CorpusFolders()) {
        for (const std::string& script : CorpusScripts(subject)) {
            const std::string whole = ReadFile(script);
            // Picks a place just after a blank, a line end or a parenthesis, so that pieces tend
            // to begin at a token. With none before it, `npos + 1` wraps to 0, the start. The
            // script must not be empty, as its size is the divisor.
            const auto somewhere = [&] { return whole.find_last_of(" \n(", random() % whole.size()) + 1; };
            for (int round = 0; round < 12 && !HasFailure(); ++round) {
                std::string text = whole;
                const size_t at = somewhere();
                // Round 0 drops the whole rest of the script; later rounds drop 0 to 11
                // characters.
                const size_t cut = round == 0 ? text.npos : random() % 12;
                const size_t from = somewhere();
                text.replace(at, cut, whole, from, random() % 12);
                compileSoundly(text, round % 2 == 0 ? "-O" : "-ZA");
            }
        }
    }
}

}  // namespace
}  // namespace kx::test
