// What a Begin Dialog block builds each time it runs: the dialog's size, its controls, their names and its function.
// The message box and the input boxes describe themselves in the same way.
#pragma once

#include <kx/dialogs.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/symbols/control_codes.h"
#include "platform/desktop/geometry.h"

namespace kx {
class moxThread;
struct ArrayDescr;
}  // namespace kx

namespace kx::runtime {

/// In place of a position, "centred"; in place of a field's offset, "no field".
inline constexpr int16_t kNotGiven = INT16_MIN;
inline constexpr size_t kLongestCaption = 1024;

/// The host's routines: `instance.state<DialogHooks>()`.
struct DialogHooks {
    MOXDLGINDIRECTPROC create = nullptr;
    MOXDLGFUNCPROC function = nullptr;
};

struct DialogItem {
    ControlCode type = ControlCode::Text;
    platform::Rect units;
    int16_t field = kNotGiven;  ///< The offset of its value in the dialog record.
    std::string text;
    std::vector<std::string> list;
    uint16_t flags = 0;
    uint16_t pictureKind = 0;
    int16_t id = 0;

    bool is(ControlCode other) const { return type == other; }
    bool has(ControlVariant variant) const { return (flags & static_cast<uint16_t>(variant)) != 0; }
    bool hasField() const { return field >= 0; }
    bool isButton() const {
        return is(ControlCode::OkButton) || is(ControlCode::CancelButton) || is(ControlCode::PushButton);
    }
    bool hasList() const { return is(ControlCode::ListBox) || is(ControlCode::ComboBox); }
    bool isEditable() const {
        return is(ControlCode::TextBox) || (is(ControlCode::ComboBox) && !has(ControlVariant::DropList));
    }
    /// Its value is the index of the chosen entry.
    bool isChoiceList() const { return hasList() && !isEditable(); }
};

/// One entry of the name list. Scripts address controls by their place in it.
struct ControlName {
    enum class Kind { Control, OptionGroup, ButtonGroup };

    Kind kind;
    std::string name;
    size_t item;  ///< For a group, the item that follows it. It may lie beyond the last item.
};

struct DialogFunctionTarget {
    enum class Kind { None, Script, Host };

    Kind kind = Kind::None;
    HMOXMODULE module = 0;
    int16_t procedure = -1;
    // Which of a script function's values are Variants.
    bool variantResult = false;
    bool variantName = false;
    bool variantAction = false;
    bool variantValue = false;
};

enum class DialogOrigin { Script, MessageBox, InputBox };

struct DialogDescription {
    DialogOrigin origin = DialogOrigin::Script;
    platform::Rect units;
    std::string caption;
    std::vector<DialogItem> items;
    std::vector<ControlName> names;
    DialogFunctionTarget function;

    bool hasButton() const;
    /// Whether the fields are laid out as the compiler does it. Nothing else tells how large the record is.
    bool hasSoundFields() const;
    const DialogItem* itemWithId(int id) const;
    size_t indexOf(const DialogItem& item) const { return static_cast<size_t>(&item - items.data()); }
    /// The option buttons that lie side by side with this one and share its field.
    std::span<const DialogItem> optionGroupOf(const DialogItem& button) const;

    /// Its identifier, or its caption if it has none.
    std::string_view nameOf(const DialogItem& item) const;
    /// Its place in the name list; -1 if it has none.
    int positionOf(const DialogItem& item) const;
    /// Null when no control or group has that name, whose case counts.
    const ControlName* findName(std::string_view name) const;
};

DialogDescription BeginDialogDescription(DialogOrigin origin, platform::Rect units);
/// Raises 5 for a control that is empty or sticks out, and 7 for the 256th.
void AddDialogItem(moxThread& thread, DialogDescription& description, DialogItem item);
/// `names` are separated by NULs. Raises 907 when there is no button.
void EndDialogDescription(moxThread& thread, DialogDescription& description, std::string_view names = {});

/// The description in a dialog's hidden variable; null if its block has not run. An open dialog shares it, since the
/// block may run again meanwhile.
std::shared_ptr<DialogDescription> DescriptionOf(const StringDescr& handle);
void FreeDialogDescription(uint32_t number);

/// The elements of a String array; nothing when it has several dimensions.
std::optional<std::span<StringDescr>> ElementsOf(const ArrayDescr& array);

// The builtins that a block is compiled to.
void beginDialog(moxThread& thread, int16_t procedure, int16_t x, int16_t y, int16_t width, int16_t height,
                 StringDescr& handle);
void control(moxThread& thread, int16_t field, std::string_view text, int32_t options, int16_t x, int16_t y,
             int16_t width, int16_t height, int16_t type, StringDescr& handle);
void controlArray(moxThread& thread, int16_t field, ArrayDescr& texts, int32_t options, int16_t x, int16_t y,
                  int16_t width, int16_t height, int16_t type, StringDescr& handle);
void endDialog(moxThread& thread, StringDescr& handle, std::string_view names);

}  // namespace kx::runtime
