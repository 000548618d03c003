// What scripts alone cannot show of files: other processes, other programs' files, and the search that hosts get.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <ctime>

#include "platform/files/directory_search.h"
#include "platform/files/settings.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/program.h"

namespace kx::test {
namespace {

class FilesTest : public EngineTest {
protected:
    /// Runs statements in a process of their own, and gives the error number they leave.
    static int errorInOtherProcess(const std::string& statements) {
        // With On Error Resume Next a failing statement does not end the script, so the last line
        // still prints the error number, or 0.
        const std::string script = "On Error Resume Next\n" + statements + "\nPrint Err";
        // stoi skips the space that Print puts before a number and stops at the one after it. The
        // statements must print nothing themselves, or their output would be read as the error.
        return std::stoi(RunWithKxhost(InMain(script)).output);
    }
};

TEST_F(FilesTest, ShareModesHoldBetweenProcesses) {
    folder.write("shared.txt", "precious\r\n");
    // The file stays open in this process after runMain returns, until MOXRESET below, so the lock
    // is in force while the other processes try.
    ASSERT_EQ(runMain(R"(Open "shared.txt" For Input Lock Write As #1)"), "");
    EXPECT_EQ(errorInOtherProcess(R"(Open "shared.txt" For Output As #1)"), 70);
    // Refused because this process already has the file open for reading, which the newcomer wants
    // to forbid.
    EXPECT_EQ(errorInOtherProcess(R"(Open "shared.txt" For Input Lock Read As #1)"), 70);
    EXPECT_EQ(errorInOtherProcess(R"(Open "shared.txt" For Input As #1)"), 0);
    // Opening for output empties a file, so this shows that the refused Open was stopped before it
    // did so.
    EXPECT_EQ(folder.read("shared.txt"), "precious\r\n");

    ASSERT_EQ(MOXRESET(instance()), 0);
    EXPECT_EQ(errorInOtherProcess(R"(Open "shared.txt" For Append As #1)"), 0);
}

TEST_F(FilesTest, LocksHoldBetweenProcesses) {
    folder.write("shared.txt", "one.\r\ntwo.\r\n");
    // With records of 6 bytes, record 2 is bytes 7 to 12, exactly the second line, "two.\r\n".
    ASSERT_EQ(runMain(R"(Open "shared.txt" For Random As #1 Len = 6: Lock #1, 2)"), "");
    // Only what touches bytes 7 to 12 fails. Record 3 begins at byte 13 and can be written, and
    // the first line can be read even though the next bytes are locked. Locking or emptying the
    // whole file covers the record and is refused.
    const std::pair<const char*, int> cases[] = {
        {R"(Open "shared.txt" For Random As #1 Len = 6: Put #1, 2, n%)", 70},
        {R"(Open "shared.txt" For Random As #1 Len = 6: Put #1, 3, n%)", 0},
        {R"(Open "shared.txt" For Input As #1: Line Input #1, t$)", 0},
        {R"(Open "shared.txt" For Input As #1: Line Input #1, t$: Line Input #1, t$)", 70},
        {R"(Open "shared.txt" For Input As #1: Lock #1)", 70},
        {R"(Open "shared.txt" For Append As #1: Seek #1, 7: Print #1, "x")", 70},
        {R"(Open "shared.txt" For Output As #1)", 70}};
    for (const auto& [statements, error] : cases) EXPECT_EQ(errorInOtherProcess(statements), error) << statements;
}

TEST_F(FilesTest, AReaderSeesWhatOthersWriteBetweenItsStatements) {
    folder.write("log.txt", "one\r\ntwo\r\n");
    ASSERT_EQ(runMain(R"(Open "log.txt" For Input As #1: Line Input #1, t$)"), "");
    // "one" and its CR LF take 5 bytes, so byte 6 is where the reader stands. This writes over
    // "two" and adds a line; a reader that kept bytes read ahead by its first statement would
    // still give the old text.
    ASSERT_EQ(errorInOtherProcess(R"(Open "log.txt" For Append As #1: Seek #1, 6: Print #1, "TWO": Print #1, "3")"), 0);
    EXPECT_EQ(runMain("Input #1, t$, n%: Print t$; n%; EOF(1)"), "TWO 3 -1 \n");
}

TEST_F(FilesTest, AFileWithLineFeedsKeepsThem) {
    folder.write("linux.txt", "first, line\n\n1,2\n3\n");
    // The file's lines end in a lone LF, so what is appended ends that way too, instead of in CR
    // LF. Input goes on across line ends: x% and y% share a line, and z% is on the next.
    EXPECT_EQ(runMain(R"(Open "linux.txt" For Append As #1: Print #1, "more": Write #1, 4: Close
                         Open "linux.txt" For Input As #1
                         Line Input #1, a$: Line Input #1, b$: Input #1, x%, y%, z%, c$, v
                         Print a$; "|"; b$; "|"; x%; y%; z%; c$; v; EOF(1))"),
              "first, line|| 1  2  3 more 4 -1 \n");
    EXPECT_EQ(folder.read("linux.txt"), "first, line\n\n1,2\n3\nmore\n4\n");
}

TEST_F(FilesTest, ASizeBeyondALongOverflows) {
    // 2^31 bytes is one more than the largest Long, 2147483647. Extending the file by truncate
    // writes no data.
    ASSERT_EQ(truncate(folder.write("big.dat", "").c_str(), int64_t{1} << 31), 0);
    EXPECT_EQ(runMain(R"(Print FileLen("big.dat"))"), "error 6\n");
    EXPECT_EQ(runMain(R"(Open "big.dat" For Binary As #1: Print LOF(1))"), "error 6\n");
}

TEST_F(FilesTest, DrivesComeFromTheSettings) {
    folder.write("data/sub/a.txt", "");
    auto settings = platform::Settings::Load(platform::kSystemSettingsName);
    settings.set("drives", "D", folder.path("data"));
    ASSERT_TRUE(settings.save());
    // "D:*.txt" has no backslash, so it searches the current directory of D, which ChDir has made
    // sub, while "D:\" is the root, the folder named in the settings. SUB finds sub, and CurDir$
    // gives the name as the disk spells it. ChDrive "c" goes back to the usual drive.
    EXPECT_EQ(runMain(R"(ChDir "d:\SUB": Print CurDir$("d"); " "; Dir$("D:*.txt"); " "; Dir$("D:\", 16)
                         ChDrive "d": Print CurDir$: ChDrive "c")"),
              "D:\\sub a.txt sub\nD:\\sub\n");
}

TEST_F(FilesTest, AHiddenFileIsFoundOnlyOnRequest) {
    folder.write("a.txt", "");
    // 3 is read-only (1) plus hidden (2). The first Dir$ asks for no attributes and finds nothing;
    // the second passes 2 and finds the file.
    const std::string output = runMain(R"(SetAttr "a.txt", 3: Print GetAttr("a.txt"); Dir$("a.*"); "|"; Dir$("a.*", 2)
                                          SetAttr "a.txt", 0: Print GetAttr("a.txt"))");
    // Attributes need extended attributes, which not every file system takes. Where this probe of
    // the current directory fails, SetAttr is expected to fail with error 53.
    const bool hasExtendedAttributes = setxattr(".", "user.probe", "", 0, 0) == 0;
    EXPECT_EQ(output, hasExtendedAttributes ? " 3 |a.txt\n 0 \n" : "error 53\n");
}

TEST_F(FilesTest, HostsCanSearch) {
    folder.write("found/A rather long name.txt", "12345");
    folder.write("found/b.txt", "");
    folder.write("found/\xE2\x86\x92.txt", "");  // an arrow, which the code page lacks, and comes as it is
    std::tm local{.tm_sec = 7, .tm_min = 4, .tm_hour = 15, .tm_mday = 2, .tm_mon = 0, .tm_year = 150, .tm_isdst = -1};
    // UTIME_OMIT leaves the access time alone; only the time of modification is set.
    const timespec in2050[] = {{0, UTIME_OMIT}, {std::mktime(&local), 0}};
    const timespec in1970[] = {{0, UTIME_OMIT}, {100'000, 0}};
    utimensat(AT_FDCWD, "found/A rather long name.txt", in2050, 0);
    utimensat(AT_FDCWD, "found/b.txt", in1970, 0);
    // File times have a resolution of two seconds, so 15:04:07 shows as 3:04:06. The other file's
    // time, in January 1970, lies before 1980, the first year that can be stored, and is held at 1
    // January 1980.
    EXPECT_EQ(runMain(R"(Print FileDateTime("found\a*.txt"); "|"; FileDateTime("found\b.txt"))"),
              "1/2/2050 3:04:06 PM|1/1/80\n");

    MOX_FINDRECORD record;
    ASSERT_EQ(FINDFIRST(nullptr, "FOUND\\*.TXT", 0, &record), 0);
    EXPECT_STREQ(record.longName, "A rather long name.txt");
    // The short name holds the first 12 characters of the long one.
    EXPECT_STREQ(record.name, "A rather lon");
    EXPECT_EQ(+record.size, 5U);
    // The year is counted from 1980, so 2050 is 70, above 4 bits of month and 5 bits of day.
    EXPECT_EQ(+record.date, 70 << 9 | 1 << 5 | 2);
    // Seconds are stored in pairs: 7 / 2 gives 3.
    EXPECT_EQ(+record.time, 15 << 11 | 4 << 5 | 3);

    // The file just found disappears and the current directory changes in the middle of the
    // search. FINDNEXT must still go on in the same directory, so it can depend on neither.
    ASSERT_EQ(unlink("found/A rather long name.txt"), 0);
    ASSERT_EQ(chdir("found"), 0);
    ASSERT_EQ(FINDNEXT(nullptr, &record), 0);
    EXPECT_STREQ(record.name, "b.txt");
    ASSERT_EQ(FINDNEXT(nullptr, &record), 0);
    EXPECT_STREQ(record.longName, "\xE2\x86\x92.txt");
    EXPECT_EQ(FINDNEXT(nullptr, &record), MOX_FIND_NO_MORE_FILES);
    // Relative to the new current directory, "none" does not exist, which is a different error
    // from a search that has run out.
    EXPECT_EQ(FINDFIRST(nullptr, "none\\*.*", 0, &record), MOX_FIND_PATH_NOT_FOUND);
}

TEST_F(FilesTest, EveryNameThatDirGivesLeadsBackToItsFile) {
    // UTF-8 of a letter the code page has, and of one it lacks, and a Latin-1 name, which a UTF-8 script takes as
    // bytes.
    for (const char* name : {"caf\xC3\xA9.txt", "\xE2\x98\x95.txt", "caf\xE9 latin.txt"}) {
        folder.write(std::string{"names/"} + name, "1234");
    }
    // Every step uses the name that Dir$ gave: rename away and back, measure, delete. A name that
    // led elsewhere would raise an error or leave a file behind. Three files of 4 bytes make 12,
    // and Dir$ keeps its place although the files change under it.
    EXPECT_EQ(runMain(R"(ChDir "names": f$ = Dir$("*.txt")
    Do While f$ <> ""
        Name f$ As "moved": Name "moved" As f$: n = n + FileLen(f$): Kill f$: f$ = Dir$
    Loop
    Print n)"),
              " 12 \n");
    EXPECT_FALSE(folder.has("names/caf\xE9 latin.txt"));
    EXPECT_FALSE(folder.has("names/caf\xC3\xA9.txt"));
}

TEST_F(FilesTest, AFailedReadIsNotTheEndOfTheFile) {
    // Nothing is mapped at address 0, so the start of this file cannot be read.
    EXPECT_EQ(runMain(R"(Open "/proc/self/mem" For Binary Access Read As #1: Get #1, 1, n&)"), "error 71\n");
    // Number 1 is still open from the script before, so it is closed first. Reading by lines has
    // to report the failure just as Get does.
    EXPECT_EQ(runMain(R"(Close: Open "/proc/self/mem" For Input As #1: Line Input #1, s$)"), "error 71\n");
}

TEST_F(FilesTest, OpenSaysWhenTheProcessHasNoDescriptorLeft) {
    // The sanitizer needs descriptors of its own the first time it meets a class, so let it meet them now.
    EXPECT_EQ(runMain("On Error Resume Next: Open \"none\" For Input As #1: Print Err"), " 53 \n");

    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    // Only the soft limit drops. The hard limit stays, so the process may raise the soft one again
    // below.
    const rlimit lowered{100, before.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    // Standard input, output and error already take descriptors, so fewer than 100 files can open.
    // Close does not reset Err, which still holds the error of the last failed Open.
    const std::string output = runMain(R"(
        On Error Resume Next
        For n = 1 To 100: Open "f" & n For Output As #n: Next
        Close
        Print Err)");
    // Restored before the result is checked, so a failed check cannot leave the low limit to later
    // tests.
    setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_EQ(output, " 67 \n");
}

TEST(FilePatterns, MatchNameAndExtensionApart) {
    // The last dot divides the name: "a.tar.gz" is "a.tar" and "gz", so "a.*" does not match it. A
    // question mark at the end of a part may match nothing, but in the middle it needs a
    // character. A star must try again after a false start: in "a-b-c" the first hyphen is not the
    // one before c. Brackets are plain characters.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"plain", "*.*", true},      {"a.txt", "*", false},       {"a.tar.gz", "*.tar.gz", true},
        {"a.tar.gz", "a.*", false},  {"ab.c", "ab??.c??", true},  {"ac.c", "a?c.c", false},
        {"a-b-c.x", "a*-c.x", true}, {"a-b-d.x", "a*c.x", false}, {"[1].x", "[1].*", true},
        {"1.x", "[1].*", false},     {"\xC4.x", "\xE4*.x", true}};
    for (const auto& [name, pattern, matches] : cases) {
        EXPECT_EQ(platform::MatchesPattern(name, pattern), matches) << name << " against " << pattern;
    }
}

// Names and patterns as a search spells them: in the code page when all of one is there, else UTF-8 throughout. A
// character that the code page lacks is matched whole, and by itself alone; text that is not UTF-8 byte by byte.
TEST(FilePatterns, MatchWholeCharacters) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"Ĝx.txt", "Č*.txt", false},
        {"éĜ.x", "éČ.x", false},
        {"É→.x", "é→.x", true},
        {"→.txt", "?.txt", true},
        {"é→.x", "??.x", true},
        {"é→.x", "?.x", false},
        {"Ĝ.x", "*\x9C.x", false},
        {"éĜ.x", "*\x9C.x", false},
        {"a→b.x", "*B.x", true},
        {"é→.x", "*\x92.x", false},
        {"\xE9\x92.x", "*\x92.x", true},
        {"éČ.x", "\xC9*.X", true},
        {"\xE9\xE2\x86\x92.x", "*\x92.x", true},  // "éâ†’" in the code page
        {"\xE9\xE2\x86\x92.x", "??.x", false},
        {"\xE9\xE2\x86\x92.x", "\xC9\xC2??.x", true}};
    for (const auto& [name, pattern, matches] : cases) {
        EXPECT_EQ(platform::MatchesPattern(name, pattern), matches) << name << " against " << pattern;
    }
}

}  // namespace
}  // namespace kx::test
