/*
 * Saves and opens script and text files in a scratch folder and compares both the bytes on disk
 * and what the editor holds afterwards. The fixture writes one script before each test; tests then
 * save over it, open it, or damage it by editing its streams directly. The document's questions
 * are answered from fields that a test sets before the call, and its latest message is kept for
 * checking. Refused or failed operations must leave the file, the text and the path as they were.
 */
#include <kx/storage.h>
#include <sys/stat.h>

#include "editor/model/ole_document.h"
#include "tests/editor/model/ledit_fixture.h"
#include "tests/support/program.h"
#include "tests/support/scratch_folder.h"

namespace kx::editor {
namespace {

using namespace platform::summary;
using platform::Property;
using platform::PropertySet;
using platform::Storage;
using testing::HasSubstr;

// A document whose boxes are answered at once from its fields. Warnings, questions and password
// prompts share one field, so a test sees only the last of them.
struct Document final : CKxOleDocument {
    using CKxOleDocument::CKxOleDocument;

    void warn(const std::string& message) override { said = message; }
    bool confirm(TextId question) override {
        said = EditorText(question);
        return agrees;
    }
    std::optional<std::string> askPassword(const std::string& author) override {
        said = author;
        return password;
    }
    // This title shows up later in the summary of the saved script.
    void askForSummary(ScriptSummary& summary, const std::string&) override { summary.setText(kTitle, "Asked"); }

    std::string said;
    bool agrees = true;
    std::optional<std::string> password;
};

class StorageTest : public LeditTest {
protected:
    StorageTest() {
        setText("Sub Main\nEnd Sub");
        // EXPECT_TRUE is needed here, as ASSERT_TRUE returns from the function and cannot stand in
        // a constructor.
        EXPECT_TRUE(document.OnSaveDocument(script, FileFormat::Script));
    }

    // Edits the saved script behind the document's back. The summary is written after the change
    // has run, so it must be altered through the property set; a change made to its stream would
    // be overwritten. The script must still have a readable summary, since it is used unchecked.
    void tamper(const std::function<void(Storage&, PropertySet&)>& change) {
        Storage storage;
        storage.open(script, Storage::Access::Update);
        PropertySet summary = *PropertySet::Read(*storage.stream(KX_SUMMARY_STREAM));
        change(storage, summary);
        storage.write(KX_SUMMARY_STREAM, *summary.write());
        storage.commit();
    }

    std::vector<std::string> streams() const {
        Storage storage;
        storage.open(script, Storage::Access::Read);
        return storage.streamNames();
    }

