// What the SQL scripts in tests/scripts/sql cannot set up for themselves: instance flags and the environment.
#include <kx/native.h>

#include "tests/native/fixture_library.h"
#include "tests/support/program.h"

namespace kx::test {
namespace {

// Two kinds of test share this fixture: those that set instance flags run their script through
// runMain, and those that depend on environment variables use runWith.
class Sql : public EngineTest {
protected:
    // Ends in a newline so that further statements can be appended, and leaves the connection
    // number in c& for them.
    static constexpr const char* kOpen = "c& = SQLOpen(\"DRIVER=SQLite3;Database=t.db\")\n";

    /// Runs the statements in a process of their own, with a variable that names the scratch folder or a file in it.
    std::string runWith(const std::vector<std::string>& variables, const std::string& statements) {
        // The command below names the script without a folder, so this relies on the scratch
        // folder being the current directory.
        folder.write("test.kxs", InMain(statements));
        std::vector<std::string> command{"env"};
        command.insert(command.end(), variables.begin(), variables.end());
        command.insert(command.end(), {BuiltPath("bin/kxhost"), "run", "test.kxs"});
        const ProgramResult result = RunProgram(command);
        // Errors follow the output, so an unexpected message breaks an exact comparison, and the
        // linker's trace on the error stream can be searched.
        return result.output + result.errors;
    }
};

TEST_F(Sql, WithoutADriverManagerEveryFunctionIs912) {
    // Err is set to 0 before each call, so each 912 printed comes from the call beside it and not
    // from an earlier one.
    const std::string statements = R"(
        Dim a(2, 2)
        On Error Resume Next
        Err = 0 : v = SQLOpen("DSN=x") : Print Err & " " & Error$
        Err = 0 : v = SQLClose(1000) : Print "" & Err
        Err = 0 : SQLError a() : Print "" & Err)";
    const std::string expected = "912 ODBC has not been installed on this computer\n912\n912\n";

    folder.write("broken/libodbc.so.2", "not a library");
    EXPECT_EQ(runWith({"LD_LIBRARY_PATH=" + folder.path("broken")}, statements), expected);
    // This library does load, unlike the text file above, so the failure comes later, when its
    // functions are looked up.
    std::filesystem::create_symlink(BuiltPath("tests/libkxfixture.so"), "libodbc.so.2");
    EXPECT_EQ(runWith({"LD_LIBRARY_PATH=" + folder.path()}, statements), expected) << "it lacks the functions";
}

TEST_F(Sql, DataSourcesAreListedFromTheFirstEachTime) {
    folder.write("odbcinst.ini", "[Lite]\nDriver=libsqlite3odbc.so\n");
    // Left empty so that the system adds no data source to the three of the user's file.
    folder.write("odbc.ini", "");
    folder.write("user.ini", "[one]\nDriver=Lite\nDatabase=t.db\n[two]\nDriver=Lite\n[three]\nDriver=Lite\n");
    // The first call fills both places of few() and returns 2. The next returns 3 and starts with
    // "one" again, not with "three", and leaves many(4) empty, which prints as -1. The last
    // returns 0 and few(1) still holds "one".
    EXPECT_EQ(runWith({"ODBCSYSINI=" + folder.path(), "ODBCINI=" + folder.path("user.ini")}, R"(
        Dim few(1 To 2), many(1 To 5)
        c& = SQLOpen("DSN=one")
        Print SQLGetSchema(c&, 1, , few()) & " " & few(2)
        Print SQLGetSchema(c&, 1, , many()) & " " & many(1) & " " & many(3) & " " & IsEmpty(many(4))
        Print SQLGetSchema(c&, 8, , few()) & " " & few(1))"),
              "2 two\n3 one three -1\n0 one\n");
}

TEST_F(Sql, TheHostMayHaveRowsComeFirst) {
    MOXSETINSTANCEFLAGS(instance(), MOX_INSTANCE_TRANSPOSE_QUERIES);
    // Rows run along the first dimension: index 1 takes the headings x and y, and 2 and 3 take two
    // of the three rows, hence the 2 returned. Column 5 holds row numbers, so a(3, 5) is 2 and the
    // data begin at column 6.
    EXPECT_EQ(runMain(std::string{kOpen} + R"(
        Dim a(1 To 3, 5 To 8)
        n = SQLExecQuery(c&, "SELECT 'a' AS x, 'b' AS y UNION ALL SELECT 'c', 'd' UNION ALL SELECT 'e', 'f'")
        Print SQLRetrieve(c&, a(), , , 1, 1) & a(1, 6) & a(1, 7) & a(3, 5) & a(3, 6) & a(3, 7))"),
              "2xy2cd\n");
}

TEST_F(Sql, AFailedWriteIsNoRowCount) {
    // Every write to /dev/full fails for want of space. The query still returns 1 for its one
    // column, and the -1 after it is the failed write.
    std::filesystem::create_symlink("/dev/full", "full.txt");
    EXPECT_EQ(runMain(std::string{kOpen} + R"(Print SQLExecQuery(c&, "SELECT 1") & SQLRetrieveToFile(c&, "full.txt"))"),
              "1-1\n");
}

TEST_F(Sql, ConnectionsBelongToOneInstanceAndEndWithIt) {
    // Exclusive mode keeps the lock after the write that takes it, so the database stays locked
    // for as long as this connection is open. The script leaves it open and passes its number on
    // in a file.
    const std::string locks = kOpen + std::string{R"(
        n = SQLExecQuery(c&, "PRAGMA locking_mode = EXCLUSIVE")
        n = SQLExecQuery(c&, "CREATE TABLE t AS SELECT 0")
        Open "number" For Output As #1 : Print #1, c& : Close)"};
    ASSERT_EQ(compile(InMain(locks), "", nullptr, "locks.mxe").status, 0);
    HMOX other = nullptr;
    HMOXTHREAD otherThread = nullptr;
    ASSERT_EQ(MOXINITIATE(&other, 0), 0);
    ASSERT_EQ(MOXCREATETHREAD(other, &otherThread), 0);
    ASSERT_EQ(MOXRUN(otherThread, "locks.mxe", nullptr), 0);

    // While the other instance lives, its number is refused here and its lock makes the insert
    // fail. Once it is terminated the insert returns 1, which shows that the connection was closed
    // and the lock released; the number stays refused.
    const std::string tries = R"(
        Dim a(0, 0)
        Open "number" For Input As #1 : Input #1, foreign& : Close
        Print SQLClose(foreign&) & " " & _
              SQLRequest("DRIVER=SQLite3;Database=t.db;Timeout=1", "INSERT INTO t SELECT 1", , , , a()))";
    EXPECT_EQ(runMain(tries), "-1 -1\n");
    EXPECT_EQ(MOXTERMINATE(other), 0);
    EXPECT_EQ(runMain(tries), "-1 1\n");
}

TEST_F(Sql, AScriptThatUsesNoneLoadsNoDriverManager) {
    // The dynamic linker names each library that it loads.
    const std::string loaded = runWith({"LD_DEBUG=files"}, "Print 1");
    // Shows that the trace was written at all; without this, finding no libodbc would prove
    // nothing.
    EXPECT_NE(loaded.find("libKX220E"), std::string::npos);
    EXPECT_EQ(loaded.find("libodbc"), std::string::npos);
}

}  // namespace
}  // namespace kx::test
