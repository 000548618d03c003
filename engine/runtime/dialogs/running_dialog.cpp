
/*
 * Runs one open dialog from its creation to its outcome. The constructor registers the dialog,
 * open has createWindow called by way of the host or directly, and the initialisation message that
 * createWindow sends places the window and fills its controls. After that, window events pass
 * through the dialog procedure into handleMessage. With a dialog function they become queued
 * actions, which ProcessPendingActions hands to the function one at a time; without one, a button
 * press closes the dialog at once. Whatever ends the dialog goes through close, where the first
 * outcome wins. Nested dialogs share the thread's runningDialog link, which constructor and
 * destructor set and restore.
 */
#include "engine/runtime/dialogs/running_dialog.h"

#include <algorithm>
#include <utility>

#include "engine/core/instance/incoming_text.h"
#include "engine/core/instance/instance.h"
#include "engine/core/instance/library.h"
#include "engine/core/interpreter/runtime_call.h"
#include "engine/runtime/dialogs/dialog_template.h"
#include "engine/runtime/dialogs/dialog_units.h"
#include "platform/desktop/desktop.h"
#include "platform/memory/lasting.h"
#include "platform/messages/window.h"

namespace kx::runtime {
namespace {

using platform::InputMode;

// commandGiven passes the desktop's ids on unchanged, and handleCommand compares them with the MOX
// ids, so the two sets must agree.
static_assert(MOX_ID_DEFAULT_BUTTON == platform::kDefaultCommand && MOX_ID_CANCEL == platform::kCancelCommand);

// Push buttons give 1 and up, so a negative value keeps OK apart from them.
constexpr int16_t kOkResult = -1;

// Incremented before use, so the first dialog gets 1 and 0 stays free for createWindow to report
// failure. Handles are not handed on when a dialog goes, so Find does not take an old one for a
// newer dialog.
HMOXDIALOG lastHandle = 0;

/// The texts of a dialog of code in `encoding` as the desktop shows them: in UTF-8, which the code page's bytes may
/// spell by chance.
void SpellForDesktop(platform::DialogLayout& layout, platform::ScriptEncoding encoding) {
    if (encoding == platform::ScriptEncoding::Utf8) return;
    if (layout.caption) layout.caption = platform::ToUtf8(*layout.caption, encoding);
    for (platform::ControlLayout& control : layout.controls) control.text = platform::ToUtf8(control.text, encoding);
}

/// Never destroyed: a host may end its instance from a static destructor. Finding a dialog asks for no memory.
std::vector<RunningDialog*>& AllDialogs() noexcept {
    return platform::Lasting<std::vector<RunningDialog*>>();
}

}  // namespace

RunningDialog::RunningDialog(moxThread& thread, std::shared_ptr<const DialogDescription> description,
                             DialogRecord record)
    : Context{{.instance = thread.instance(), .thread = &thread, .heap = &thread.heap()}},
      handle_(++lastHandle),
      description_(std::move(description)),
      record_(record),
      outerDialog_(thread.runningDialog),
      function_(*this, thread, *description_) {
    AllDialogs().push_back(this);
    // outerDialog_ has taken the previous value by now. The link must be set before the caller's
    // input is looked at below, because holdInputForCall reads runningDialog to tell whether the
    // function has a dialog of its own in front.
    thread.runningDialog = this;
    if (RunningDialog* const caller = ServedBy(thread); caller && caller->function_.isBeingCalled())
        caller->holdInputForCall();
}

RunningDialog::~RunningDialog() {
    // Leaves an outcome that is already there as it is. Otherwise it marks the dialog as closing,
    // so that messages arriving during the teardown are turned away by handleMessage.
    close({});
    // First, so that any dialog which the function has open goes before this one.
    function_.abandonCall();
    // The procedure may be the host's, so it hears of the end too. The dialog is still in the list
    // at this point and Find can resolve the handle during the call; it is taken out only
    // afterwards.
    if (hasWindow()) {
        const RuntimeCall call{thread()};
        procedure_(handle_, MOX_DIALOG_DESTROY, 0, 0);
    }
    std::erase(AllDialogs(), this);
    // Restored before the caller's input mode is worked out again: with no other dialog in front,
    // the caller goes from HoldKeys back to Hold.
    thread()->runningDialog = outerDialog_;
    if (RunningDialog* const caller = ServedBy(*thread()); caller && caller->function_.isBeingCalled())
        caller->holdInputForCall();
}

RunningDialog* RunningDialog::Find(HMOXDIALOG handle) {
    const auto& all = AllDialogs();
    const auto found =
        std::find_if(all.begin(), all.end(), [&](RunningDialog* each) { return each->handle_ == handle; });
    return found != all.end() ? *found : nullptr;
}

// Success needs both the right handle and a finished initialisation. A host's creator that returns
// something else, or a procedure that never passes MOX_DIALOG_INIT on to handleMessage, ends in
// creationError_. That is OutOfMemory unless createWindow has found a better reason.
void RunningDialog::open() {
    const std::string bytes = BuildDialogTemplate(*thread(), *description_, record_);
    const MOXDLGINDIRECTPROC hostCreator = instance()->state<DialogHooks>().create;
    HMOXDIALOG window;
    {
        const RuntimeCall call{thread()};
        window = (hostCreator ? hostCreator : MOXCREATEDIALOGINDIRECT)(instance(), bytes.data(), thread()->parentWindow,
                                                                       USERDLG, static_cast<intptr_t>(handle_));
    }
    if (window != handle_ || !isInitialised_) thread()->raise(creationError_);
}

// Returns 0 on failure and leaves the reason in creationError_ for open to raise. A dialog gets
// one window at most, since values_ is bound to the view made here.
HMOXDIALOG RunningDialog::createWindow(const void* dialogTemplate, uintptr_t owner, MOXDIALOGPROC procedure) {
    if (hasWindow()) return 0;
    platform::Desktop* const desktop = platform::OpenDesktopForUser();
    if (!desktop) {
        creationError_ = Error::NotOnThisSystem;
        return 0;
    }

    // The window follows the template bytes that were passed in, not description_, so where the
    // two differ the bytes decide how it looks.
    DialogTemplate contents = ReadDialogTemplate(dialogTemplate);
    platform::DialogLayout& layout = contents.layout;
    SpellForDesktop(layout, RunningEncoding(thread()));
    if (layout.font.pointSize <= 0) layout.font = DialogFontOf(*instance());
    if (const platform::Window* window = platform::Window::Find(owner)) layout.ownerWindow = window->desktopWindow();
    if (const RunningDialog* caller = ServedBy(*thread())) layout.ownerDialog = caller->view_.get();
    // Should several controls be marked as default, the last one counts. The id serves the default
    // command in handleCommand and makes that button a candidate for the focus.
    for (const platform::ControlLayout& control : layout.controls) {
        if (control.isDefault) defaultId_ = control.id;
    }
    baseUnits_ = desktop->baseUnits(layout.font);
    // Set before the view is made, since the view gets this object as its listener and the events
    // call procedure_ without a test for null.
    procedure_ = procedure;
    view_ = desktop->createDialog(layout, *this);
    values_.emplace(*description_, *view_, *this);

    for (const DialogTemplate::Picture& picture : contents.pictures) {
        // The index comes from the template, so it is checked against the description before it is
        // used.
        if (picture.item >= description_->items.size()) continue;
        const DialogItem& item = description_->items[picture.item];
        if (values_->loadPicture(picture.id, item.text, item.pictureKind)) continue;
        // The view exists already, so hasWindow is true although 0 is returned, and the destructor
        // still sends MOX_DIALOG_DESTROY.
        creationError_ = Error::MissingPicture;
        return 0;
    }
    procedure_(handle_, MOX_DIALOG_INIT, 0, static_cast<intptr_t>(handle_));
    return handle_;
}

// True only for a command that reached an item of an initialised dialog. Once an outcome is set
// nothing gets through, and a second MOX_DIALOG_INIT is ignored.
bool RunningDialog::handleMessage(uint16_t message, int id, intptr_t detail) {
    if (!hasWindow() || isClosing()) return false;
    if (message == MOX_DIALOG_COMMAND) return isInitialised_ && handleCommand(id, detail);
    if (message == MOX_DIALOG_INIT && !isInitialised_) initialise();
    if (message == MOX_DIALOG_DESTROY) close({Error::CommandFailed});
    return false;
}

void RunningDialog::initialise() {
    place();
    values_->InitDialogControls(record_);
    isInitialised_ = true;
    // With a function the window stays unseen until the function has answered the init action,
    // when finishAction shows it. The function can thus change controls before the user sees them.
    function_.exists() ? queue({MOX_ACTION_INIT, &description_->items.front()}) : show();
}

void RunningDialog::place() {
    const platform::Rect screen = view_->screenArea();
    // An input box is placed by the screen even if it has an owner. Other dialogs use the owner's
    // area, and the screen's if there is none.
    const bool ignoresOwner = description_->origin == DialogOrigin::InputBox;
    const platform::Rect area = ignoresOwner ? screen : view_->ownerArea().value_or(screen);
    view_->move(PlaceDialog({description_->units.x, description_->units.y}, baseUnits_, view_->size(), area, screen));
}

// The order of the items decides, not their kind: a default button listed before a text box wins
// over it. An option button counts only while it is on, so the controls must have their values
// before this is asked. Null when nothing qualifies.
const DialogItem* RunningDialog::focusCandidate() const {
    for (const DialogItem& item : description_->items) {
        const bool takesInput =
            item.isEditable() || item.hasList() || item.is(ControlCode::CheckBox) || item.is(ControlCode::Picture);
        const bool isChosen = item.is(ControlCode::OptionButton) && view_->check(item.id) == platform::CheckState::On;
        if ((takesInput || isChosen || item.id == defaultId_) && view_->isEnabled(item.id) && view_->isVisible(item.id))
            return &item;
    }
    return nullptr;
}

void RunningDialog::show() {
    // A focus that the function set during its init call is kept.
    if (const DialogItem* candidate = focusedItem() ? nullptr : focusCandidate()) moveFocus(*candidate);
    view_->show();
}

bool RunningDialog::moveFocus(const DialogItem& item) {
    if (!view_->setFocus(item.id, Library().textSelectionMode != moxDllInst::kKeepSelection)) return false;
    focusId_ = item.id;
    return true;
}

void RunningDialog::followFocus() {
    // Before any control has the focus there is nothing to follow, and focusId_ stays unset so
    // that show still picks a candidate.
    if (focusedItem()) focusId_ = view_->focus();
}

void RunningDialog::close(Outcome outcome) {
    if (isClosing()) return;
    // Stored before the window is dismissed, so that a destroyed event arriving meanwhile finds
    // the dialog closing and cannot replace the outcome with CommandFailed.
    outcome_ = outcome;
    if (hasWindow()) view_->dismiss();
}

void RunningDialog::closeWithValues(int16_t value) {
    // The controls are read back while the view still has them, and an error in doing so becomes
    // the error of the outcome. Cancel goes straight to close, so the record keeps its old values.
    if (!isClosing()) close({values_->ReadBackDialogValues(heap(), record_), value});
}

// ---- What the user does ----

void RunningDialog::commandGiven(int id) noexcept {
    // Goes through the procedure rather than straight to handleMessage, so that a host which
    // supplied its own sees the command first.
    procedure_(handle_, MOX_DIALOG_COMMAND, static_cast<uint16_t>(id), 0);
}

void RunningDialog::selectionChanged(int id) noexcept {
    procedure_(handle_, MOX_DIALOG_COMMAND, static_cast<uint16_t>(id), MOX_COMMAND_SELECTION_CHANGED);
}

void RunningDialog::destroyed() noexcept {
    close({Error::CommandFailed});
}

void RunningDialog::focusChanged(int id) noexcept {
    const DialogItem* const gainer = description_->itemWithId(id);
    const DialogItem* const loser = focusedItem();
    if (!function_.exists() || !gainer || gainer == loser) return;
    focusId_ = id;
    // The view calls this as noexcept, so an exception from queueing is turned into a status, and
    // the dialog closes with it. The loser's changed text is queued before the focus action: the
    // function hears of the text first. Without a loser the focus action carries -1.
    const Error failure = ToError(ExportStatus([&] {
        if (const auto text = loser && loser->isEditable() ? values_->takeChangedText(*loser) : std::nullopt)
            queue({MOX_ACTION_TEXT, loser, static_cast<int32_t>(text->size())});
        queue({MOX_ACTION_FOCUS, gainer, loser ? description_->positionOf(*loser) : -1});
    }));
    if (Failed(failure)) close({failure});
}

// A button only closes the dialog at once when there is no function. Otherwise its command is
// queued, and finishAction presses it if the function answers 0. A disabled button is then
// ignored, yet still counts as handled.
bool RunningDialog::handleCommand(int id, intptr_t detail) {
    const DialogItem* const item = description_->itemWithId(id == MOX_ID_DEFAULT_BUTTON ? defaultId_ : id);
    if (!item) return false;
    if (!item->isButton()) {
        if (function_.exists()) HandleControlCommand(*item, detail);
    } else if (!function_.exists()) {
        pressButton(*item);
    } else if (view_->isEnabled(item->id)) {
        queue({MOX_ACTION_COMMAND, item, item->is(ControlCode::OkButton) ? int{MOX_ID_DEFAULT_BUTTON} : item->id});
    }
    return true;
}

void RunningDialog::HandleControlCommand(const DialogItem& item, intptr_t detail) {
    if (item.is(ControlCode::OptionButton)) {
        if (values_->takeOptionClick(item)) queue({MOX_ACTION_COMMAND, &item, values_->chosenOption(item)});
    } else if (item.is(ControlCode::CheckBox)) {
        queue({MOX_ACTION_COMMAND, &item, static_cast<int32_t>(view_->check(item.id))});
    } else if (item.hasList() && detail == MOX_COMMAND_SELECTION_CHANGED) {
        queue({MOX_ACTION_COMMAND, &item, view_->selection(item.id)});
        // The new text travels with the action. The function may change the control while it
        // handles the selection, so ProcessPendingActions sets this text again before the text
        // action's call if it differs by then.
        if (const auto text = item.isEditable() ? values_->takeChangedText(item) : std::nullopt)
            queue({MOX_ACTION_TEXT, &item, static_cast<int32_t>(text->size()), text});
    }
}

// `button` must be an element of description_->items, because the items before it are counted by
// address. With OK, Cancel, A and B in that order, pressing B finds one push button and three
// buttons before it: the record gets 1, or 3 if the instance numbers all buttons, and the result
// is 2 either way. OK writes a number only in the second case.
void RunningDialog::pressButton(const DialogItem& button) {
    if (button.is(ControlCode::CancelButton)) return close({Error::CommandFailed});

    const DialogItem* const first = description_->items.data();
    const auto pushButtons =
        std::count_if(first, &button, [](const DialogItem& item) { return item.is(ControlCode::PushButton); });
    const auto allButtons = std::count_if(first, &button, [](const DialogItem& item) { return item.isButton(); });
    const bool numbersAll = instance()->has(MOX_INSTANCE_NUMBER_ALL_BUTTONS);
    const bool isOk = button.is(ControlCode::OkButton);
    if (numbersAll || !isOk) record_.setNumber(button, static_cast<int>(numbersAll ? allButtons : pushButtons));
    closeWithValues(isOk ? kOkResult : static_cast<int16_t>(pushButtons + 1));
}

// ---- The dialog function ----

void RunningDialog::queue(PendingAction action) {
    function_.QueueDialogAction(std::move(action));
    // What is typed ahead must meet the dialog as the function leaves it.
    if (!function_.isBeingCalled()) view_->setInputMode(InputMode::Hold);
}

void RunningDialog::DialogIdleCall(bool isQuiet) {
    if (!function_.exists() || function_.nextAction() || isClosing()) return;
    // Between statements a function that works on its idle call gets only its dialogs repainted: the window system's
    // word that the window is on the screen waits with the host's events until the function returns, and until then
    // nothing the function shows can be seen. So the dialog is not idle while that word is still to come.
    if (hasWindow() && view_->isAppearing()) return;
    // Cleared on each look that gets this far, so one use of the mouse brings at most one idle
    // call. While the function answers idle calls with nonzero, quiet alone decides; after a 0
    // only the mouse brings another, whose answer can turn them on again.
    const bool hasSeenMouse = std::exchange(hasSeenMouse_, false);
    if (wantsIdleCalls_ ? isQuiet : hasSeenMouse) queue({MOX_ACTION_IDLE, nullptr, static_cast<int32_t>(idleCount_++)});
}

void RunningDialog::ProcessPendingActions() {
    // The action stays at the front until its call has answered. A suspended call therefore finds
    // the same action on the next entry and goes on with it.
    while (const PendingAction* next = function_.nextAction()) {
        // These checks are for a fresh call. One that is under way has been through them and must
        // be continued even if the dialog is closing.
        if (!function_.isBeingCalled()) {
            if (isClosing()) return;
            if (thread()->suspension.requested) return view_->setInputMode(InputMode::HoldKeys);
            if (next->textToSet && *next->textToSet != values_->text(*next->item))
                values_->setText(*next->item, *next->textToSet);
        }
        holdInputForCall();
        const std::optional<DialogFunction::Answer> answer = function_.CallDialogFunction();
        thread()->enter();
        // A suspended call may stay so for long, and a click would then land on a dialog that has changed.
        if (!answer) return view_->setInputMode(InputMode::HoldKeys);

        const PendingAction done = function_.takeAction();
        // This status is no failure but the way a function ends its dialog, so the values are read
        // back and endValue_ becomes the result.
        if (answer->status == Error::DialogEnded) return closeWithValues(endValue_);
        if (Failed(answer->status)) return close({answer->status});
        if (!isClosing()) finishAction(done, answer->result);
    }
    view_->setInputMode(InputMode::Accept);
}

void RunningDialog::holdInputForCall() {
    // Input waits for the dialog as the function leaves it. Clicks wait too: the engine takes events between
    // statements, and a click that the user made a moment before the function began must not vanish. But while the
    // function shows a dialog of its own, that one is in front, and a click here was not meant for what follows.
    const moxThread* const own = function_.thread();
    if (hasWindow()) view_->setInputMode(own && own->runningDialog ? InputMode::HoldKeys : InputMode::Hold);
}

void RunningDialog::finishAction(const PendingAction& action, int16_t result) {
    if (action.action == MOX_ACTION_INIT) show();
    if (action.action == MOX_ACTION_IDLE) wantsIdleCalls_ = result != 0;
    // A nonzero answer keeps the dialog open after a button; 0 lets the press take its usual
    // effect.
    if (action.action == MOX_ACTION_COMMAND && action.item->isButton() && result == 0) pressButton(*action.item);
}

// Lets the owner window be used during the callback. endStatementCallback blocks it again, so the
// two must come in pairs.
void RunningDialog::beginStatementCallback() {
    if (hasWindow()) view_->setOwnerUsable(true);
}

void RunningDialog::endStatementCallback() {
    if (hasWindow()) view_->setOwnerUsable(false);
}

}  // namespace kx::runtime
