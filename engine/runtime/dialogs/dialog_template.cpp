/*
 * Writes a dialog description as template bytes and reads such bytes back into a layout.
 * BuildDialogTemplate puts out a header and then one record for each item, with FormOf choosing
 * the class and style bits. ReadDialogTemplate takes the fields in the same order, and KindOf
 * turns class and style back into a kind of control. The two directions share the constants and
 * tables below, so a change to one side needs its counterpart in the other. Nothing in the bytes
 * marks where a field begins, so the reader must consume each one, even those it ignores.
 */
#include "engine/runtime/dialogs/dialog_template.h"

#include "engine/core/instance/instance.h"
#include "engine/core/instance/thread.h"
#include "engine/runtime/dialogs/dialog_units.h"
#include "platform/text/code_page.h"

namespace kx::runtime {
namespace {

using platform::ControlKind;

constexpr size_t kLongestTemplate = 32767;
constexpr std::string_view kPictureClass = "MoxClassBitmap";
constexpr size_t kPictureDigits = 8;
constexpr uint8_t kNumberFollows = 0xFF;

// An icon is stored as this number plus its index in the two tables, which must therefore keep the
// same order: 32515 is index 2, the exclamation icon in both.
constexpr uint16_t kFirstIcon = 32513;
constexpr TextId kIconNames[] = {TextId::StopIcon, TextId::QuestionIcon, TextId::ExclamationIcon,
                                 TextId::InformationIcon};
constexpr ControlKind kIconKinds[] = {ControlKind::StopIcon, ControlKind::QuestionIcon, ControlKind::ExclamationIcon,
                                      ControlKind::InformationIcon};

/// One byte stands for each of these. Any other class is spelled out.
enum class ControlClass : uint8_t { Named = 0, Button = 0x80, Edit, Static, ListBox, ComboBox = 0x85 };

namespace style {
constexpr uint32_t kDialog = 0x84400000;
constexpr uint32_t kCaptioned = 0x00C80080;
// Two bits, of which kDialog already has one. A test for a title bar must therefore compare both.
constexpr uint32_t kHasTitleBar = 0x00C00000;
constexpr uint32_t kHasFont = 0x40;

constexpr uint32_t kControl = 0x50000000;
constexpr uint32_t kBorder = 0x00800000;
constexpr uint32_t kScrollBar = 0x00200000;
constexpr uint32_t kGroup = 0x00020000;
constexpr uint32_t kTabStop = 0x00010000;
constexpr uint32_t kInput = kControl | kGroup | kTabStop;

// The low bits mean something else in each class.
constexpr uint32_t kKindMask = 0x0F;
constexpr uint32_t kIcon = 3, kNoPrefix = 0x80;
constexpr uint32_t kPassword = 0x20, kEditScrolls = 0x80;
constexpr uint32_t kDefaultButton = 1, kCheckBox = 3, kGroupBox = 7, kOptionButton = 9;
constexpr uint32_t kListNotifies = 1;
constexpr uint32_t kDropDown = 2, kDropList = 3, kComboScrolls = 0x40;
}  // namespace style

struct ControlForm {
    ControlClass controlClass;
    uint32_t style;
};

// Chooses the class byte and style for an item. KindOf has to tell the kinds apart by these bits
// alone, so two kinds of one class must differ in them.
ControlForm FormOf(const DialogDescription& description, const DialogItem& item, bool isDefault) {
    using namespace style;
    const auto when = [](bool condition, uint32_t bits) { return condition ? bits : 0; };
    switch (item.type) {
        case ControlCode::TextBox:
            return {ControlClass::Edit,
                    kInput | kBorder | kEditScrolls | when(item.has(ControlVariant::NoEcho), kPassword)};
        case ControlCode::OptionButton:
            // Only the first button of an option group gets the group and tab stop bits;
            // ReadControl finds the start of the group by the former.
            return {ControlClass::Button,
                    kControl | kOptionButton | when(description.optionGroupOf(item).data() == &item, kInput)};
        case ControlCode::CheckBox: return {ControlClass::Button, kInput | kCheckBox};
        case ControlCode::GroupBox: return {ControlClass::Button, kControl | kGroup | kGroupBox};
        case ControlCode::ListBox: return {ControlClass::ListBox, kInput | kBorder | kScrollBar | kListNotifies};
        case ControlCode::ComboBox:
            // The bits are combined: a drop-down list gets 2 | 3 = 3, a drop-down combo box 2, and
            // a static one 0.
            return {ControlClass::ComboBox, kInput | kScrollBar | kComboScrolls |
                                                when(!item.has(ControlVariant::StaticCombo), kDropDown) |
                                                when(item.has(ControlVariant::DropList), kDropList)};
        case ControlCode::OkButton:
        case ControlCode::CancelButton:
        case ControlCode::PushButton: return {ControlClass::Button, kInput | when(isDefault, kDefaultButton)};
        case ControlCode::Icon: return {ControlClass::Static, kControl | kGroup | kIcon};
        case ControlCode::Picture: return {ControlClass::Named, kControl};
        default:
            return {ControlClass::Static,
                    kControl | kGroup | when(description.origin == DialogOrigin::MessageBox, kNoPrefix)};
    }
}

std::optional<ControlKind> KindOf(ControlForm form) {
    using namespace style;
    using enum ControlKind;
    // Push buttons are 0 or 1, so the exact values 9 and 7 must be tested before the general
    // "greater than 1" that means a check box.
    const uint32_t kind = form.style & kKindMask;
    switch (form.controlClass) {
        case ControlClass::Static: return (form.style & kNoPrefix) != 0 ? LiteralText : Text;
        case ControlClass::Edit: return (form.style & kPassword) != 0 ? PasswordBox : TextBox;
        case ControlClass::ListBox: return ListBox;
        case ControlClass::ComboBox:
            return kind == kDropList ? DropListBox : kind == kDropDown ? DropComboBox : StaticComboBox;
        case ControlClass::Button:
            return kind == kOptionButton   ? OptionButton
                   : kind == kGroupBox     ? GroupBox
                   : kind > kDefaultButton ? CheckBox
                                           : PushButton;
        // A class byte that the enum does not name, such as 0x84, ends here, and ReadControl then
        // drops the control.
        default: return std::nullopt;
    }
}

class Writer {
public:
    // The parameter's type cannot be deduced, so each caller has to name the type and with it the
    // number of bytes written. Values follow each other without padding.
    template <class Number>
    void number(std::type_identity_t<Number> value) {
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void text(std::string_view text) { bytes.append(text).push_back('\0'); }
    void rect(const platform::Rect& rect) {
        for (const int value : {rect.x, rect.y, rect.width, rect.height}) number<int16_t>(static_cast<int16_t>(value));
    }

    std::string bytes;
};

// Mirrors Writer. The views that text() returns point into the template, so its bytes must outlive
// them.
class Reader {
public:
    explicit Reader(const void* bytes) : next_(static_cast<const char*>(bytes)) {}

