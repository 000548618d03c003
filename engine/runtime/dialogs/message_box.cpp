/*
 * Shows a message with an optional icon and one to three buttons, and gives the number of the
 * button that was chosen. The style bits select the button set, the icon and the default button;
 * the text is measured and broken into lines first, and the box is laid out around the result.
 * RunMessageBox then runs the dialog over a small state record. If the run is suspended, that
 * record waits on the thread's suspension stack until the repeated call picks it up or
 * MBOXKILLROUTINE frees it.
 */
#include "engine/runtime/dialogs/message_box.h"

#include <algorithm>

#include "engine/core/exports/entries.h"
#include "engine/core/instance/incoming_text.h"
#include "engine/core/instance/instance.h"
#include "engine/runtime/arguments.h"
#include "engine/runtime/dialogs/dialog_units.h"
#include "platform/desktop/desktop.h"

namespace kx::runtime {
namespace {

// These bits are the index into kButtonSets, which has entries for 0 to 5.
constexpr uint16_t kSetMask = 0x000F;
// Divided by kStopIcon, these bits give 0 for no icon or the position in kIcons counted from 1.
constexpr uint16_t kIconMask = 0x0070;
constexpr uint16_t kStopIcon = 0x0010;
constexpr uint16_t kSecondIsDefault = 0x0100;
constexpr uint16_t kThirdIsDefault = 0x0200;

constexpr size_t kLongestTitle = 79;
/// Divided by the point size, the width in pixels at which the text wraps.
constexpr int kWrapBudget = 3500;
constexpr int kPixelsPerTab = 10;

// In dialog units.
constexpr int kMargin = 8;
constexpr int kButtonGap = 12;
// How far an icon moves the text to the right: the icon ends at 4 + 16 = 20, the text starts at 8
// + 22 = 30.
constexpr int kIconRoom = 22;
/// What a box leaves of the screen, for the window manager's frame.
constexpr int kScreenMargin = 16;
constexpr platform::Rect kIconPlace{4, 8, 16, 12};

// The numbers are what callers get back, and less one they are indexes into kCaptions, so both
// orders must stay in step. None fills the unused places of a button set.
enum class Button : int16_t { None, Ok, Cancel, Abort, Retry, Ignore, Yes, No };

constexpr TextId kCaptions[] = {TextId::Ok,     TextId::Cancel, TextId::Abort, TextId::Retry,
                                TextId::Ignore, TextId::Yes,    TextId::No};
constexpr TextId kIcons[] = {TextId::StopIcon, TextId::QuestionIcon, TextId::ExclamationIcon, TextId::InformationIcon};
// Cancel has to stay the last button of each set that has it, because RunMessageBox looks only
// there to learn whether a box can be cancelled.
constexpr Button kButtonSets[][3] = {
    {Button::Ok},
    {Button::Ok, Button::Cancel},
    {Button::Abort, Button::Retry, Button::Ignore},
    {Button::Yes, Button::No, Button::Cancel},
    {Button::Yes, Button::No},
    {Button::Retry, Button::Cancel},
};

// Lives on the heap so that it outlasts a suspended call. The span stays valid because it points
// into the constant table.
struct MessageBoxState {
    std::span<const Button> buttons;
    /// The dialog record: the number of the default button, and afterwards of a push button that was pressed.
    int16_t number = 0;
};

// Style 0x0013 has set 3, which gives Yes, No and Cancel; 0x0004 gives Yes and No, its third place
// being cut off. Sets 6 to 15 are refused.
std::span<const Button> ButtonsOf(moxThread& thread, uint16_t style) {
    if (static_cast<size_t>(style & kSetMask) >= std::size(kButtonSets)) thread.raise(Error::InvalidProcedureCall);
    const auto& set = kButtonSets[style & kSetMask];
    return {std::begin(set), std::find(std::begin(set), std::end(set), Button::None)};
}

std::string PrepareMessageText(std::string_view text, platform::ScriptEncoding encoding) {
    // The cut falls between characters, so a character of several bytes is not split.
    std::string prepared{platform::WholeCharactersPrefix(text, kLongestCaption, encoding)};
    std::replace(prepared.begin(), prepared.end(), '\0', ' ');
    return prepared;
}

// Works out the layout from the inside: first the lines of the text, then the size of the box,
// then the places of the items. Needs a desktop for measuring and raises an error without one.
DialogDescription BuildMessageBoxDialog(moxThread& thread, uint16_t style, std::string_view prompt,
                                        std::string_view title) {
    InstanceTexts& texts = thread.owner().texts;
    const std::span<const Button> buttons = ButtonsOf(thread, style);
    // Style 0x0040 gives 4 and so kIcons[3], the information icon. Values from 5 to 7 have no icon
    // and are refused.
    const size_t icon = (style & kIconMask) / kStopIcon;
    if (icon > std::size(kIcons)) thread.raise(Error::InvalidProcedureCall);
    // The built-in title is in the host's encoding, a given one in the thread's, and each has to
    // be cut by its own.
    const std::string caption{title.empty()
                                  ? platform::WholeCharactersPrefix(texts.get(TextId::MessageBoxTitle), kLongestTitle,
                                                                    platform::kHostEncoding)
                                  : platform::WholeCharactersPrefix(title, kLongestTitle, thread.textEncoding())};
    const std::string text = PrepareMessageText(prompt, thread.textEncoding());

    platform::Desktop* const desktop = platform::OpenDesktopForUser();
    if (!desktop) thread.raise(Error::NotOnThisSystem);
    const platform::FontChoice font = DialogFontOf(thread.owner());
    const platform::BaseUnits units = desktop->baseUnits(font);
    const platform::Size screen = desktop->screenSize();
    const platform::Size buttonSize{texts.settings().buttonWidth, texts.settings().buttonHeight};
    const int indent = icon ? kIconRoom : 0;
    const int widest = units.unitsX(screen.width) - kScreenMargin;
    const int tallest = units.unitsY(screen.height) - kScreenMargin;

    // The label gets a unit more than its text measures, since one that is a pixel too narrow loses its last word.
    // The longest line leaves room for that unit.
    const int longestLine = std::max(units.pixelsX(widest - indent - 2 * kMargin - 1), 1);
    // The wrap width shrinks as the font grows: 3500 / 10 gives 350 pixels at 10 points.
    MessageLines lines = BreakMessageText(text, kWrapBudget / font.pointSize, longestLine, [&](std::string_view span) {
        return desktop->textWidth(font, OutgoingText(&thread, span));
    });
    const platform::Size measured = lines.size;
    // Limits the height of the label to the lines that the screen has room for beside buttons and
    // margins, but to one line at least.
    const int fittingLines = std::max((tallest - buttonSize.height - 3 * kMargin) / platform::BaseUnits::kUnitsDown, 1);
    platform::Size textSize{units.unitsX(measured.width) + 1,
                            std::min(measured.height, fittingLines) * platform::BaseUnits::kUnitsDown};
    // A single line of text would be too low for the icon next to it.
    if (icon) textSize.height = std::max(textSize.height, 2 * platform::BaseUnits::kUnitsDown);

    // Counts a gap after each button, so one more than there are between them. The starting x
    // below makes up for it.
    const int rowWidth = (buttonSize.width + kButtonGap) * static_cast<int>(buttons.size());
    const int titleWidth = std::max((static_cast<int>(caption.size()) + 8) * platform::BaseUnits::kUnitsAcross,
                                    units.unitsX(desktop->titleWidth(OutgoingText(&thread, caption))) + 1);
    // Text and title are held to the screen's width, but the button row is not, so that it fits in
    // any case.
    const int width =
        std::max(rowWidth + 4 + indent, std::min(std::max(indent + textSize.width + 2 * kMargin, titleWidth), widest));
    // The three margins lie above the text, between text and buttons, and below the buttons.
    const int height = buttonSize.height + textSize.height + 3 * kMargin;

    DialogDescription box = BeginDialogDescription(DialogOrigin::MessageBox, {kNotGiven, kNotGiven, width, height});
    AddDialogItem(thread, box, {.type = ControlCode::Caption, .text = caption});
    if (icon) AddDialogItem(thread, box, {ControlCode::Icon, kIconPlace, kNotGiven, texts.get(kIcons[icon - 1])});
    const platform::Rect textPlace{kMargin + indent, kMargin, width - indent - 2 * kMargin, textSize.height};
    // Must be the last item added when its text is set through back() below.
    AddDialogItem(thread, box, {ControlCode::Text, textPlace, 0, {}});
    // The label shows these lines as they stand, so that it breaks the text exactly where it was measured. Breaks
    // inside words make the text longer than a caption may be.
    box.items.back().text = std::move(lines.text);

    // Centres the row without its last gap. With a width of 200 and two buttons of 40, the row
    // counts 104 and starts at (200 + 12 - 104) / 2 = 54; it ends at 146, which leaves 54 on the
    // right.
    platform::Rect place{(width + kButtonGap - rowWidth) / 2, textSize.height + 2 * kMargin, buttonSize.width,
                         buttonSize.height};
    // Ok and Cancel get control codes of their own; the others are push buttons, told apart by
    // their number in the record.
    for (const Button button : buttons) {
        const ControlCode type = button == Button::Ok       ? ControlCode::OkButton
                                 : button == Button::Cancel ? ControlCode::CancelButton
                                                            : ControlCode::PushButton;
        AddDialogItem(thread, box, {type, place, 0, texts.get(kCaptions[static_cast<size_t>(button) - 1])});
        place.x += buttonSize.width + kButtonGap;
    }
    EndDialogDescription(thread, box);
    return box;
}

// Line ends are not among these, as BreakLines has already split the text there.
constexpr std::string_view kWhitespace = "\t\v\f ";

using WidthOf = std::function<int(std::string_view)>;

/// Appends the lines of one paragraph, each as many words as fit into `limit`. A word wider than that has a line of
/// its own, or with `inWords` is broken where it reaches the limit, and always after one character at least.
void BreakParagraph(std::string_view paragraph, int limit, bool inWords, const WidthOf& widthOf, MessageLines& lines) {
    size_t start = 0;
    // Runs at least once, so an empty paragraph still adds an empty line.
    do {
        size_t end = start;
        for (size_t wordEnd = start; wordEnd < paragraph.size();) {
            // Moves over the blanks and the word after them, so blanks in front of a word are
            // measured with it. Where nothing more is found, the minimum turns npos into the end
            // of the paragraph.
            wordEnd = std::min(paragraph.find_first_of(kWhitespace, paragraph.find_first_not_of(kWhitespace, wordEnd)),
                               paragraph.size());
            if (widthOf(paragraph.substr(start, wordEnd - start)) <= limit) {
                end = wordEnd;
                continue;
            }
            if (end == start && !inWords) end = wordEnd;
            if (end == start) {
                // Halves the range between a length that fits and one that does not. For a word of
                // 10 characters of which 6 fit, it tries 5, 7 and 6 and stops with 6 and 7.
                size_t fits = 1, fails = wordEnd - start;
                while (fails - fits > 1) {
                    const size_t tried = (fits + fails) / 2;
                    (widthOf(paragraph.substr(start, tried)) <= limit ? fits : fails) = tried;
                }
                end = start + fits;
            }
            break;
        }
        const std::string_view line = paragraph.substr(start, end - start);
        const int width = widthOf(line);
        // A single character may be wider than the limit. The cap keeps the reported width within
        // it when words are broken.
        lines.size.width = std::max(lines.size.width, inWords ? std::min(width, limit) : width);
        // The height counts lines, and a line break goes in front of each line but the first.
        if (lines.size.height++ > 0) lines.text += '\n';
        lines.text += line;
        // Blanks at the break are dropped, so the next line starts with a word.
        start = std::min(paragraph.find_first_not_of(kWhitespace, end), paragraph.size());
    } while (start < paragraph.size());
}

/// `text` broken into lines at its line ends, and where a line would be wider than `limit`.
MessageLines BreakLines(std::string_view text, int limit, bool inWords, const WidthOf& widthOf) {
    MessageLines lines;
    for (size_t start = 0;;) {
        const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        BreakParagraph(text.substr(start, end - start), limit, inWords, widthOf, lines);
        // A text that ends with a line end gets here after one more, empty line: "a\r\n" has two
        // lines.
        if (end == text.size()) break;
        const std::string_view pair = text.substr(end, 2);
        // Both orders of the pair count as one line end, while "\n\n" is two and leaves an empty
        // line between.
        start = end + (pair == "\r\n" || pair == "\n\r" ? 2 : 1);
    }
    return lines;
}

}  // namespace

MessageLines BreakMessageText(std::string_view text, int wrapWidth, int longestLine,
                              const std::function<int(std::string_view)>& widthOf) {
    // Adds 10 pixels for each tab to the measured width, in both passes, so that they agree on
    // what fits.
    const WidthOf withTabs = [&](std::string_view span) {
        return widthOf(span) + kPixelsPerTab * static_cast<int>(std::count(span.begin(), span.end(), '\t'));
    };
    // The first pass keeps long words whole, so its widest line can exceed the wrap width. Only if
    // it also exceeds `longestLine` is the text broken anew from the start.
    MessageLines wrapped = BreakLines(text, wrapWidth, false, withTabs);
    // A line that would take the box off the screen is broken, in a word if need be.
    return wrapped.size.width <= longestLine ? wrapped : BreakLines(text, longestLine, true, withTabs);
}

// Entered again after a suspension, when the text and style are not used any more and the state
// comes from the stack.
int16_t RunMessageBox(moxThread& thread, std::string_view text, uint16_t buttons, std::string_view title,
                      Waiting waiting) {
    std::unique_ptr<MessageBoxState> state;
    std::shared_ptr<DialogDescription> box;
    if (IsResumingDialog(thread)) {
        state.reset(reinterpret_cast<MessageBoxState*>(*thread.suspension.pop()));
    } else {
        box = std::make_shared<DialogDescription>(BuildMessageBoxDialog(thread, buttons, text, title));
        // The number counts from 0 within the set. If both bits are set, the second button wins.
        const int16_t defaultNumber = (buttons & kSecondIsDefault) != 0 ? 1 : (buttons & kThirdIsDefault) != 0 ? 2 : 0;
        state = std::make_unique<MessageBoxState>(MessageBoxState{ButtonsOf(thread, buttons), defaultNumber});
    }

    const auto outcome = RunUserDialog(thread, std::move(box), DialogRecord{&state->number}, waiting);
    // Suspended: the stack takes over the state, and the 0 returned is no button's number.
    if (!outcome) {
        thread.suspension.push(reinterpret_cast<intptr_t>(state.release()), MBOXKILLROUTINE);
        return 0;
    }
    // A negative value stands for the Ok button. Otherwise the record holds the number of the
    // pressed push button, so in a Yes and No box the number 1 gives No.
    if (!Failed(outcome->error))
        return static_cast<int16_t>(outcome->value < 0 ? Button::Ok : state->buttons[state->number]);
    // A box that was taken away must not answer for the user.
    if (state->buttons.back() != Button::Cancel) thread.raise(outcome->error);
    return static_cast<int16_t>(Button::Cancel);
}

// Brings its own instance and thread, so it needs none from the caller. Both end with this call,
// which is why the box has to block.
bool ShowFailure(std::string_view text, std::string_view title) noexcept {
    return ExportValue(false, [&] {
        const EngineFpuScope fpu;
        Instance instance;
        moxThread thread{instance};
        return RunMessageBox(thread, text, kStopIcon, title, Waiting::Blocks) != 0;
    });
}

int16_t msgBox(moxThread& thread, std::string_view prompt, const Variant& buttons, std::string_view title) {
    // The Integer is taken as a bit pattern, so a negative number is read as its 16 bits.
    const auto style = static_cast<uint16_t>(CoerceArgument(thread, buttons, VarType::Integer).value.integer);
    return RunMessageBox(thread, prompt, style, title, Waiting::MaySuspend);
}

int16_t msgBoxPromptOnly(moxThread& thread, std::string_view prompt) {
    return RunMessageBox(thread, prompt, 0, {}, Waiting::MaySuspend);
}

}  // namespace kx::runtime

// Frees the state of a suspended box; the type must match what RunMessageBox released.
MOXSTATUS kx::host::entries::MBOXKILLROUTINE(MOX_HCONTEXT, intptr_t box) {
    delete reinterpret_cast<kx::runtime::MessageBoxState*>(box);
    return 0;
}
