/*
 * Reads a definition to its end before touching the design, asking the caller for a corrected text
 * until one has no errors. Then it replays the statements in the order of the text: a group's name
 * is set where its statement stands, and each control is built complete and handed over to the
 * document.
 */
#include "dialog_editor/model/import.h"

#include "dialog_editor/model/document.h"
#include "dialog_editor/model/reader.h"

namespace kx::dialog_editor {

namespace {

void BuildDialog(const ParseResult& definition, CKxDlgDoc& document) {
    // The size comes from the text as 32-bit numbers: -5 becomes 0 and 40000 becomes 32767.
    const auto limited = [](int length) { return std::clamp<int>(length, 0, INT16_MAX); };
    CDlgBox& dialog = document.startEmpty();
    if (definition.caption) dialog.caption = *definition.caption;
    dialog.name = definition.name;
    dialog.function = definition.function;
    dialog.setUnits(Rect::At({}, {limited(definition.size.width), limited(definition.size.height)}));
}

std::string ItemsAsLines(std::string_view items) {
    std::string lines;
    for (const char c : items) lines += c == '\t' ? "\r\n" : std::string(1, c);
    return lines;
}

std::unique_ptr<CDlgControl> BuildControl(const Statement& statement, const CKxDlgDoc& document) {
    std::unique_ptr<CDlgControl> control = CreateControl(statement.kind, document.objects(), document.metrics());
    control->setUnits(statement.units);
    control->name = statement.fieldName;
    if (statement.caption) control->caption = *statement.caption;

    if (auto* textBox = dynamic_cast<CEditCtrl*>(control.get())) textBox->noEcho = statement.noEcho;
    if (auto* picture = dynamic_cast<CPictureCtrl*>(control.get())) picture->type = statement.pictureType;
    // Only a literal holds the items themselves, so "a", a tab and "b" become two lines. An
    // expression is source text and has to stay as it was written.
    if (dynamic_cast<CListBoxCtrl*>(control.get()) && control->caption.kind() == CCaptionValue::Kind::Literal) {
        control->caption.LoadText(ItemsAsLines(control->caption.Text()));
    }
    return control;
}

}  // namespace

bool LoadDefinition(std::string text, bool isPartial, CKxDlgDoc& document, const CorrectDefinition& correct) {
    ParseResult definition = DlgParse(text);
    while (!definition.errors.empty()) {
        std::optional<std::string> corrected = correct(text, definition.errors);
        if (!corrected) return false;
        text = *std::move(corrected);
        definition = DlgParse(text);
    }

    // From here on there is a dialog box, which the ButtonGroup case relies on when it uses
    // dialog() unchecked.
    if (!isPartial || !document.dialog()) BuildDialog(definition, document);
    // False for the first control only, so that it replaces the old selection and the later ones
    // join it.
    bool extendSelection = false;
    for (const Statement& statement : definition.statements) {
        switch (statement.type) {
            case Statement::Type::ButtonGroup: document.dialog()->buttonGroup = statement.fieldName; break;
            case Statement::Type::OptionGroup: document.objects().SetOptionGroup(statement.fieldName); break;
            case Statement::Type::Control:
                document.AddControl(BuildControl(statement, document), extendSelection);
                extendSelection = true;
                break;
        }
    }
    document.modified = true;
    return true;
}

}  // namespace kx::dialog_editor
