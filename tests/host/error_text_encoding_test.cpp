// A script's message as each call gives it: the library's calls in UTF-8, whatever the script's encoding, and the
// engine's as the script wrote it.
#include <kx/context.h>

#include <cstring>
#include <string>

#include "tests/support/client_fixture.h"

namespace kx::test {
namespace {

struct Script {
    const char* label;
    std::string comment;  // Makes the file's encoding plain.
    std::string library;  // As the file spells it.
    std::string shown;    // As UTF-8 spells it.
};

const Script kScripts[] = {
    {"UTF-8", "caf\xC3\xA9", "l\xC3\xA9\xE2\x82\xAC.so", "l\xC3\xA9\xE2\x82\xAC.so"},
    // Bytes of the code page that happen to form UTF-8 are still characters of the code page each.
    {"Windows-1252", "caf\xE9", "l\xE9\x80\xC3\xA9.so", "l\xC3\xA9\xE2\x82\xAC\xC3\x83\xC2\xA9.so"},
    // A message that outgrows the record is cut at a whole character of UTF-8.
    {"Windows-1252, long", "caf\xE9", std::string(40, '\x80'), ""},
};

/// The longest start of well-formed UTF-8 that fits `limit` bytes without ending inside a character.
std::string WholeStart(const std::string& text, size_t limit) {
    if (text.size() <= limit) return text;
    while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80) --limit;
    return text.substr(0, limit);
}

class ErrorTextEncoding : public ClientTest {};

TEST_F(ErrorTextEncoding, TheLibrarysCallsGiveUtf8AndTheEnginesTheScriptsBytes) {
    for (const Script& script : kScripts) {
        SCOPED_TRACE(script.label);
        folder.write("failing.kxs", "' " + script.comment + "\nDeclare Sub F Lib \"" + script.library +
                                        "\" ()\nSub Main\n    F\nEnd Sub\n");
        ASSERT_EQ(run(folder.path("failing.kxs")), "error 48@0");

        std::string shown = script.shown;
        if (shown.empty()) {
            for (size_t i = 0; i < script.library.size(); ++i) shown += "\xE2\x82\xAC";
        }
        const std::string message = "Error loading DLL '" + shown + "'";
        const std::string record = WholeStart(message, 128);

        EXPECT_EQ(lastError().text, record);
        for (const HKXCLIENT named : {client, HKXCLIENT{}}) {
            char text[129];
            EXPECT_EQ(KXGETERRORTEXT(named, 48, text, sizeof text), static_cast<int>(record.size()));
            EXPECT_EQ(text, record);
            char small[22];
            KXGETERRORTEXT(named, 48, small, sizeof small);
            EXPECT_EQ(small, WholeStart(message, 21));
        }

        const std::string written = "Error loading DLL '" + script.library + "'";
        char text[129];
        int16_t number = 48;
        EXPECT_EQ(MOXGETINSTANCEERROR(_KXGETHMOX(client), &number, text, sizeof text),
                  static_cast<int>(written.size()));
        EXPECT_EQ(text, written);
    }
}

// A script that cannot be loaded for its own Declare fails in the caller, which gets the message spelt as it spells
// its own text, whatever the encoding of the script that could not be loaded.
TEST_F(ErrorTextEncoding, ACalleesLoadFailureReadsAsTheCallerSpellsIt) {
    struct Pair {
        const char* caller;   // Comment of the caller, and so its encoding.
        const char* callee;   // The same of the callee.
        const char* library;  // As the callee spells it.
        const char* printed;  // As the console shows the caller's Error$.
    };
    const Pair pairs[] = {
        {"caf\xC3\xA9", "caf\xE9", "l\xC3\xA9.so", "l\xC3\x83\xC2\xA9.so"},
        {"caf\xE9", "caf\xC3\xA9", "l\xC3\xA9.so", "l\xC3\xA9.so"},
        {"caf\xC3\xA9", "caf\xC3\xA9", "l\xE2\x82\xAC.so", "l\xE2\x82\xAC.so"},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.printed);
        folder.write("callee.kxs", std::string{"' "} + pair.callee + "\nDeclare Sub F Lib \"" + pair.library +
                                       "\" ()\nSub G\n    F\nEnd Sub\n");
        folder.write("caller.kxs", std::string{"' "} + pair.caller +
                                       "\nDeclare Sub G BasicLib \"callee\" ()\nSub Main\n    On Error Resume Next\n"
                                       "    G\n    Print Error$\nEnd Sub\n");
        EXPECT_EQ(run(folder.path("caller.kxs")), std::string{"Error loading DLL '"} + pair.printed + "'\n");
    }
}

}  // namespace
}  // namespace kx::test
