// Designs and their texts, for the tests of the dialog editor.
#pragma once

#include <gmock/gmock.h>

#include <ostream>

#include "dialog_editor/model/document.h"
#include "dialog_editor/model/import.h"
#include "dialog_editor/model/writer.h"

namespace kx::dialog_editor {

/// A font whose dialog units are not whole pixels in either direction.
inline constexpr Metrics kOddMetrics{
    .character = {7, 13}, .checkMarkWidth = 13, .captionHeight = 20, .closedComboHeight = 20};

inline void PrintTo(const Rect& rect, std::ostream* out) {
    *out << "(" << rect.left << ", " << rect.top << ")-(" << rect.right << ", " << rect.bottom << ")";
}

inline std::string InDialog(std::string_view statements) {
    return "Begin Dialog D 200, 120\n" + std::string{statements} + "\nEnd Dialog\n";
}

inline void Load(CKxDlgDoc& document, const std::string& text, bool isPartial = false) {
    LoadDefinition(text, isPartial, document, [](const std::string& wrong, std::span<const ParseError> errors) {
        ADD_FAILURE() << MessageOf(errors[0].code) << " in line " << errors[0].line << " of\n" << wrong;
        return std::nullopt;
    });
}

inline std::string WholeText(CKxDlgDoc& document) {
    document.selectDialog();
    return BuildDefinitionText(document).value().text;
}

inline CDlgControl& Named(const CKxDlgDoc& document, std::string_view name) {
    for (const auto& object : document.objects()) {
        if (object->name == name) return *object;
    }
    throw std::out_of_range{std::string{name}};
}

/// The names of the controls in tab order, and of the selected objects, with blanks between them.
inline std::string TabOrder(const CKxDlgDoc& document) {
    std::string names;
    for (int i = 1; i < document.objects().size(); ++i) names += (i > 1 ? " " : "") + document.objects()[i].name;
    return names;
}

inline std::string Selection(const CKxDlgDoc& document) {
    std::string names;
    for (const auto& item : document.tracker()->items()) names += (names.empty() ? "" : " ") + item.object->name;
    return names;
}

/// Designs a dialog with every kind of control, and with the captions that are hardest to write. It needs a String s.
inline void DesignEveryKind(CKxDlgDoc& document) {
    document.startEmpty().setUnits(Rect::At({}, {320, 160}));
    document.dialog()->caption.LoadText("Every Kind");
    for (int kind = static_cast<int>(ControlKind::Button); kind <= static_cast<int>(ControlKind::Picture); ++kind) {
        document.selectDialog();
        document.addNewControl(static_cast<ControlKind>(kind));
    }
    std::string items = "Item 1";
    for (int i = 2; i <= 40; ++i) items += "\r\nItem " + std::to_string(i);
    Named(document, "listBox1").caption.LoadText(items);
    Named(document, "dropComboBox1").caption.LoadText("caf\xE9\r\ntea");
    Named(document, "button1").caption.LoadText("\"Go\"");
    Named(document, "checkBox1").caption.LoadText("a\\new");
    Named(document, "label1").caption.Set("\"x\"+Mid$(s,1,2)", CCaptionValue::Kind::Expression);
}

}  // namespace kx::dialog_editor
