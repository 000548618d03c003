// Dialog definitions, as the dialog editor takes them from the clipboard: loaded, written out, and pasted again.
#include "dialog_editor/model/document.h"
#include "dialog_editor/model/import.h"
#include "dialog_editor/model/writer.h"
#include "tests/fuzz/targets/targets.h"

namespace kx::fuzz {
namespace {

using namespace dialog_editor;

constexpr Metrics kMetrics{.character = {7, 15}, .checkMarkWidth = 13, .captionHeight = 22, .closedComboHeight = 23};

bool Load(std::string_view text, bool isPartial, CKxDlgDoc& document) {
    // Gives nothing back whatever the errors are, since nobody is there to correct the text during
    // a fuzz run.
    const auto giveUp = [](const std::string&, std::span<const ParseError>) { return std::nullopt; };
    return LoadDefinition(std::string{text}, isPartial, document, giveUp);
}

void Run(std::string_view input) {
    CKxDlgDoc document{kMetrics};
    // A definition that does not load is an ordinary end for an input, not a fault.
    if (!Load(input, false, document)) return;
    document.selectDialog();
    if (const auto written = BuildDefinitionText(document)) {
        // The text goes back as a partial definition into the document that still holds the
        // original, so pasting is tried beside existing contents. The requirement applies only
        // when the writer gave a text.
        Require(Load(written->text, true, document), "the editor reads what it wrote");
    }
    // Runs whether or not anything was written, so a control is also added to a document that has
    // just taken a paste.
    document.addNewControl(ControlKind::Text);
}

Inputs Seeds(const Inputs& /*scripts*/) {
    // The first seed offers mutations many kinds of control, with and without names, and labels
    // given as literals, variables and an expression. The second has carriage returns and a
    // statement continued over two lines with an underscore, which the first lacks.
    return {R"(Begin Dialog Sample 10, 20, 200, 150, "A ""title""", .Handler
    ButtonGroup .Pressed
    OKButton 140, 5, 50, 14
    CancelButton 140, 22, 50, 14, .Cancel
    PushButton 140, 40, 50, 14, "&More", .More  ' a comment
    Button 140, 58, 50, 14, label$
    GroupBox 5, 5, 60, 40, "Size", .Size
    OptionGroup .Choice
        OptionButton 10, 15, 50, 10, "Small", .Small
        OptionButton 10, 27, 50, 10, "Large"
    CheckBox 5, 50, 50, 10, "Bold", .Bold
    Text 5, 62, 50, 10, "Name"
    TextBox 5, 74, 50, 12, NoEcho, .Secret
    ListBox 70, 5, 50, 30, names$(), .List
    DropListBox 70, 40, 50, 30, "a" + Chr$(9) + "b", .Drop
    ComboBox 70, 75, 50, 30, names$, .Combo
    DropComboBox 70, 110, 50, 30, "", .DropCombo
    StaticComboBox 5, 110, 50, 30, "", .Static
    Picture 140, 80, 40, 40, "logo.bmp", 0, .Logo
End Dialog
)",
            "Begin Dialog Small 80, 40\r\nCaption title$\r\nOKButton 1, 2, _\r\n3, 4\r\nEnd Dialog"};
}

}  // namespace

const Target kDialogTarget{"dialog", Run, Seeds};

}  // namespace kx::fuzz
