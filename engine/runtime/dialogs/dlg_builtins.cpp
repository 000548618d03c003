/*
 * Lets a dialog function look at and change the dialog that its own thread is serving. A control
 * argument is first resolved to an entry of the dialog's name list and then to a dialog item, and
 * a failure in either step is raised as an error on the thread. The resolved Target then leads to
 * the dialog's view for enabled, visible and check states, or to its values for texts, lists and
 * choices. Raising does not return to the caller, so the code after a check relies on what was
 * checked.
 */
#include "engine/runtime/dialogs/dlg_builtins.h"

#include "engine/core/interpreter/redim.h"
#include "engine/runtime/arguments.h"
#include "engine/runtime/dialogs/running_dialog.h"

namespace kx::runtime {
namespace {

using platform::CheckState;

// A resolved control, made anew for each call. It holds references into the running dialog and its
// description, so it must not be kept beyond the call.
struct Target {
    RunningDialog& dialog;
    const DialogItem& item;  ///< A group's first button.
    bool isGroup;
    // Index of the entry in the description's name list, counted from 0.
    int16_t position;

    // The items that a change applies to: all buttons of a group, or the single item. The span
    // points into the description and not into this Target.
    std::span<const DialogItem> members() const {
        return isGroup ? dialog.description().optionGroupOf(item) : std::span{&item, 1};
    }
};

RunningDialog& ActiveDialog(moxThread& thread) {
    RunningDialog* const dialog = RunningDialog::ServedBy(thread);
    if (!dialog) thread.raise(Error::NoActiveDialog);
    return *dialog;
}

// Takes the control as a number. A value that cannot become an Integer gives null, which the
// caller reports as a control that was not found.
const ControlName* FindControlByIndex(moxThread& thread, const DialogDescription& description, const Variant& control) {
    ScopedVariant position{thread};
    if (Failed(_MOXVARIANTCHANGETYPE(thread, position, control, VarType::Integer))) return nullptr;
    // A negative position turns into a huge unsigned number here, so the one comparison below
    // rejects -1 as well as a position past the end.
    const auto index = static_cast<size_t>(position.value.integer);
    return index < description.names.size() ? &description.names[index] : nullptr;
}

Target ResolveDialogControl(moxThread& thread, const Variant& control) {
    RunningDialog& dialog = ActiveDialog(thread);
    // An object stands for its default value, which is resolved in turn, so a default value that
    // is itself an object is followed further.
    if (control.is(VarType::Object))
        return ResolveDialogControl(thread, DefaultValueOf(thread, control, Error::ControlNotFound));

    const DialogDescription& description = dialog.description();
    // A string is looked up as a name even if it holds digits: "3" is not position 3, while the
    // number 3 is.
    const ControlName* const entry = control.is(VarType::String) ? description.findName(control.text())
                                                                 : FindControlByIndex(thread, description, control);
    if (!entry) thread.raise(Error::ControlNotFound);
    const bool isGroup = entry->kind != ControlName::Kind::Control;
    const DialogItem* const item = ItemOfEntry(description, *entry);
    // A group entry without an option button behind it exists but cannot be used as a control,
    // hence the different error.
    if (!item) thread.raise(isGroup ? Error::WrongKindOfControl : Error::ControlNotFound);
    // The subtraction gives the position only because both ways of searching yield a pointer into
    // the name list.
    return {dialog, *item, isGroup, static_cast<int16_t>(entry - description.names.data())};
}

void Require(moxThread& thread, bool isRightKind) {
    if (!isRightKind) thread.raise(Error::WrongKindOfControl);
}

Target ResolveList(moxThread& thread, const Variant& control) {
    const Target target = ResolveDialogControl(thread, control);
    Require(thread, target.item.hasList());
    return target;
}

std::span<StringDescr> ListElements(moxThread& thread, const ArrayDescr& array) {
    const auto elements = ElementsOf(array);
    if (!elements) thread.raise(Error::InvalidProcedureCall);
    return *elements;
}

// Gives the array one dimension with exactly `count` elements, starting at the lower bound of its
// first dimension, or at 0 if it has none. With lower bound 1 and 3 entries the bounds become 1 to
// 3.
void Resize(moxThread& thread, ArrayDescr& array, size_t count) {
    // No pair of bounds describes zero elements, so the array is erased instead.
    if (count == 0) return thread.check(EraseArray(thread, array));
    ArrayBlock* const block = array.block.get();
    const int lower = block && block->dimensionCount > 0 ? block->bounds().front().lower : 0;
    const int upper = lower + static_cast<int>(count) - 1;
    // The sum is made in int so that it can be tested before it is narrowed: 32767 entries from
    // lower bound 1 just fit, from 2 they would end at 32768.
    if (upper > INT16_MAX) thread.raise(Error::SubscriptOutOfRange);
    const ArrayBounds bounds{static_cast<int16_t>(lower), static_cast<int16_t>(upper)};
    thread.check(RedimArray(thread, array, {&bounds, 1}, false));
}

}  // namespace

const DialogItem* ItemOfEntry(const DialogDescription& description, const ControlName& entry) {
    if (entry.kind == ControlName::Kind::ButtonGroup) return nullptr;
    // A plain control is the item at the entry's index itself. For a group the search runs on from
    // there to the first option button, and an index past the end gives null in both cases.
    for (size_t index = entry.item; index < description.items.size(); ++index) {
        const DialogItem& item = description.items[index];
        if (entry.kind == ControlName::Kind::Control || item.is(ControlCode::OptionButton)) return &item;
    }
    return nullptr;
}

int16_t dlgControlId(moxThread& thread, const Variant& control) {
    return ResolveDialogControl(thread, control).position;
}

bool dlgEnabled(moxThread& thread, const Variant& control) {
    const Target target = ResolveDialogControl(thread, control);
    return target.dialog.view().isEnabled(target.item.id);
}

void dlgEnable(moxThread& thread, const Variant& control, int16_t enabled) {
    const Target target = ResolveDialogControl(thread, control);
    // Any value but 0 enables, so a script's True, which is -1, does too.
    for (const DialogItem& member : target.members()) target.dialog.view().setEnabled(member.id, enabled != 0);
    // Called once after the loop, when all buttons of a group have their new state.
    target.dialog.followFocus();
}

// For a group the first button decides: if it is enabled, all buttons are disabled, so a mixed
// group becomes uniform.
void dlgToggleEnabled(moxThread& thread, const Variant& control) {
    dlgEnable(thread, control, !dlgEnabled(thread, control));
}

bool dlgVisible(moxThread& thread, const Variant& control) {
    const Target target = ResolveDialogControl(thread, control);
    return target.dialog.view().isVisible(target.item.id);
}

void dlgShow(moxThread& thread, const Variant& control, int16_t visible) {
    const Target target = ResolveDialogControl(thread, control);
    for (const DialogItem& member : target.members()) target.dialog.view().setVisible(member.id, visible != 0);
    target.dialog.followFocus();
}

void dlgToggleVisible(moxThread& thread, const Variant& control) {
    dlgShow(thread, control, !dlgVisible(thread, control));
}

std::string_view dlgFocus(moxThread& thread) {
    const RunningDialog& dialog = ActiveDialog(thread);
    const DialogItem* const focused = dialog.focusedItem();
    // With no focused item, the name of the dialog's first item is given.
    return dialog.description().nameOf(focused ? *focused : dialog.description().items.front());
}

void dlgSetFocus(moxThread& thread, const Variant& control) {
    const Target target = ResolveDialogControl(thread, control);
    // Focus goes to the chosen button of a group: choice 2 means the third member. A negative
    // choice means that there is none to focus, which is an error.
    const int member = target.isGroup ? target.dialog.values().chosenOption(target.item) : 0;
    if (member < 0 || !target.dialog.moveFocus(target.members()[member])) thread.raise(Error::CannotFocusControl);
}

std::string dlgText(moxThread& thread, const Variant& control) {
    const Target target = ResolveDialogControl(thread, control);
    Require(thread, !target.isGroup);
    return target.dialog.values().text(target.item);
}

void dlgSetText(moxThread& thread, const Variant& control, std::string_view text) {
    const Target target = ResolveDialogControl(thread, control);
    Require(thread, !target.isGroup);
    target.dialog.values().setText(target.item, text);
}

int16_t dlgValue(moxThread& thread, const Variant& control) {
    const auto [dialog, item, isGroup, position] = ResolveDialogControl(thread, control);
    // Groups come first, because `item` is then merely the group's first button and its own type
    // says nothing about the choice.
    if (isGroup) return static_cast<int16_t>(dialog.values().chosenOption(item));
    if (item.is(ControlCode::CheckBox)) return static_cast<int16_t>(dialog.view().check(item.id));
    Require(thread, item.hasList());
    return static_cast<int16_t>(dialog.view().selection(item.id));
}

void dlgSetValue(moxThread& thread, const Variant& control, int16_t value) {
    const auto [dialog, item, isGroup, position] = ResolveDialogControl(thread, control);
    if (isGroup) {
        if (!dialog.values().chooseOption(item, value)) thread.raise(Error::SubscriptOutOfRange);
    } else if (item.is(ControlCode::CheckBox)) {
        const CheckState state{value};
        // The conversion to CheckState accepts any number, so the range has to be tested before
        // the view gets it.
        if (state < CheckState::Mixed || state > CheckState::On) thread.raise(Error::InvalidProcedureCall);
        dialog.view().setCheck(item.id, state);
    } else {
        Require(thread, item.hasList());
        if (!dialog.values().select(item, value)) thread.raise(Error::InvalidProcedureCall);
    }
}

int16_t dlgListCount(moxThread& thread, const Variant& control) {
    const Target target = ResolveList(thread, control);
    return static_cast<int16_t>(target.dialog.values().list(target.item).size());
}

int16_t dlgGetList(moxThread& thread, const Variant& control, ArrayDescr& entries) {
    const Target target = ResolveList(thread, control);
    const std::vector<std::string>& list = target.dialog.values().list(target.item);
    // Only a dynamic array can be resized. A fixed one has to be large enough already.
    if (entries.isDynamic()) Resize(thread, entries, list.size());
    const std::span<StringDescr> elements = ListElements(thread, entries);
    // Tested before the first assignment, so an array that is too small keeps its contents. In a
    // larger one the surplus elements stay as they are: 3 entries leave the last 2 of 5 untouched.
    if (elements.size() < list.size()) thread.raise(Error::SubscriptOutOfRange);
    for (size_t index = 0; index < list.size(); ++index) AssignStringDescr(thread, elements[index], list[index]);
    return static_cast<int16_t>(list.size());
}

void dlgSetList(moxThread& thread, const Variant& control, ArrayDescr& entries) {
    const Target target = ResolveList(thread, control);
    const std::span<StringDescr> elements = ListElements(thread, entries);
    // An entry's index has to fit an Integer.
    if (elements.size() > INT16_MAX) thread.raise(Error::OutOfMemory);
    std::vector<std::string> list;
    for (const StringDescr& element : elements) list.emplace_back(TextOf(element));
    target.dialog.values().setList(target.item, std::move(list));
}

void dlgSetPicture(moxThread& thread, const Variant& control, std::string_view file, int16_t kind) {
    const Target target = ResolveDialogControl(thread, control);
    Require(thread, target.item.is(ControlCode::Picture));
    if (!target.dialog.values().loadPicture(target.item.id, file, static_cast<uint16_t>(kind)))
        thread.raise(Error::MissingPicture);
}

void dlgEnd(moxThread& thread, int16_t result) {
    RunningDialog& dialog = ActiveDialog(thread);
    if (dialog.function().isChangingFocus()) thread.raise(Error::FocusIsChanging);
    // Has to be set before the raise, which leaves the dialog function and serves as the way out
    // rather than as a report of a failure.
    dialog.setEndValue(result);
    thread.raise(Error::DialogEnded);
}

}  // namespace kx::runtime
