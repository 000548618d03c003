// Scripts against real servers: the two samples, which must behave alike, and one on the bus that misbehaves.
#include "platform/docfile/storage.h"
#include "tests/automation/server_fixture.h"
#include "tests/support/locations.h"

namespace kx::test {
namespace {

// Runs each test twice, with the parameter false for the library in the process and true for the
// server on the bus. Both runs share their expected texts, so a difference between the two servers
// fails one of them.
class Shelf : public ServerTest, public testing::WithParamInterface<bool> {
protected:
    Shelf() {
        if (!GetParam()) {
            installShelfInProcess();
            return;
        }
        // The service file is written before the daemon starts, and no server is started by hand:
        // the first request for the shelf does that.
        installShelfOnBus();
        startBus();
    }

    /// Beside the shelf that is made to ask.
    std::string objectsAlive() { return runMain(R"(Print "" & CreateObject("Sample.Shelf").LiveObjects - 1)"); }
};

INSTANTIATE_TEST_SUITE_P(Sample, Shelf, testing::Bool(), [](auto info) { return info.param ? "OnBus" : "InProcess"; });

TEST_P(Shelf, RunsTheSampleScriptAndLeavesNothingAlive) {
    EXPECT_EQ(run(ReadFile(SourcePath("examples/servers/shelf.kxs"))),
              "2 books; the second is Bestiary, of 310 pages\n"
              "One book, one object\n"
              "Took Bestiary (310)\n"
              "440 Shelf: There is no such book\n"
              "438 No such property or method\n"
              "1 left, after 2 rejections\n"
              "2 objects alive\n");
    // The shelf made for asking counts as 1, and 1 - 1 is 0. Whatever the sample script had failed
    // to release would raise the number.
    EXPECT_EQ(objectsAlive(), "0\n");
}

TEST_P(Shelf, IsFoundByClassByFileAndByBoth) {
    folder.write("Mine.Shelf", "One\nTwo\n");
    folder.write("plain.txt", "Three\n");
    // The statements share a and b, so their order matters. The extension of plain.txt leads to no
    // class: the file opens when Sample.Shelf is given, is found by its name alone while b holds
    // it (-1), and is "no such object" once b is Nothing. As a path, the last name would lead to
    // the installed shelf.ini, but it is refused as a class.
    EXPECT_EQ(runEach("Dim a As Object, b As Object",
                      {R"(Set a = GetObject(, "sample.shelf"))", R"(Set a = GetObject("mine.shelf"))", "Print a(2)",
                       R"(Print "" & (GetObject(".\Mine.shelf") Is a) & (GetObject("", "Sample.Shelf") Is a))",
                       R"(Set b = GetObject("plain.txt", "Sample.Shelf"))", "Print b(1)",
                       R"(Print "" & (GetObject("plain.txt") Is b))", "Set b = Nothing",
                       R"(Set b = GetObject("plain.txt"))", R"(Set b = GetObject("none.shelf"))",
                       R"(Set b = GetObject("none", "Sample.Shelf"))", R"(Set b = GetObject("a|b"))",
                       R"(Set b = GetObject("", ""))", R"(Set b = CreateObject("../classes/shelf"))"}),
              "429 Object creation failed\n"
              "Two\n-1-1\nThree\n-1\n"
              "429 Object creation failed - no such object\n"
              "429 Object creation failed - file not found\n"
              "429 Object creation failed - file not found\n"
              "429 Object creation failed - moniker syntax error\n"
              "429 Object creation failed - bad object class\n"
              "429 Object creation failed - bad object class\n");
    EXPECT_EQ(objectsAlive(), "0\n");

    // Without this flag, GetObject with no file name fails with 429, as the first statement above
    // does. With it a new shelf is made, and its Count is 0.
    MOXSETINSTANCEFLAGS(instance(), MOX_INSTANCE_GETOBJECT_CREATES);
    EXPECT_EQ(runMain(R"(Print "" & GetObject(, "Sample.Shelf").Count)"), "0\n");
}

TEST_F(ServerTest, ACompoundFileNamesItsClassWhateverItsExtension) {
    installShelfInProcess();
    platform::Storage storage;
    ASSERT_EQ(storage.create(folder.path("a.bin")), platform::StorageError::None);
    // The extension .bin leads to no class, so only this id takes GetObject to the shelf. It has
    // to agree with the installed class, and is set before the commit so that the saved file
    // carries it.
    storage.setClassId(
        {0x20, 0x5E, 0x1C, 0x7B, 0x4A, 0x3F, 0x6B, 0x4D, 0x9A, 0x10, 0x5E, 0x8C, 0x2D, 0x47, 0xF0, 0x01});
    ASSERT_EQ(storage.commit(), platform::StorageError::None);
    EXPECT_EQ(runMain(R"(Print "" & GetObject("a.bin").Rejections)"), "0\n");
}

TEST_F(ServerTest, GetObjectNamesItsFileInItsModulesEncoding) {
    // Chr$(233) is that byte in a UTF-8 script's name, and "é" in a Windows-1252 one's.
    installShelfInProcess();
    // The two names look alike but differ on disk: the first begins with the single byte E9, the
    // second with the two bytes of é in UTF-8. The content tells which file was opened.
    folder.write("\xE9.shelf", "Byte\n");
    folder.write("é.shelf", "Letter\n");
    const std::string script = "Dim a As Object: Set a = GetObject(Chr$(233) & \".shelf\"): Print a(1)";
    EXPECT_EQ(runMain(script), "Byte\n");
    // A lone E9 byte is not valid UTF-8, so this comment line is enough to make the whole script
    // count as Windows-1252.
    EXPECT_EQ(runMain("' \xE9\n" + script), "Letter\n");
}

TEST_F(ServerTest, WithoutABusOnlyServersInTheProcessWork) {
    installShelfInProcess();
    installClass("far", "[Class]\nProgID=Far\nCLSID={00000000-0000-0000-0000-000000000001}\nBusName=org.varnel.Far\n");
    // This file lies below the relative entry of XDG_DATA_DIRS. Near therefore stays an unknown
    // class, "bad object class", while Far is known but cannot be reached and gives the plain 429.
    folder.write("relative/kx/classes/near.ini",
                 "[Class]\nProgID=Near\nCLSID={00000000-0000-0000-0000-000000000002}\n");
    folder.write("a.shelf", "One\n");
    EXPECT_EQ(runEach("", {R"(Set a = CreateObject("Far"))", R"(Set a = CreateObject("Near"))",
                           R"(n = DDEInitiate("Sample Notes", "Notes"))", R"(Print GetObject("a.shelf").Item(1))"}),
              "429 Object creation failed\n429 Object creation failed - bad object class\n51 Internal error\nOne\n");
}

class OddServer : public ServerTest {
protected:
    OddServer() {
        installClass("odd",
                     "[Class]\nProgID=Odd\nCLSID={00000000-0000-0000-0000-0000000000dd}\nBusName=org.varnel.Test");
        installService("org.varnel.Test", "tests/automation/odd_server.py");
        startBus();
    }