    const test::ScratchFolder folder;
    // Built from the folder, which therefore has to be declared first; the document below likewise
    // needs the settings.
    const std::string script = folder.path("a.kxs");
    EditorSettings settings{.defaultAuthor = "Ann"};
    Document document{edit, settings, "Host"};
};

TEST_F(StorageTest, AnotherReaderFindsClassTextAndRisingRevision) {
    const auto described = [&] {
        // The file is named without a folder, so the program has to run in the scratch folder.
        // Source bytes are stored inverted, which the script undoes before printing them.
        return test::RunProgram({"/usr/bin/python3", "-c", R"(
import olefile
f = olefile.OleFileIO('a.kxs', raise_defects=olefile.DEFECT_INCORRECT)
p = f.getproperties('\x05SummaryInformation')
print(f.root.clsid, bytes(~b & 255 for b in f.openstream('Source').read()), p[2], p[4], p[8], p[9], p[18], p[12] > 0))"})
            .output;
    };
    const std::string start = "6662ED40-0DC7-101B-A666-04021C007002 b'Sub Main\\r\\nEnd Sub\\r\\n' b'Asked' b'Ann' ";
    EXPECT_EQ(described(), start + "b'Ann' b'1' b'Host' True\n");
    // The next save must record the new name as the last to save and raise the revision to 2,
    // while the author stays Ann.
    settings.defaultAuthor = "Bo";
    ASSERT_TRUE(document.OnOpenDocument(script));
    ASSERT_TRUE(document.OnSaveDocument(script, FileFormat::Script));
    EXPECT_EQ(described(), start + "b'Bo' b'2' b'Host' True\n");
}

TEST_F(StorageTest, TextRoundTripsAndIsConvertedOnlyOnConsent) {
    // The byte E9 is not valid UTF-8 here, and the blanks and empty lines at the end are easily
    // lost, so an exact copy proves that nothing was tidied.
    const std::string text = "caf\xE9\r\n\r\n\tx \r\n\r\n";
    ASSERT_TRUE(document.OnOpenDocument(folder.write("t.txt", text)));
    EXPECT_FALSE(document.isScript());
    ASSERT_TRUE(document.OnSaveDocument(document.path(), document.format()));
    EXPECT_EQ(folder.read("t.txt"), text);

    ASSERT_TRUE(document.OnOpenDocument(folder.write("t.KXS", text)));
    // The name's ending makes this a script, in capitals too, although its content is plain text.
    EXPECT_TRUE(document.isScript());
    const std::string intact = folder.read("a.kxs");
    // Refusing holds for both questions below: making a text script a script file, and writing a
    // script file over as text.
    document.agrees = false;
    EXPECT_FALSE(document.OnSaveDocument(script, FileFormat::Script));
    EXPECT_THAT(document.said, HasSubstr("will now be converted"));
    // The refused save must not have moved the document to the new path.
    EXPECT_EQ(document.path(), folder.path("t.KXS"));

    ASSERT_TRUE(document.OnOpenDocument(script));
    EXPECT_FALSE(document.OnSaveDocument(script, FileFormat::TextOnly));
    EXPECT_THAT(document.said, HasSubstr("as text only, overwriting"));
    EXPECT_EQ(folder.read("a.kxs"), intact);
}

/// The text of a script file, as the editor stores it.
std::string SourceOf(const std::string& path) {
    Storage storage;
    EXPECT_EQ(storage.open(path, Storage::Access::Read), platform::StorageError::None);
    // A script without this stream gives an empty text.
    std::string text = storage.stream(KX_SOURCE_STREAM) ? *storage.stream(KX_SOURCE_STREAM) : "";
    // Each byte is stored as its complement: 'S', 0x53, is kept as 0xAC.
    for (char& c : text) c = static_cast<char>(~c);
    return text;
}

TEST_F(StorageTest, WhatWasNotEditedIsWrittenBackWithItsOwnLineEndsAndBytes) {
    // Three line ends, two encodings of the same comment, and a last line with or without its end
    // make twelve texts.
    for (const std::string end : {"\n", "\r\n", "\r"}) {
        for (const std::string comment : {"' caf\xE9", "' café"}) {
            for (const bool endsLastLine : {true, false}) {
                const std::string text =
                    comment + end + "Sub Main" + end + "\tPrint 1" + end + end + "End Sub" + (endsLastLine ? end : "");
                // Printed with escapes, so that a failure shows which line ends and bytes the text
                // had.
                const auto where = testing::PrintToString(text);

                // A text file, saved in its place and elsewhere.
                ASSERT_TRUE(document.OnOpenDocument(folder.write("t.txt", text))) << where;
                // The empty line counts, but an end after "End Sub" does not start a sixth line.
                EXPECT_EQ(edit.lineCount(), 5) << where;
                ASSERT_TRUE(document.OnSaveDocument(document.path(), FileFormat::TextOnly));
                EXPECT_EQ(folder.read("t.txt"), text) << where;
                ASSERT_TRUE(document.OnSaveDocument(folder.path("other.txt"), FileFormat::TextOnly));
                EXPECT_EQ(folder.read("other.txt"), text) << where;

                // A text script made a script file, saved again, and saved as text.
                ASSERT_TRUE(document.OnOpenDocument(folder.write("t.kxs", text)));
                ASSERT_TRUE(document.OnSaveDocument(script, FileFormat::Script));
                EXPECT_EQ(SourceOf(script), text) << where;
                ASSERT_TRUE(document.OnOpenDocument(script));
                EXPECT_EQ(edit.lineCount(), 5) << where;
                // Saving again what was read from a script file shows that the line ends are kept
                // on that way too, not just when they come from text.
                ASSERT_TRUE(document.OnSaveDocument(script, FileFormat::Script));
                EXPECT_EQ(SourceOf(script), text) << where;
                ASSERT_TRUE(document.OnSaveDocument(folder.path("copy.kxs"), FileFormat::Script));
                EXPECT_EQ(SourceOf(folder.path("copy.kxs")), text) << where;
                ASSERT_TRUE(document.OnSaveDocument(folder.path("copy.txt"), FileFormat::TextOnly));
                EXPECT_EQ(folder.read("copy.txt"), text) << where;
            }
        }
    }
}

TEST_F(StorageTest, NewLinesTakeTheFileSLineEnds) {
    ASSERT_TRUE(document.OnOpenDocument(folder.write("t.txt", "a\rb")));
    // The caret goes behind the 'b', so that the typed line becomes the last one.
    edit.LEM_SETSEL({{1, kLast}, {1, kLast}});
    type("\rc");
    ASSERT_TRUE(document.OnSaveDocument(document.path(), FileFormat::TextOnly));
    EXPECT_EQ(folder.read("t.txt"), "a\rb\rc");

    // A file with one line has no line end to follow, and a new script none to take.
    ASSERT_TRUE(document.OnOpenDocument(folder.write("t.txt", "a")));
    type("\r");
    ASSERT_TRUE(document.OnSaveDocument(document.path(), FileFormat::TextOnly));
    // The typed line end comes first because the caret is at the start after opening. The last
    // line stays without an end, as in the file, whereas the new document below gets one.
    EXPECT_EQ(folder.read("t.txt"), "\r\na");
    document.OnNewDocument();
    type("a");
    ASSERT_TRUE(document.OnSaveDocument(folder.path("new.txt"), FileFormat::TextOnly));
    EXPECT_EQ(folder.read("new.txt"), "a\r\n");
}

TEST_F(StorageTest, AFailedSaveChangesNothing) {
    const std::string intact = folder.read("a.kxs");
    type("x");
    // Only the file is made read-only, not its folder, so putting a new file in its place must be
    // refused as well.
    chmod(script.c_str(), 0444);
    for (const FileFormat format : {FileFormat::Script, FileFormat::TextOnly}) {
        EXPECT_FALSE(document.OnSaveDocument(script, format));
        // The warning has to be the last message, after any question about overwriting a script
        // with text, which is answered yes here.
        EXPECT_THAT(document.said, HasSubstr("Unable to write to " + script));
    }
    EXPECT_EQ(folder.read("a.kxs"), intact);
    EXPECT_TRUE(edit.state().isModified && document.wasLoadedAsScript());
    // The revision may rise only with a save that succeeds; otherwise a second try would count
    // twice.
    EXPECT_EQ(document.summary().text(kRevision), "1");
}

TEST_F(StorageTest, PasswordGatesOpening) {
    // With both properties gone the script opens although no password is at hand.
    tamper([](Storage&, PropertySet& summary) {
        summary.section(kStandardSection).remove(kProtection);
        summary.section(kScriptSection).remove(kPassword);
    });
    ASSERT_TRUE(document.OnOpenDocument(script));
    for (const std::string password : {"A", "TEN \xC9 LONG"}) {
        // The password is set on the open document and reaches the file only with the save after
        // it.
        document.summary().setPassword(password, settings.passwordShift);
        ASSERT_TRUE(document.OnSaveDocument(script, FileFormat::Script));
        document.password = password + 'x';
        EXPECT_FALSE(document.OnOpenDocument(script));
        EXPECT_THAT(document.said, HasSubstr("Incorrect password"));
        // Case does not matter, beyond ASCII too: the byte C9 is matched by its small form E9.
        document.password = password == "A" ? "a" : "ten \xE9 long";
        EXPECT_TRUE(document.OnOpenDocument(script));
        // The last message is the author's name from the prompt, so no warning came after it.
        EXPECT_EQ(document.said, "Ann");
    }
    // This time kProtection is not removed. A script that has lost only its password must stay
    // shut, even for an empty one.
    tamper([](Storage&, PropertySet& summary) { summary.section(kScriptSection).remove(kPassword); });
    document.password = "";
    EXPECT_FALSE(document.OnOpenDocument(script));
}

TEST_F(StorageTest, AFailedOpenKeepsTheEarlierScript) {
    const auto setVersion = [](int version) {
        return
            [=](Storage&, PropertySet& s) { s.section(kScriptSection).set(Property::Int32(kFormatVersion, version)); };
    };
    // The damage adds up, as the file is not restored between rows. Each row must therefore be
    // noticed before the earlier ones: the version before the missing source, and the class before
    // the version. Reordering the rows would change the messages.
    const std::pair<std::function<void(Storage&, PropertySet&)>, const char*> cases[] = {
        {[](Storage& storage, PropertySet&) { storage.remove(KX_SOURCE_STREAM); }, "Failed to open"},
        {setVersion(0x0300'0000), "created with a newer"},
        {setVersion(0x0150'0000), "created with an older"},
        {[](Storage&, PropertySet& summary) { summary.removeSection(kScriptSection); }, "created with an older"},
        {[](Storage& storage, PropertySet&) { storage.setClassId({}); }, "unrecognized format"},
    };
    ASSERT_TRUE(document.OnOpenDocument(folder.write("earlier.txt", "kept")));
    for (const auto& [damage, message] : cases) {
        tamper(damage);
        EXPECT_FALSE(document.OnOpenDocument(script));
        EXPECT_THAT(document.said, HasSubstr(message));
    }
    // A text of 65536 line ends has too many lines for the editor, and must be refused before the
    // earlier text is given up.
    EXPECT_FALSE(document.OnOpenDocument(folder.write("long.txt", std::string(65536, '\n'))));
    EXPECT_FALSE(document.OnOpenDocument("missing"));
    EXPECT_THAT(document.said, HasSubstr("Cannot find this file"));
    EXPECT_EQ(edit.text(), "kept");
    EXPECT_EQ(document.path(), folder.path("earlier.txt"));
}

TEST_F(StorageTest, SavingBringsThePreviousFormatUpToDateAndDropsStaleModules) {
    tamper([](Storage& storage, PropertySet& summary) {
        // Makes the script one of the previous format, which keeps its text in the contents
        // stream. That text is plain: "old" is read back without inverting.
        summary.section(kScriptSection).set(Property::Int32(kFormatVersion, FormatVersion(TextLocation::Contents)));
        // Without this stream the text can only come from the older place.
        storage.remove(KX_SOURCE_STREAM);
        for (const char* name : {KX_CONTENTS_STREAM, "Binary Old", "Other"}) storage.write(name, "old");
    });
    ASSERT_TRUE(document.OnOpenDocument(script));
    EXPECT_EQ(edit.text(), "old");
    ASSERT_TRUE(document.OnSaveDocument(script, FileFormat::Script));
    // Saving moves the text to the source stream and drops the older one along with "Binary Old",
    // but a stream the editor does not know has to survive.
    EXPECT_THAT(streams(), testing::UnorderedElementsAre(KX_SUMMARY_STREAM, KX_SOURCE_STREAM, "Other"));
}

}  // namespace
}  // namespace kx::editor
