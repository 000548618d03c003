// Finding and reading the source and its include files.
#include <kx/file_system.h>

#include "tests/support/engine_fixture.h"

namespace kx::test {
namespace {

// Gives the name without an extension; the files written to the folder end in `.mox`, which the
// compiler has to add.
std::string Include(const std::string& name) {
    return "'$INCLUDE: \"" + name + "\"\n";
}

class SourceFiles : public EngineTest {
protected:
    // Calls the host interface directly, without callbacks or options, so that a null source can
    // be passed and the status is all there is to see.
    MOXSTATUS compileFile(const char* source) {
        return MOXCOMPILE(instance(), source, kModuleFile, nullptr, nullptr, nullptr, nullptr);
    }

    /// Installs the default hooks, with the changes that `change` makes.
    template <typename Change>
    void changeHooks(Change change) {
        FileSystemHooks hooks;
        // Starting from the hooks in force means that `change` sets just the ones it wants to
        // differ.
        ASSERT_EQ(MOXGETFILESYSTEM(instance(), &hooks, sizeof hooks), 0);
        change(hooks);
        ASSERT_EQ(MOXSETFILESYSTEM(instance(), &hooks, sizeof hooks), 0);
    }
};

TEST_F(SourceFiles, TheSourceHasADefaultExtensionButNoSearchPath) {
    folder.write("here.mox", "");
    folder.write("library/there.mox", "");
    ASSERT_EQ(MOXSETSOURCEPATH(instance(), "library"), 0);
    EXPECT_EQ(compileFile("here"), 0);
    // The same name that fails here as a source is found below as an include, because the search
    // path serves includes alone.
    EXPECT_EQ(compileFile("there"), 53);
    EXPECT_EQ(compileFile(nullptr), 64);
    EXPECT_EQ(compile(Include("there")).status, 0);
}

TEST_F(SourceFiles, MessagesNameTheIncludeFileAndItsOwnLine) {
    folder.write("outer.mox", "\n" + Include("inner") + "Using \"b\"\x1A not ) read");
    folder.write("inner.mox", "\r\r\r\rUsing \"a\"");
    const CompileOutcome outcome = compile(Include("outer") + "Using \"c\"\n");
    ASSERT_EQ(outcome.summary(), "63434@5 63434@3 63434@2");
    EXPECT_EQ(outcome.messages[0].source, "inner");
    EXPECT_EQ(outcome.messages[1].source, "outer");
    EXPECT_EQ(outcome.messages[2].source, kSourceFile);
}

// From `level2` to `level9` there are eight files inside one another, which works. Starting at
// `level1` makes nine, and the message names `level8`, the file that asks for one too many.
TEST_F(SourceFiles, IncludesNestEightDeep) {
    for (int level = 1; level < 9; ++level) {
        folder.write("level" + std::to_string(level) + ".mox", Include("level" + std::to_string(level + 1)));
    }
    folder.write("level9.mox", "Const Deepest = 9");
    EXPECT_EQ(run(Include("level2") + InMain("Print Deepest")), " 9 \n");

    const CompileOutcome outcome = compile(Include("level1"));
    // The status is signed and this number is above 32767, so it is compared as unsigned.
    EXPECT_EQ(static_cast<uint16_t>(outcome.status), 63296);
    EXPECT_EQ(outcome.messages.at(0).source, "level8");
}

TEST_F(SourceFiles, AnIncludeThatFailsEndsTheCompile) {
    folder.write("a.mox", "");
    const struct {
        const char* rest;
        MOXSTATUS status;
    } cases[] = {{"\"missing\"", 53}, {"a", 64}, {"\"a", 64}, {"\" \"", 64}, {"\"a\" b", 64}};
    for (const auto& [rest, status] : cases) {
        const CompileOutcome outcome = compile("'$INCLUDE " + std::string{rest} + "\nUsing \"never read\"\n");
        EXPECT_EQ(outcome.status, status) << rest;
        EXPECT_EQ(outcome.summary(), std::to_string(status) + "@1") << rest;
    }
    EXPECT_FALSE(folder.has(kModuleFile));
}

TEST_F(SourceFiles, AFileThatIsFoundButCannotBeOpened) {
    changeHooks([](FileSystemHooks& hooks) {
        // Refuses one file and hands all others to the default function, so the including script
        // itself can still be read.
        hooks.open = [](const char* path, uint16_t mode) -> HMOXFILE {
            return std::string_view{path}.ends_with("locked.mox") ? MOX_NO_FILE : MOXOPENFILE(path, mode);
        };
    });
    folder.write("locked.mox", "");
    EXPECT_EQ(compileFile("locked"), 64);
    const CompileOutcome outcome = compile(Include("locked"));
    EXPECT_EQ(outcome.summary(), "63295@1");
    EXPECT_EQ(static_cast<uint16_t>(outcome.status), 64524);
}

TEST_F(SourceFiles, AReadErrorIsNotTakenForTheEndOfTheFile) {
    // Taken for the end of the file, the -1 would leave an empty source, and that compiles without
    // a message.
    changeHooks([](FileSystemHooks& hooks) { hooks.read = [](HMOXFILE, void*, uint32_t) -> int32_t { return -1; }; });
    EXPECT_EQ(compile(InMain("")).status, 75);
    EXPECT_FALSE(folder.has(kModuleFile));
}

// One script is refused before the flag is set and prints 2 + 3 after it. Its second member access
// has a line continuation before the dot.
TEST_F(SourceFiles, TheHostCanLetBlanksStandBeforeAMember) {
    const std::string script = "Type T\nprint As Integer\nx As Integer\nEnd Type\n" +
                               InMain("Dim a(1) As T\na(1) .print = 2\na(1) _\n . x = 3\nPrint a(1).print + a(1) .x");
    EXPECT_NE(compile(script).status, 0);
    ASSERT_EQ(MOXSETINSTANCEFLAGS(instance(), MOX_INSTANCE_BRACKET_MEMBERS), 0);
    EXPECT_EQ(run(script), " 5 \n");
}

}  // namespace
}  // namespace kx::test
