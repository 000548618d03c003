// Finding libraries and their entries, and calls of the shapes that the system's libraries lack.
#include <dlfcn.h>
#include <kx/native.h>

#include "tests/native/fixture_library.h"

namespace kx::test {
namespace {

class Libraries : public FixtureLibraryTest {
protected:
    static bool Loads(const std::string& name) {
        const HMOXLIBRARY library = MOXILOADLIBRARY(name.c_str(), nullptr);
        MOXIFREELIBRARY(library, nullptr);
        return library != 0;
    }
};

TEST_F(Libraries, AreFoundUnderTheirOtherNamesButNeverInTheCurrentFolder) {
    std::filesystem::create_directory("Sub");
    for (const char* name : {"Sub/libtools.so", "Sub/Mixed.so"}) std::filesystem::create_symlink("../fixture.so", name);

    for (const char* name : {"./fixture.so", "sub\\TOOLS.DLL", "Sub/tools", "Sub/Mixed.dll", "libm.so.6", "Z.DLL"}) {
        EXPECT_TRUE(Loads(name)) << name;
    }
    for (const char* name : {"fixture.so", "FIXTURE.DLL", "Sub/tools.exe", "Sub/", ""})
        EXPECT_FALSE(Loads(name)) << name;
    EXPECT_EQ(MOXILOADLIBRARY(nullptr, nullptr), 0);

    const std::string longest = "." + std::string(116, '/') + "fixture.so";
    EXPECT_TRUE(Loads(longest));
    EXPECT_FALSE(Loads(longest + "x")) << "cut to 127 characters, it would be another file";
}

TEST_F(Libraries, TheFixedOnesAreAlwaysThere) {
    const HMOXLIBRARY kernel = MOXILOADLIBRARY("kernel", nullptr);
    MOXIFREELIBRARY(kernel, nullptr);
    EXPECT_EQ(MOXILOADLIBRARY("KERNEL", nullptr), kernel);
    EXPECT_NE(MOXILOADLIBRARY("Gdi", nullptr), kernel);
    EXPECT_EQ(run("Declare Sub malloc Lib \"User\" ()\n" + InMain("malloc")), "error 35\n");

    EXPECT_EQ(run("Declare Function MoxVersion% Lib \"kx220e.dll\" ()\n" + InMain("Print MoxVersion() & \"\"")),
              std::to_string(MOXVERSION()) + "\n");
    EXPECT_EQ(run("Declare Sub malloc Lib \"KX220E.DLL\" ()\n" + InMain("malloc")), "error 35\n");
}

TEST_F(Libraries, AMissingLibraryIs48AndAMissingEntry35) {
    const std::pair<const char*, const char*> cases[] = {
        {"\"./nothing.so\"", "error 48\n"},         {"\"./script.kxs\"", "error 48\n"},
        {"\"./fixture.so\"", "error 35\n"},         {"\"./fixture.so\" Alias \"describe\"", "error 35\n"},
        {"\"./fixture.so\" Alias 3", "error 35\n"}, {"\"libm.so.6\" Alias 2", "error 35\n"}};
    for (const auto& [source, expected] : cases) {
        EXPECT_EQ(run("Declare Sub Absent Lib " + std::string{source} + " ()\n" + InMain("Absent")), expected)
            << source;
    }
}

TEST_F(Libraries, EntriesAreBoundByOrdinalOrInCapitalsAndTheLibraryGoesWithTheModule) {
    const MOXTYPE types[] = {MOX_TYPE_LONG, MOX_TYPE_LONG | MOX_TYPE_BYVAL};
    ASSERT_EQ(MOXREGISTERDLLPROC(instance(), "Twice", 1, types, "./fixture.so", 300), 0);
    EXPECT_EQ(run(R"(Declare Function Second2& Lib "./fixture.so" Alias 2 ()
                     Declare Function Shout& Lib "./fixture.so" ()
                     Sub Main
                         Print Twice(21) & " " & Second2() & " " & Shout()
                     End Sub)"),
              "42 7 7\n");
    EXPECT_EQ(dlopen("./fixture.so", RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST_F(Libraries, OrdinalsAreNotTakenFromAnotherLibrary) {
    std::filesystem::create_symlink(BuiltPath("tests/libkxdependent.so"), "dependent.so");
    const HMOXLIBRARY fixture = MOXILOADLIBRARY("./fixture.so", nullptr);
    const HMOXLIBRARY dependent = MOXILOADLIBRARY("./dependent.so", nullptr);
    EXPECT_NE(MOXIGETPROCADDR(dependent, "Whisper", nullptr), nullptr);
    EXPECT_EQ(MOXIGETPROCADDR(dependent, MOX_ORDINAL(2), nullptr), nullptr);
    MOXIFREELIBRARY(dependent, nullptr);
    MOXIFREELIBRARY(fixture, nullptr);
}

TEST_F(Libraries, TwelveMixedArgumentsArriveAndReferencesComeBack) {
    EXPECT_EQ(run(R"(
Declare Function Describe% Lib "./fixture.so" (ByVal out$, ByVal a%, ByVal b#, ByVal c&, ByVal d!, ByVal e$, _
                                               ByVal f@, g%, ByVal when As Double, h&, ByVal i%, j!)
Sub Main
    out$ = Space$(100) : g% = 7 : h& = 80000 : j! = 1.5
    n% = Describe(out$, -1, 2.5, -300000, .25, "five", 500000.0006@, g%, DateSerial(1900, 1, 2), h&, -9, j!)
    Print Left$(out$, n%)
    Print g% & " " & h& & " " & j!
End Sub)"),
              "-1 2.5 -300000 0.25 five 5000000006 7 3 80000 -9 1.5\n-1 -2 -3.5\n");
}

TEST_F(Libraries, RecordsArePackedAndStringsByReferenceAreDescriptors) {
    EXPECT_EQ(run(R"(
Type Item
    count As Integer
    price As Double
    code As String * 3
    serial As Long
End Type
Declare Sub Restock Lib "./fixture.so" (one As Item)
Declare Function Exchange$ Lib "./fixture.so" (s$)
Sub Main
    Dim one As Item
    one.count = 4 : one.price = 1.25 : one.code = "abc" : one.serial = 100
    Restock one
    Print one.count & " " & one.price & " " & one.code & " " & (one.serial - Len(one))
    s$ = "old text"
    Print Exchange(s$)
    Print s$
End Sub)"),
              "5 2.5 a-c 100\nold text\nnew\n");
}

TEST_F(Libraries, AnEmptyStringByValueIsNullUnlessTheHostSaysOtherwise) {
    const std::string script = "Declare Function NoText% Lib \"./fixture.so\" Alias \"IsNull\" (ByVal s$)\n" +
                               InMain(R"(Print NoText("") & NoText(e$) & NoText("x"))");
    EXPECT_EQ(run(script), "110\n");
    MOXSETINSTANCEFLAGS(instance(), MOX_INSTANCE_EMPTY_TEXT);
    EXPECT_EQ(run(script), "000\n");
}

TEST_F(Libraries, ARoutineMaySuspendTheScript) {
    const auto compiled = compile("Declare Function Later& Lib \"./fixture.so\" (ByVal n&)\n" +
                                  InMain("Open \"out\" For Output As #1\nPrint #1, \"=\" & Later(41);\nClose"));
    ASSERT_EQ(compiled.status, 0);
    EXPECT_EQ(MOXRUN(thread(), kModuleFile, nullptr), MOX_SUSPENDED);
    EXPECT_EQ(MOXRESUMETHREAD(thread(), MOX_RESUME_RETRY), 0);
    EXPECT_EQ(folder.read("out"), "=42");
}

}  // namespace
}  // namespace kx::test
