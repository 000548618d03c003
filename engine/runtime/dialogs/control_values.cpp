/*
 * Moves values between a dialog's record, its description and the controls on screen.
 * InitDialogControls fills the view from the record, the setters and getters serve changes while
 * the dialog is up, and ReadBackDialogValues writes the results back. Alongside the view, states_
 * keeps what the script supplied or was last told: captions, lists, reported text and the chosen
 * option. Text is converted on its way to and from the view, while the states hold it in the
 * script's form.
 */
#include "engine/runtime/dialogs/control_values.h"

#include <algorithm>
#include <utility>

#include "engine/core/instance/incoming_text.h"
#include "platform/desktop/desktop.h"
#include "platform/files/paths.h"
#include "platform/text/collation.h"

namespace kx::runtime {
namespace {

using platform::CheckState;
using platform::kNoSelection;

// Both low bits must be set for the clipboard, so the test compares the masked value and not just
// for nonzero. 0x13 means the clipboard with a picture required, 0x11 a file with a picture
// required.
constexpr uint16_t kPictureFromClipboard = 3;
constexpr uint16_t kPictureMustExist = 0x10;

}  // namespace

ControlValues::ControlValues(const DialogDescription& description, platform::DialogView& view, const Context& context)
    : description_(description), view_(view), context_(context) {
    for (const DialogItem& item : description.items) states_.push_back({.caption = item.text});
}

void ControlValues::InitDialogControls(DialogRecord record) {
    for (const DialogItem& item : description_.items) {
        // The list has to go in first, because select() checks the index against it. An index out
        // of range is ignored and leaves the selection as it is.
        if (item.hasList()) setList(item, item.list);
        if (item.isEditable()) {
            setText(item, record.text(item));
        } else if (item.isChoiceList()) {
            select(item, record.number(item));
        } else if (item.is(ControlCode::CheckBox)) {
            const int value = record.number(item);
            view_.setCheck(item.id, value == -1 ? CheckState::Mixed : value ? CheckState::On : CheckState::Off);
        } else if (item.is(ControlCode::OptionButton) && description_.optionGroupOf(item).data() == &item) {
            chooseOption(item, record.number(item));
        }
    }
}

Error ControlValues::ReadBackDialogValues(moxHeapObject& heap, DialogRecord record) const {
    Error outcome = Error::None;
    for (const DialogItem& item : description_.items) {
        if (item.isEditable()) {
            // A failure is remembered but does not stop the loop, so the remaining items still
            // reach the record.
            if (Failed(record.setText(heap, item, text(item)))) outcome = Error::OutOfMemory;
        } else if (item.isChoiceList()) {
            record.setNumber(item, view_.selection(item.id));
        } else if (item.is(ControlCode::CheckBox)) {
            // The enumerator's own number goes into the record, so the values of CheckState must
            // not be renumbered.
            record.setNumber(item, static_cast<int>(view_.check(item.id)));
        } else if (item.is(ControlCode::OptionButton) && view_.check(item.id) == CheckState::On) {
            record.setNumber(item, chosenOption(item));
        }
    }
    return outcome;
}

std::string ControlValues::text(const DialogItem& item) const {
    if (item.isEditable()) return typedText(item);
    if (!item.isChoiceList()) return stateOf(item).caption;
    // A negative selection becomes a huge size_t, fails the comparison below and gives an empty
    // text.
    const auto index = static_cast<size_t>(view_.selection(item.id));
    return index < list(item).size() ? list(item)[index] : std::string{};
}

void ControlValues::setText(const DialogItem& item, std::string_view text) {
    text = text.substr(0, text.find('\0'));
    // For a choice list, setting the text means selecting the first entry that begins with it,
    // ignoring case. Without a match the selection stays.
    if (item.isChoiceList()) {
        const std::vector<std::string>& entries = list(item);
        const platform::ScriptEncoding encoding = RunningEncoding(context_.thread());
        const auto found = std::find_if(entries.begin(), entries.end(), [&](std::string_view entry) {
            return platform::StartsWithIgnoringCase(entry, text, encoding);
        });
        if (found != entries.end()) select(item, static_cast<int>(found - entries.begin()));
        return;
    }
    view_.setText(item.id, OutgoingText(context_, text));
    stateOf(item).caption = text;
    // Marks the new text as already reported, so that a change made here is not later taken for
    // typing by the user. The result is dropped on purpose.
    if (item.isEditable()) takeChangedText(item);
}

std::optional<std::string> ControlValues::takeChangedText(const DialogItem& item) {
    std::string now = typedText(item);
    // The exchange stores the current text in either case and hands back the previous one for the
    // comparison. A second call without a change in between gives nothing.
    if (std::exchange(stateOf(item).reportedText, now) == now) return std::nullopt;
    return now;
}

std::string ControlValues::typedText(const DialogItem& item) const {
    return IncomingText(context_, view_.text(item.id));
}

void ControlValues::setList(const DialogItem& item, std::vector<std::string> list) {
    std::vector<std::string> shown;
    shown.reserve(list.size());
    for (const std::string& entry : list) shown.push_back(OutgoingText(context_, entry));
    view_.setItems(item.id, shown);
    // The unconverted strings are kept, since text() returns them and setText() searches them. The
    // move must come after the loop that reads them.
    stateOf(item).list = std::move(list);
}

bool ControlValues::select(const DialogItem& item, int index) {
    // kNoSelection itself is allowed. The size is cast to int because a negative index compared
    // with a size_t would turn into a large number.
    if (index < kNoSelection || index >= static_cast<int>(list(item).size())) return false;
    view_.select(item.id, index);
    return true;
}

int ControlValues::chosenOption(const DialogItem& member) const {
    const auto group = description_.optionGroupOf(member);
    const auto found = std::find_if(group.begin(), group.end(),
                                    [&](const DialogItem& button) { return view_.check(button.id) == CheckState::On; });
    return found != group.end() ? static_cast<int>(found - group.begin()) : kNoSelection;
}

// Updates every button of the group, so at most one stays on: index 1 of three gives off, on, off.
// An index outside the group turns them all off and returns false, a negative one included, as the
// cast makes it huge.
bool ControlValues::chooseOption(const DialogItem& member, int index) {
    const auto group = description_.optionGroupOf(member);
    for (const DialogItem& button : group) {
        const bool isChosen = &button - group.data() == index;
        stateOf(button).isChosenOption = isChosen;
        view_.setCheck(button.id, isChosen ? CheckState::On : CheckState::Off);
    }
    return static_cast<size_t>(index) < group.size();
}

bool ControlValues::takeOptionClick(const DialogItem& button) {
    // A click on the option already chosen is no change, and false tells the caller so.
    if (stateOf(button).isChosenOption) return false;
    return chooseOption(button, static_cast<int>(&button - description_.optionGroupOf(button).data()));
}

bool ControlValues::loadPicture(int id, std::string_view file, uint16_t kind) {
    const std::optional<platform::Bitmap> picture =
        (kind & kPictureFromClipboard) == kPictureFromClipboard
            ? platform::OpenedDesktop()->clipboardPicture()
            : platform::ReadBitmapFile(platform::ResolvePath(file, RunningEncoding(context_.thread())));
    // When a picture is required and there is none, the view keeps the one it had. Otherwise the
    // empty optional goes to the view and the call still succeeds.
    if (!picture && (kind & kPictureMustExist) != 0) return false;
    view_.setPicture(id, picture);
    return true;
}

}  // namespace kx::runtime
