// The values of an open dialog's controls: put in from the dialog record, changed by the user and by the dialog
// function, and read back. It keeps what the view cannot give back exactly as the script wrote it.
#pragma once

#include "engine/core/values/context.h"
#include "engine/runtime/dialogs/dialog_record.h"
#include "platform/desktop/dialog_view.h"

namespace kx::runtime {

class ControlValues {
public:
    /// Text that the user typed enters as the code running on `context` spells it (incoming_text.h).
    ControlValues(const DialogDescription& description, platform::DialogView& view, const Context& context);

    void InitDialogControls(DialogRecord record);
    [[nodiscard]] Error ReadBackDialogValues(moxHeapObject& heap, DialogRecord record) const;

    /// A caption, the contents of a text box, or the chosen entry of a list.
    std::string text(const DialogItem& item) const;
    /// For a list, chooses the first entry that begins with `text`.
    void setText(const DialogItem& item, std::string_view text);
    /// The text of an editable control, if it is not what it was when this was last asked or it was set.
    std::optional<std::string> takeChangedText(const DialogItem& item);

    const std::vector<std::string>& list(const DialogItem& item) const { return stateOf(item).list; }
    void setList(const DialogItem& item, std::vector<std::string> list);
    /// False for an index that is neither an entry's nor -1.
    bool select(const DialogItem& item, int index);

    /// The index in its group of the button that is checked, or -1.
    int chosenOption(const DialogItem& member) const;
    /// False, with none checked, when the group has no such button.
    bool chooseOption(const DialogItem& member, int index);
    /// Notes the user's click on an option button; false if it was the chosen one already.
    bool takeOptionClick(const DialogItem& button);

    /// Shows a file's picture or the clipboard's in the control `id`. False, and nothing changes, when there is none
    /// and `kind` says that there must be.
    bool loadPicture(int id, std::string_view file, uint16_t kind);

private:
    struct State {
        std::string caption;
        std::vector<std::string> list;
        std::string reportedText;
        bool isChosenOption = false;
    };

    State& stateOf(const DialogItem& item) { return states_[description_.indexOf(item)]; }
    const State& stateOf(const DialogItem& item) const { return states_[description_.indexOf(item)]; }

    /// What the user typed into a text box.
    std::string typedText(const DialogItem& item) const;

    const DialogDescription& description_;
    platform::DialogView& view_;
    const Context& context_;
    std::vector<State> states_;
};

}  // namespace kx::runtime
