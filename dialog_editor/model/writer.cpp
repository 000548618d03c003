/*
 * Builds a definition from a header line, a line for each control written by the control itself,
 * and a closing line. With the dialog box selected, `WriteAllControls` adds the group lines and
 * brings the option buttons of a group together. With controls selected, they follow in list
 * order, without added indentation or group lines.
 */
#include "dialog_editor/model/writer.h"

#include "dialog_editor/model/document.h"
#include "platform/text/code_page.h"

namespace kx::dialog_editor {

namespace {

// The dialog box is one of the objects, so this leaves room for 254 controls.
constexpr int kMostObjects = 255;

void WriteLine(std::string& text, std::string_view indentation, const CDlgControl& object) {
    text += indentation;
    object.WriteStatement(text);
    text += "\r\n";
}

std::string NameOr(const std::string& name, std::string_view fallback) {
    return name.empty() ? std::string{fallback} : name;
}

/// Empty for any other control.
std::string OptionGroupOf(const CDlgControl& control) {
    const auto* option = dynamic_cast<const COptionButtonCtrl*>(&control);
    // An unnamed group takes the default name, so that an option button never looks like another
    // control.
    return option ? NameOr(option->group, kDefaultOptionGroup) : "";
}

void WriteAllControls(std::string& text, const CKxDlgDoc& document) {
    const CControlList& objects = document.objects();
    std::vector<bool> written(objects.size());
    bool hasButtonGroup = false;
    for (int index = 1; index < objects.size(); ++index) {
        if (written[index]) continue;
        if (objects[index].kind() == ControlKind::Button && !hasButtonGroup) {
            text += "\t\tButtonGroup ." + NameOr(document.dialog()->buttonGroup, kDefaultButtonGroup) + "\r\n";
            hasButtonGroup = true;
        }
        const std::string group = OptionGroupOf(objects[index]);
        if (group.empty()) {
            WriteLine(text, "\t\t", objects[index]);
            continue;
        }
        text += "\t\tOptionGroup ." + group + "\r\n";
        // A group is written where its first member stands: with options of one group at 1 and 3
        // and a text at 2, the order becomes 1, 3, 2. Names that differ only in case are one
        // group, spelled as in that first member.
        for (int member = index; member < objects.size(); ++member) {
            if (!platform::EqualsIgnoringCase(OptionGroupOf(objects[member]), group)) continue;
            WriteLine(text, "\t\t\t", objects[member]);
            written[member] = true;
        }
    }
}

}  // namespace

std::optional<DefinitionText> BuildDefinitionText(const CKxDlgDoc& document) {
    if (!document.firstSelected() || document.objects().size() > kMostObjects) return std::nullopt;
    DefinitionText definition{"", !document.firstSelected()->isDialog()};
    WriteLine(definition.text, "", *document.dialog());
    if (definition.isPartial) {
        for (const auto& object : document.objects()) {
            if (document.tracker()->isSelected(*object)) WriteLine(definition.text, "", *object);
        }
    } else {
        WriteAllControls(definition.text, document);
    }
    definition.text += "\tEnd Dialog\r\n";
    return definition;
}

}  // namespace kx::dialog_editor
