// A save in the editor that the disk refuses says why. Each write, sync and rename of the save fails in turn.
#include <gmock/gmock.h>

#include "editor/model/ole_document.h"
#include "tests/editor/model/ledit_fixture.h"
#include "tests/faults/disk/failing_disk.h"
#include "tests/support/scratch_folder.h"

namespace kx::editor {
namespace {

using test::callsUntilFailure;
using test::Disk;
using test::hasFailed;

// Answers the document's questions without a user, so that a save runs unattended, and keeps the
// latest warning for the test to compare.
struct Document final : CKxOleDocument {
    using CKxOleDocument::CKxOleDocument;

    void warn(const std::string& message) override { said = message; }
    bool confirm(TextId) override { return true; }
    std::optional<std::string> askPassword(const std::string&) override { return std::nullopt; }
    void askForSummary(ScriptSummary&, const std::string&) override {}

    std::string said;
};

class EditorSaves : public LeditTest {};

// For each format, fails the first counted call of a save, then the second, and so on, until a
// save finishes before its countdown does.
TEST_F(EditorSaves, SayThatTheDiskIsFull) {
    const test::ScratchFolder folder;
    const EditorSettings settings;
    Document document{edit, settings, "Host"};
    ASSERT_TRUE(edit.load("Sub Main\nEnd Sub"));
    for (const FileFormat format : {FileFormat::Script, FileFormat::TextOnly}) {
        for (size_t nth = 1;; ++nth) {
            test::disk = Disk::FailsOnce;
            callsUntilFailure = nth;
            const bool saved = document.OnSaveDocument(folder.path("a.kxs"), format);
            // A save that made fewer calls than nth leaves a countdown running, which would
            // otherwise fail some later write of the test program.
            callsUntilFailure = 0;
            // Reads the flag and clears it for the next round.
            if (!std::exchange(hasFailed, false)) {
                EXPECT_TRUE(saved);
                // If a save makes three calls, rounds 1 to 3 fail and round 4 is the first to
                // pass.
                EXPECT_GT(nth, 3u) << "a write, a sync and a rename at least";
                break;
            }
            EXPECT_FALSE(saved);
            EXPECT_EQ(document.said, "Unable to write to " + folder.path("a.kxs") + ", the disk is full.");
        }
    }
}

}  // namespace
}  // namespace kx::editor