    // CreateObject stands in the set-up, ahead of On Error Resume Next, so a server that does not
    // start ends the script there instead of giving one error for each statement.
    std::string runWithOdd(const std::vector<std::string>& statements) {
        return runEach("Dim o As Object, n As Integer, s As String, v : Set o = CreateObject(\"Odd\")", statements);
    }
};

TEST_F(OddServer, CarriesEveryTypeAndRefusesWhatIsNotWhatItClaims) {
    // A result reads as VarType, a blank and the value; a failure as the error's number and text.
    // Currency is counted in ten-thousandths, so 12345 as type 6 prints 1.2345, while CCur(1.5)
    // comes back from Echo as the Long 15000. 40000 is more than the 32767 an Integer can hold,
    // hence Overflow.
    const std::pair<const char*, const char*> cases[] = {
        // What comes back is spelt as the script is: in Windows-1252, or in UTF-8. A Windows-1252 script prints its
        // text converted from the code page, though its bytes may read as UTF-8 too.
        {"o.Echo(\"\xE9\x80\")", "8 é€"},
        {"o.Echo(\"\xE9\xE2\x98\x95\")", "8 éâ˜•"},
        {"o.Echo(\"\xC3\xA9\xE2\x82\xAC\")", "8 \xC3\xA9\xE2\x82\xAC"},
        {"o.Echo(\"\xE2\x98\x95\")", "8 \xE2\x98\x95"},
        {"o.Echo(CCur(1.5))", "3 15000"},
        {"o.Echo(CSng(0.25))", "5 .25"},
        {"o.Typed(1, \"0\")", "1 "},
        {"o.Typed(2, \"Int64(-5)\")", "2 -5"},
        {"o.Typed(4, \"3\")", "4 3"},
        {"o.Typed(6, \"12345\")", "6 1.2345"},
        {"o.Typed(7, \"2.0\")", "7 1/1/00"},
        {"o.Typed(11, \"True\")", "2 -1"},
        {"o.Typed(2, \"40000\")", "6 Overflow"},
        {"o.Typed(5, \"float('nan')\")", "6 Overflow"},
        {"o.Typed(8, \"1\")", "440 Object error"},
        {"o.Typed(9, \"'text'\")", "440 Object error"},
        {"o.Typed(3, \"[UInt64(1)]\")", "440 Object error"},
        {"o.Typed(77, \"1\")", "440 Object error"},
        {"o.Typed(10, \"1\")", "440 Object method returned an unsupported data type"},
        {"o.Long(70000)", "7 Out of memory"},
        {"o.Twin", "440 Object error"},
        {"o.Fail(\"Exception\")", "440 no source"},
        {"o.Fail(\"Unheard\")", "440 Object error"},
    };
    for (const auto& [expression, expected] : cases) {
        // Prints only on success, because runEach already prints the error. A new script for each
        // case keeps a bad reply from colouring the next one.
        EXPECT_EQ(runWithOdd({std::string{"v = "} + expression + " : If Err = 0 Then Print VarType(v) & \" \" & v"}),
                  std::string{expected} + "\n")
            << expression;
    }
    EXPECT_EQ(runWithOdd({R"(Print "" & o.Held)"}), "1\n");
}

TEST_F(OddServer, ChangesOnlyVariablesThatCanHoldTheNewValue) {
    installShelfInProcess();
    // The Double 2.75 is rounded into n as 3, and the next two stores fail and leave it so.
    // Parentheses pass a copy, so the 9 is lost as well. With s still empty, the variables print
    // as "3new". An object sent to the server and back is the same object again, but one from a
    // library in the process cannot be sent at all.
    EXPECT_EQ(
        runWithOdd({R"(o.Store n, 5, "2.75")", R"(o.Store n, 8, "'x'")", R"(o.Store n, 3, "70000")",
                    R"(o.Store s, 3, "1")", R"(o.Store v, 8, "'new'")", R"(o.Store (n), 2, "9")", R"(Print n & s & v)",
                    R"(Set v = o.Echo(o) : Print (v Is o) & " " & o.Held)", R"(o.Echo CreateObject("Sample.Shelf"))"}),
        "439 Argument type mismatch\n6 Overflow\n439 Argument type mismatch\n3new\n-1 1\n"
        "439 Argument type mismatch\n");
}

TEST_F(OddServer, ThatIsKilledTakesItsObjectsWithIt) {
    // The call that kills the server fails, and so does the next one on o. CreateObject then has
    // the bus start a new server, which answers, but o still belongs to the dead one and goes on
    // failing.
    EXPECT_EQ(runWithOdd({"o.Die", "o.Echo 1", R"(Print CreateObject("Odd").Echo("another"))", "o.Echo 1"}),
              "440 Object error\n440 Object error\nanother\n440 Object error\n");
}

}  // namespace
}  // namespace kx::test
