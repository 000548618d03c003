// The DDE functions against a server in Python.
#include "tests/automation/server_fixture.h"

namespace kx::test {
namespace {

class Dde : public ServerTest {
protected:
    // The bus has to run before the server that is reached through it.
    Dde() {
        startBus();
        startServer("tests/automation/odd_dde_server.py");
    }

    /// Prints each expression beside DDEAppReturnCode, with a conversation open on channel `c`.
    std::string show(const std::vector<std::string>& expressions) {
        std::vector<std::string> statements;
        for (const auto& each : expressions)
            statements.push_back("Print " + each + " & \"/\" & Hex$(DDEAppReturnCode())");
        // The first statement stores "café" under "a" with the byte 233 for é, which the results
        // show as the UTF-8 pair C3 A9.
        return runEach(R"(c = DDEInitiate("SAMPLE notes", "Notes") : DDEPoke c, "a", "caf" & Chr$(233))", statements);
    }
};

TEST_F(Dde, NumbersChannelsFromZeroAndReusesTheLowest) {
    // Eleven conversations take 0 to 10, and ending 7 and 0 leaves the server with 9 open. Ending
    // 0 again, or using -1 or 11, is error 51. The next conversation gets 0, the lowest free
    // number, although 7 is free too.
    EXPECT_EQ(
        runEach(R"(For i = 0 To 10 : s = s & DDEInitiate("Sample Notes", "Notes") & " " : Next)",
                {"Print s", "DDETerminate 7 : DDETerminate 0", R"(Print DDERequest(1, "open"))", "DDETerminate 0",
                 "DDETerminate -1", R"(DDEPoke 11, "a", "b")", R"(Print "" & DDEInitiate("Sample Notes", "Notes"))",
                 R"(c = DDEInitiate("Sample Notes", "Other"))", R"(c = DDEInitiate("", ""))",
                 "Print Hex$(DDEAppReturnCode())"}),
        "0 1 2 3 4 5 6 7 8 9 10 \n9\n51 Internal error\n51 Internal error\n51 Internal error\n0\n"
        "51 Internal error\n51 Internal error\n400A\n");
}

TEST_F(Dde, ReportsEachExchangeWithoutRaising) {
    // The order matters: "a" is read before and after [Clear], and "die" comes late because the
    // request after it can only give 400E. "fits" arrives with 32767 characters, while "huge"
    // gives an empty string.
    EXPECT_EQ(show({R"(DDERequest(c, "A"))", R"(Hex$(DDEExecute(c, "busy")))", R"(Hex$(DDEExecute(c, "partly")))",
                    R"(Hex$(DDEExecute(c, "[Clear]")))", R"(DDERequest(c, "a"))", R"(DDERequest(c, "nul"))",
                    R"(Len(DDERequest(c, "fits")))", R"(Len(DDERequest(c, "huge")))", R"(DDEExecute(c, "die"))",
                    R"(DDERequest(c, "nul"))"}),
              "caf\xC3\xA9/0\n4007/4001\n5/4009\n8000/0\n/4009\nab/0\n32767/0\n0/0\n0/400E\n/400E\n");
}

TEST_F(Dde, GivesDataAsTheScriptSpellsIt) {
    // In Windows-1252 the bytes of an arrow in UTF-8 are "â†’", and come back so.
    for (const auto& [arrow, expected] :
         {std::pair{"é→", "-1  5  0 \n"}, {"\xE9\xE2\x86\x92", "-1  4 -1 \n"}, {"\xE9\x80", "-1  2 -1 \n"}}) {
        // Len counts bytes: é and the arrow in UTF-8 make 2 + 3 = 5, a single byte E9 and the
        // arrow 1 + 3 = 4. The last column is -1 where the first byte is still 233.
        EXPECT_EQ(runMain(std::string{R"(c = DDEInitiate("SAMPLE notes", "Notes")
                         DDEPoke c, "a", ")"} +
                          arrow + R"("
                         s = DDERequest(c, "a")
                         Print s = ")" +
                          arrow + R"("; Len(s); Left$(s, 1) = Chr$(233))"),
                  expected)
            << arrow;
    }
}

TEST_F(Dde, DropsALateReply) {
    // The server answers in turn, so the second request waits for the first, and on a crowded machine for too long.
    EXPECT_EQ(runMain(R"(c = DDEInitiate("Sample Notes", "Notes")
                         Print DDERequest(c, "slow") & "/" & Hex$(DDEAppReturnCode())
                         Do : s = DDERequest(c, "nul") : Loop While DDEAppReturnCode() = &H4002
                         Print s)"),
              "/4002\nab\n");
}

TEST_F(Dde, OutlivesItsBusButNotItsGlobal) {
    // With no expressions this just opens the conversation, on channel 0, which must exist before
    // the bus stops.
    EXPECT_EQ(show({}), "");
    stopBus();
    EXPECT_EQ(runMain(R"(Print DDERequest(0, "a") & Hex$(DDEAppReturnCode()))"), "400E\n");
    // The channels go with the globals, so even asking for the last return code is now error 51
    // instead of 400E.
    EXPECT_EQ(MOXFREEALLGLOBALS(instance()), 0);
    EXPECT_EQ(runMain("Print DDEAppReturnCode()"), "error 51\n");
}

}  // namespace
}  // namespace kx::test
