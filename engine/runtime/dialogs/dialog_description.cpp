/*
 * Builds dialog descriptions and keeps them under numbers. beginDialog registers an empty
 * description and leaves its number in the block's hidden variable; control and controlArray find
 * it through that variable and append items; endDialog adds the fallback caption and the names, so
 * the three must run in that order. Names and items refer to each other by index, which makes the
 * order of the items part of the data. The checks and lookups on DialogDescription then work on
 * what these steps have built.
 */
#include "engine/runtime/dialogs/dialog_description.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "engine/core/instance/instance.h"
#include "engine/core/instance/thread.h"
#include "engine/core/modules/module.h"
#include "engine/core/values/array_block.h"
#include "engine/core/values/string_descriptor.h"
#include "engine/runtime/dialogs/dialog_units.h"

namespace kx::runtime {
namespace {

/// A template counts its items in one byte.
constexpr size_t kMostItems = 255;
// The id follows from the index: the first item gets 11, the third 13. A Cancel button is the
// exception.
constexpr int kIdBeforeFirstItem = 10;
// Stands in the name list for a control without an identifier, which then goes by its text.
constexpr std::string_view kNoIdentifier = "_";

// The map is one of two possible owners: erasing an entry leaves a description alive as long as
// somebody still holds its shared pointer.
struct Descriptions {
    std::unordered_map<uint32_t, std::shared_ptr<DialogDescription>> byNumber;
    uint32_t lastNumber = 0;
};

/// Never destroyed: a host may end its instance from a static destructor.
Descriptions& TheDescriptions() {
    static auto* const descriptions = new Descriptions;
    return *descriptions;
}

// Without a NUL, find returns npos and substr keeps the whole text.
std::string_view UpToNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

platform::Rect InDialogUnits(Instance& instance, int16_t x, int16_t y, int16_t width, int16_t height) {
    if (instance.has(MOX_INSTANCE_DEFINITION_UNITS)) {
        ConvertDefinitionUnits(instance, x, y);
        ConvertDefinitionUnits(instance, width, height);
    }
    return {x, y, width, height};
}

// Accepts three parameters of the types String, Integer and Long and an Integer result, where a
// Variant may stand for each of them. The flags in the target later decide which form of each
// value is passed.
DialogFunctionTarget CheckDialogFunctionPrototype(moxThread& thread, const ModuleRecord& module, int16_t procedure) {
    // The cast turns a negative number into a huge one, so this single test covers both ends of
    // the range.
    if (static_cast<size_t>(procedure) >= module.procedures.size()) thread.raise(Error::ExternalProcedureNotFound);
    const ProcPrototype& prototype = module.procedures[procedure].prototype;
    if (prototype.parameterTypes.size() != 3) thread.raise(Error::ExternalInterfaceMismatch);

    // Raises for a type that is neither Variant nor the plain one, so false can only mean the
    // plain type.
    const auto isVariant = [&](TypeHandle type, TypeHandle plain) {
        if (type.word == TypeHandle{TypeCode::Variant}.word) return true;
        if (type.word != plain.word) thread.raise(Error::ExternalInterfaceMismatch);
        return false;
    };
    return {.kind = DialogFunctionTarget::Kind::Script,
            .module = module.handle,
            .procedure = procedure,
            .variantResult = isVariant(prototype.resultType, TypeCode::Integer),
            .variantName = isVariant(prototype.parameterTypes[0], TypeCode::String),
            .variantAction = isVariant(prototype.parameterTypes[1], TypeCode::Integer),
            .variantValue = isVariant(prototype.parameterTypes[2], TypeCode::Long)};
}

// A combo box that drops down needs only its top edge inside the dialog. In a dialog 100 units
// high, one at y 90 with height 40 passes, while a list box there fails because 130 exceeds 100.
bool FitsInto(const DialogItem& item, platform::Size dialog) {
    const platform::Rect& units = item.units;
    if (units.width <= 0 || units.height <= 0 || units.x + units.width > dialog.width) return false;
    const bool dropsDown = item.is(ControlCode::ComboBox) && !item.has(ControlVariant::StaticCombo);
    return dropsDown ? units.y < dialog.height : units.y + units.height <= dialog.height;
}

// A negative setting counts as 0; cast directly, it would become an enormous limit.
size_t ListTextLimit(moxThread& thread) {
    return static_cast<size_t>(std::max<int>(thread.owner().texts.settings().listTextLimit, 0));
}

// Separators end entries rather than pad them: "a", tab, "b", tab gives "a", "b" and an empty
// third entry, and a carriage return with a line feed leaves an empty entry between them. An empty
// text gives no entries at all.
std::vector<std::string> ListFromText(std::string_view text) {
    std::vector<std::string> list;
    for (size_t start = 0; !text.empty() && start <= text.size();) {
        const size_t end = std::min(text.find_first_of("\t\n\r", start), text.size());
        list.emplace_back(UpToNul(text.substr(start, end - start)));
        start = end + 1;
    }
    return list;
}

// An array that has no storage gives an empty list; one of another element type or with several
// dimensions raises TypeMismatch.
std::vector<std::string> ListFromStringArray(moxThread& thread, const ArrayDescr& array) {
    const auto elements = ElementsOf(array);
    if (!elements) thread.raise(Error::TypeMismatch);
    std::vector<std::string> list;
    // Each entry counts with a terminator, and so does the list.
    size_t total = 1;
    for (const StringDescr& element : *elements) {
        // With a limit of 10, "abc" and "defg" bring the total to 1 + 4 + 5 = 10 and both stay;
        // even an empty third string makes 11 and ends the list. Nothing after the first entry
        // that does not fit is taken, however short.
        if ((total += element.length + 1u) > ListTextLimit(thread)) break;
        list.emplace_back(UpToNul(TextOf(element)));
    }
    return list;
}

// The upper half of `options` holds the flags and the lower half the picture kind: 0x00020001
// gives flags 2 and kind 1. Text and list are left to the caller, the id to AddDialogItem.
DialogItem MakeItem(moxThread& thread, int16_t type, int16_t field, int32_t options, int16_t x, int16_t y,
                    int16_t width, int16_t height) {
    return {.type = ControlCode{type},
            .units = InDialogUnits(thread.owner(), x, y, width, height),
            .field = field,
            .flags = static_cast<uint16_t>(options >> 16),
            .pictureKind = static_cast<uint16_t>(options)};
}

// A group gets the number of the next control without using one up. The names "a", "@g", "b"
// become control a with item 0, option group g with item 1 and control b with item 1. An empty
// name ends the list.
std::vector<ControlName> ReadNameList(std::string_view text) {
    std::vector<ControlName> names;
    size_t item = 0;
    // The last name may have no NUL behind it; without the min, remove_prefix would go past the
    // end of the text.
    for (std::string_view name; !(name = UpToNul(text)).empty();
         text.remove_prefix(std::min(name.size() + 1, text.size()))) {
        if (name.front() == '@' || name.front() == '#') {
            const auto kind = name.front() == '@' ? ControlName::Kind::OptionGroup : ControlName::Kind::ButtonGroup;
            names.push_back({kind, std::string{name.substr(1)}, item});
        } else {
            names.push_back({ControlName::Kind::Control, std::string{name}, item++});
        }
    }
    return names;
}

}  // namespace

bool DialogDescription::hasButton() const {
    return std::any_of(items.begin(), items.end(), [](const DialogItem& item) { return item.isButton(); });
}

// Collects the size of the value at each offset, then walks the offsets in ascending order and
// checks that the fields neither overlap nor leave gaps that unused names cannot explain.
bool DialogDescription::hasSoundFields() const {
    std::map<size_t, size_t> sizeAt;
    for (const DialogItem& item : items) {
        const size_t size = item.isEditable() ? sizeof(StringDescr) : sizeof(int16_t);
        // Items may share an offset, as the buttons of a group do, but only with values of one
        // size. try_emplace returns the entry already there, so a later item is compared with the
        // first one.
        if (item.hasField() && sizeAt.try_emplace(item.field, size).first->second != size) return false;
    }

    // Fields lie side by side. Only a group without buttons, or a control that was refused, leaves a gap.
    const size_t controls = std::count_if(
        names.begin(), names.end(), [](const ControlName& entry) { return entry.kind == ControlName::Kind::Control; });
    // Buttons with the same field form one group, hence a set of offsets and not a count of items.
    std::set<int16_t> groupsInUse;
    for (const DialogItem& item : items) {
        if (item.hasField() && (item.isButton() || item.is(ControlCode::OptionButton))) groupsInUse.insert(item.field);
    }
    // Stops at 0, since the unsigned difference would wrap when more are present than named.
    const auto lacking = [](size_t named, size_t present) { return named > present ? named - present : 0; };
    // The number of bytes that gaps may take up in total. Three groups named and two in use allow
    // one gap of two bytes; each control named but not present allows the size of a string
    // descriptor.
    size_t mayBeUnused = lacking(names.size() - controls, groupsInUse.size()) * sizeof(int16_t) +
                         lacking(controls, items.size()) * sizeof(StringDescr);
    size_t end = 0;
    for (const auto& [offset, size] : sizeAt) {
        // The first test finds an overlap and also keeps the unsigned subtraction from wrapping.
        // Two-byte fields at 0 and 4 leave a gap of 2, which is accepted only if that much is
        // left, and is then used up.
        if (offset < end || offset - end > mayBeUnused) return false;
        mayBeUnused -= offset - end;
        end = offset + size;
    }
    return true;
}

// Cancel buttons share one id, so with several of them the first is found.
const DialogItem* DialogDescription::itemWithId(int id) const {
    const auto found = std::find_if(items.begin(), items.end(), [&](const DialogItem& item) { return item.id == id; });
    return found != items.end() ? &*found : nullptr;
}

// `button` must be an element of `items` itself, not a copy, because indexOf works on its address.
// For option buttons with the fields 4, 4, 6, 4 the first two form a group, and the fourth is a
// group of its own.
std::span<const DialogItem> DialogDescription::optionGroupOf(const DialogItem& button) const {
    const auto isMember = [&](size_t at) {
        return items[at].is(ControlCode::OptionButton) && items[at].field == button.field;
    };
    size_t first = indexOf(button);
    size_t end = first + 1;
    while (first > 0 && isMember(first - 1)) --first;
    while (end < items.size() && isMember(end)) ++end;
    return std::span{items}.subspan(first, end - first);
}

// Groups take up places too, so this differs from the item's index: after "a" and "@g", control b
// is item 1 but has place 2.
int DialogDescription::positionOf(const DialogItem& item) const {
    const auto found = std::find_if(names.begin(), names.end(), [&](const ControlName& entry) {
        return entry.kind == ControlName::Kind::Control && entry.item == indexOf(item);
    });
    return found != names.end() ? static_cast<int>(found - names.begin()) : -1;
}

// The view points into the description and is valid only while its names and items stay unchanged.
// It is empty when the item has no entry.
std::string_view DialogDescription::nameOf(const DialogItem& item) const {
    const int position = positionOf(item);
    if (position < 0) return {};
    return names[position].name == kNoIdentifier ? item.text : names[position].name;
}

const ControlName* DialogDescription::findName(std::string_view name) const {
    const auto found = std::find_if(names.begin(), names.end(), [&](const ControlName& entry) {
        // A group at the end of the list, or a control that was refused, can leave an entry whose
        // item does not exist.
        const bool goesByCaption = entry.name == kNoIdentifier && entry.item < items.size();
        // An empty name must not match here, or it would find the first control that has neither
        // identifier nor text.
        return entry.name == name || (goesByCaption && !name.empty() && items[entry.item].text == name);
    });
    return found != names.end() ? &*found : nullptr;
}

// If only two numbers were given, they arrive as x and y but mean the size: 200, 100, kNotGiven
// becomes a dialog 200 wide and 100 high without a position.
DialogDescription BeginDialogDescription(DialogOrigin origin, platform::Rect units) {
    const bool hasOnlySize = units.width == kNotGiven;
    return {.origin = origin, .units = hasOnlySize ? platform::Rect{kNotGiven, kNotGiven, units.x, units.y} : units};
}

// A caption sets the dialog's title and does not become an item, so it takes neither an index nor
// an id; a later one replaces an earlier one.
void AddDialogItem(moxThread& thread, DialogDescription& description, DialogItem item) {
    item.text =
        std::string{platform::WholeCharactersPrefix(UpToNul(item.text), kLongestCaption, thread.textEncoding())};
    if (item.is(ControlCode::Caption)) {
        description.caption = std::move(item.text);
        return;
    }
    // Both checks come before the item is stored. A refused control therefore leaves no trace in
    // `items`, and the controls after it move up by one index.
    if (!FitsInto(item, description.units.size())) thread.raise(Error::InvalidProcedureCall);
    if (description.items.size() == kMostItems) thread.raise(Error::OutOfMemory);

    InstanceTexts& texts = thread.owner().texts;
    item.id = static_cast<int16_t>(kIdBeforeFirstItem + description.items.size() + 1);
    // A text box starts without text, and OK and Cancel take the instance's wording in place of
    // what the block passed.
    if (item.is(ControlCode::TextBox)) item.text.clear();
    if (item.is(ControlCode::OkButton)) item.text = texts.get(TextId::Ok);
    if (item.is(ControlCode::CancelButton)) {
        item.text = texts.get(TextId::Cancel);
        item.id = MOX_ID_CANCEL;
    }
    description.items.push_back(std::move(item));
}

void EndDialogDescription(moxThread& thread, DialogDescription& description, std::string_view names) {
    if (description.caption.empty()) description.caption = thread.owner().texts.get(TextId::DialogCaption);
    // Raises before the names are read, so a description that fails here has none.
    if (!description.hasButton()) thread.raise(Error::DialogNeedsButton);

    auto& items = description.items;
    // Searching backwards finds the last push button. OK and Cancel buttons take over its field,
    // whatever their own was, and so count as members of its group; without a push button they
    // keep their own.
    const auto lastPushButton = std::find_if(items.rbegin(), items.rend(),
                                             [](const DialogItem& item) { return item.is(ControlCode::PushButton); });
    for (DialogItem& item : items) {
        if (lastPushButton != items.rend() && item.isButton() && !item.is(ControlCode::PushButton))
            item.field = lastPushButton->field;
    }
    description.names = ReadNameList(names);
}

// The flags are tested first, since the `text` of an ordinary string descriptor is no dialog
// number.
std::shared_ptr<DialogDescription> DescriptionOf(const StringDescr& handle) {
    const auto& all = TheDescriptions().byNumber;
    const auto found = handle.flags == kDescrDialog ? all.find(uint32_t{handle.text}) : all.end();
    return found != all.end() ? found->second : nullptr;
}

void FreeDialogDescription(uint32_t number) {
    TheDescriptions().byNumber.erase(number);
}

// Tells apart an array with nothing in it, which gives an empty span, and one that cannot serve,
// which gives nullopt. The span refers to the block's own storage and must not outlive it.
std::optional<std::span<StringDescr>> ElementsOf(const ArrayDescr& array) {
    ArrayBlock* const block = array.block.get();
    if (!block || block->dimensionCount == 0) return std::span<StringDescr>{};
    if (block->dimensionCount > 1 || !block->elementType().is(TypeCode::String)) return std::nullopt;
    return std::span{reinterpret_cast<StringDescr*>(block->elements()), size_t{array.count}};
}

void beginDialog(moxThread& thread, int16_t procedure, int16_t x, int16_t y, int16_t width, int16_t height,
                 StringDescr& handle) {
    const auto description = std::make_shared<DialogDescription>(
        BeginDialogDescription(DialogOrigin::Script, InDialogUnits(thread.owner(), x, y, width, height)));
    // The variable may still hold a value from an earlier run, which is released before it is
    // overwritten.
    FreeStringDescr(handle);
    Descriptions& all = TheDescriptions();
    // emplace fails for a number that is still in use, so once the counter has wrapped round, the
    // loop skips such numbers.
    while (!all.byNumber.emplace(++all.lastNumber, description).second) {
    }
    handle = {kDescrDialog, 0, all.lastNumber};

    const ModuleRecord& module = thread.machine.module();
    description->function.module = module.handle;
    // A host's function takes precedence over the script's: the procedure number is passed on
    // unchecked, even -1. The prototype is checked only when the script's own function will be
    // called. Should that raise, the variable already refers to this description, whose function
    // kind is still None.
    if (thread.owner().state<DialogHooks>().function) {
        description->function = {DialogFunctionTarget::Kind::Host, module.handle, procedure};
    } else if (procedure != -1) {
        description->function = CheckDialogFunctionPrototype(thread, module, procedure);
    }
}

void control(moxThread& thread, int16_t field, std::string_view text, int32_t options, int16_t x, int16_t y,
             int16_t width, int16_t height, int16_t type, StringDescr& handle) {
    const auto description = DescriptionOf(handle);
    // Without a description from beginDialog the control is dropped without an error.
    if (!description) return;
    DialogItem item = MakeItem(thread, type, field, options, x, y, width, height);
    if (item.hasList()) {
        // The limit applies to the whole text before it is split, so it can cut the last entry
        // short.
        item.list = ListFromText(platform::WholeCharactersPrefix(text, ListTextLimit(thread), thread.textEncoding()));
    } else {
        item.text = text;
    }
    AddDialogItem(thread, *description, std::move(item));
}

void controlArray(moxThread& thread, int16_t field, ArrayDescr& texts, int32_t options, int16_t x, int16_t y,
                  int16_t width, int16_t height, int16_t type, StringDescr& handle) {
    const auto description = DescriptionOf(handle);
    if (!description) return;
    DialogItem item = MakeItem(thread, type, field, options, x, y, width, height);
    item.list = ListFromStringArray(thread, texts);
    AddDialogItem(thread, *description, std::move(item));
}

void endDialog(moxThread& thread, StringDescr& handle, std::string_view names) {
    if (const auto description = DescriptionOf(handle)) EndDialogDescription(thread, *description, names);
}

}  // namespace kx::runtime