    uint8_t peek() const { return static_cast<uint8_t>(*next_); }
    void skip(size_t count) { next_ += count; }

    template <class Number>
    Number number() {
        // Loads from the old position and moves past the value in one step. Fields have no
        // alignment, hence Load.
        return Load<Number>(std::exchange(next_, next_ + sizeof(Number)));
    }
    std::string_view text() {
        const std::string_view text = next_;
        skip(text.size() + 1);
        return text;
    }
    // Braces guarantee evaluation from left to right, so the four reads match the order in which
    // Writer::rect wrote them.
    platform::Rect rect() { return {number<int16_t>(), number<int16_t>(), number<int16_t>(), number<int16_t>()}; }

private:
    const char* next_;
};

uint16_t IconNumber(Instance& instance, std::string_view name) {
    uint16_t index = 0;
    // Stops at the last entry without comparing it, so a name that matches none of the first three
    // gives the information icon, 32516.
    while (index + 1u < std::size(kIconNames) &&
           !platform::EqualsIgnoringCase(name, instance.texts.get(kIconNames[index])))
        ++index;
    return kFirstIcon + index;
}

/// Hexadecimal, but the digits run on from '9' to ':' and beyond.
std::string PictureText(uint32_t number) {
    // Fills from the right, and eight digits hold any 32-bit number. 26 is 1 * 16 + 10, which
    // gives "0000001:", as ':' is ten places after '0'.
    std::string digits(kPictureDigits, '0');
    for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit, number /= 16)
        *digit += static_cast<char>(number % 16);
    return digits;
}

// The inverse of PictureText: "0000001:" gives 1 * 16 + 10 = 26.
uint32_t PictureNumber(std::string_view digits) {
    uint32_t number = 0;
    for (const char digit : digits) number = number * 16 + static_cast<uint8_t>(digit - '0');
    return number;
}

void ReadControl(Reader& in, DialogTemplate& result) {
    platform::ControlLayout control{.units = in.rect()};
    control.id = in.number<int16_t>();
    ControlForm form{ControlClass::Named, in.number<uint32_t>()};
    std::optional<ControlKind> kind;
    // A byte from 0x80 up is the whole class; anything lower begins a spelled-out name. That name
    // is consumed by the comparison even if it does not match.
    if (in.peek() >= static_cast<uint8_t>(ControlClass::Button)) {
        form.controlClass = in.number<ControlClass>();
        kind = KindOf(form);
    } else if (in.text() == kPictureClass) {
        kind = ControlKind::Picture;
    }

    // Only an icon: the mark is also a letter, which may begin any other control's text.
    const bool isIcon = form.controlClass == ControlClass::Static && (form.style & style::kKindMask) == style::kIcon;
    if (isIcon && in.peek() == kNumberFollows) {
        in.skip(1);
        // The subtraction is unsigned, so a number below kFirstIcon wraps to a huge index and
        // fails the same range test as one that is too high.
        const size_t index = in.number<uint16_t>() - size_t{kFirstIcon};
        kind = index < std::size(kIconKinds) ? std::optional{kIconKinds[index]} : std::nullopt;
    } else {
        control.text = in.text();
    }
    in.skip(in.number<uint8_t>());
    // Leaves only after the control's last byte has been consumed, so that the next control is
    // read from the right place.
    if (!kind) return;

    control.kind = *kind;
    control.startsGroup = kind != ControlKind::OptionButton || (form.style & style::kGroup) != 0;
    control.isDefault = kind == ControlKind::PushButton && (form.style & style::kKindMask) == style::kDefaultButton;
    // Must come before the move below, which may empty the text.
    if (kind == ControlKind::Picture) result.pictures.push_back({control.id, PictureNumber(control.text)});
    result.layout.controls.push_back(std::move(control));
}

}  // namespace

// Numbers count from 0 and only over buttons with a field, since the increment is skipped for the
// others. With three such buttons, the third is chosen if its field holds 2 and the first two do
// not hold 0 and 1 respectively. The first button that qualifies in either way ends the search.
const DialogItem& ChooseDefaultButton(const DialogDescription& description, DialogRecord record) {
    const DialogItem* first = nullptr;
    int number = 0;
    for (const DialogItem& item : description.items) {
        if (!item.isButton()) continue;
        if (!item.hasField() || record.number(item) == number++) return item;
        if (!first) first = &item;
    }
    return *first;
}

std::string BuildDialogTemplate(moxThread& thread, const DialogDescription& description, DialogRecord record) {
    const platform::FontChoice font = DialogFontOf(thread.owner());
    Writer out;
    out.number<uint32_t>(style::kDialog | style::kHasFont | (description.caption.empty() ? 0 : style::kCaptioned));
    out.number<uint8_t>(static_cast<uint8_t>(description.items.size()));
    // The corner is written as 0, 0 and the reader keeps only the size, so the template does not
    // carry the dialog's position.
    out.rect({0, 0, description.units.width, description.units.height});
    out.text("");  // The menu.
    out.text("");  // The window's class.
    out.text(description.caption);
    out.number<int16_t>(static_cast<int16_t>(font.pointSize));
    out.text(font.face);

    const DialogItem& defaultButton = ChooseDefaultButton(description, record);
    for (const DialogItem& item : description.items) {
        // Compares addresses, so the loop must go over the items themselves and not over copies.
        const ControlForm form = FormOf(description, item, &item == &defaultButton);
        out.rect(item.units);
        out.number<int16_t>(item.id);
        out.number<uint32_t>(form.style);
        item.is(ControlCode::Picture) ? out.text(kPictureClass) : out.number<ControlClass>(form.controlClass);
        if (item.is(ControlCode::Icon)) {
            out.number<uint8_t>(kNumberFollows);
            out.number<uint16_t>(IconNumber(thread.owner(), item.text));
        } else {
            // A picture's text is the index of its item, not the item's own text. ReadControl
            // returns it in `pictures`, which leads back to the description.
            out.text(item.is(ControlCode::Picture) ? PictureText(description.indexOf(item)) : item.text);
        }
        out.number<uint8_t>(0);  // The length of the control's own data.
    }
    if (out.bytes.size() > kLongestTemplate) thread.raise(Error::OutOfMemory);
    // A member is not moved implicitly on return; without the move the whole string would be
    // copied.
    return std::move(out.bytes);
}

DialogTemplate ReadDialogTemplate(const void* bytes) {
    DialogTemplate result;
    platform::DialogLayout& layout = result.layout;
    Reader in{bytes};
    const auto dialogStyle = in.number<uint32_t>();
    const auto count = in.number<uint8_t>();
    layout.units = in.rect().size();
    in.text();
    in.text();
    // Read whatever the style says, because the string is present even if it is empty. The font
    // fields, by contrast, exist only if their style bit is set.
    const std::string_view caption = in.text();
    if ((dialogStyle & style::kHasTitleBar) == style::kHasTitleBar) layout.caption = caption;
    if ((dialogStyle & style::kHasFont) != 0) {
        layout.font.pointSize = in.number<int16_t>();
        layout.font.face = in.text();
    }
    for (size_t index = 0; index < count; ++index) ReadControl(in, result);
    return result;
}

}  // namespace kx::runtime
