/*
 * Reads the variables of a paused thread's innermost procedure and copies them into views that
 * hold no addresses. Each entry point builds a fresh `PausedFrame`, which gathers the variables in
 * sight, and a path is followed from a variable's name down its steps, from one `Place` to the
 * next. `Describe` gives the shape of a place, and `valueOf` adds its value. A place points into
 * the paused program's memory and into the frame's own list, so it must not outlive the frame.
 */
#include "engine/host/link/variable_views.h"

#include <algorithm>
#include <optional>

#include "engine/core/debug/variables.h"
#include "engine/core/instance/globals.h"
#include "engine/core/instance/instance.h"
#include "engine/core/instance/thread.h"
#include "engine/core/interpreter/inspection.h"
#include "engine/core/modules/module.h"
#include "engine/core/values/string_descriptor.h"
#include "platform/memory/unaligned.h"
#include "platform/text/code_page.h"
#include "platform/text/utf8.h"

namespace kx::host {

namespace {

using platform::Load;

constexpr uint16_t kAllScopes = MOX_VAR_PARAMETER | MOX_VAR_LOCAL | MOX_VAR_MODULE | MOX_VAR_GLOBAL;

/// A variable, or a part of one.
struct Place {
    // A part keeps the variable of its whole, so an element or a member reports the scope and
    // `included` of that variable.
    const VarInfo* variable;
    std::string_view name;
    TypeHandle type;
    std::byte* address;
    std::span<const TypeDescriptor> types;  ///< What the number of a record type indexes.

    /// Null unless this is an array with elements.
    ArrayBlock* block() const {
        ArrayBlock* block = type.isArray() ? PointerAt<ArrayBlock>(Load<MOX_TAGARRAY>(address).block) : nullptr;
        // A block without dimensions counts as no array block, so `childCount` and `Describe`
        // treat both alike.
        return block && block->dimensionCount > 0 ? block : nullptr;
    }

    /// Null unless this is a record.
    const VariableTable* members() const {
        // An array of records is no record itself; its elements are. A number beyond the table
        // gives null instead of a read past its end.
        return type.isRecord() && !type.isArray() && type.number < types.size() ? &types[type.number].members : nullptr;
    }

    uint16_t childCount() const {
        // The block is looked at first, so the count in the array's descriptor is used only when
        // there are elements.
        if (block()) return Load<MOX_TAGARRAY>(address).count;
        return members() ? static_cast<uint16_t>(members()->entries.size()) : 0;
    }
};

VariableView Describe(const Place& place) {
    VariableView view{.name = platform::ToUtf8(place.name, platform::kNameEncoding),
                      .type = place.type.bits(),
                      .scope = place.variable->kind,
                      .included = place.variable->included,
                      .childCount = place.childCount()};
    if (ArrayBlock* block = place.block()) {
        // An array without a block is sent with empty bounds and no children, and still with its
        // array type.
        for (const ArrayBounds& bounds : block->bounds()) view.bounds.push_back({bounds.lower, bounds.upper});
    }
    return view;
}

/// A long text is cut at a whole character of its script's encoding, so that what is shown of it reads as it does.
void SetText(VariableView& view, std::string_view text, platform::ScriptEncoding encoding) {
    // The cut is made in the script's own bytes, before they are converted, so the limit does not
    // apply to the UTF-8 text.
    const std::string_view kept = platform::WholeCharactersPrefix(text, KX_LONGEST_VALUE_TEXT, encoding);
    // The editor shows it, and reads every text it is sent as UTF-8; only the script knows how its own bytes read.
    view.text = platform::ToUtf8(kept, encoding);
    // Adds the UTF-8 length of what was kept to the script's bytes that were cut off. If 100 bytes
    // are kept and become 120, and 50 are cut off, this is 170; without a cut it is the length of
    // `view.text`.
    const size_t whole = view.text.size() + (text.size() - kept.size());
    view.wholeLength = static_cast<uint16_t>(std::min<size_t>(whole, UINT16_MAX));
}

bool UsesGlobal(const ModuleRecord& module, std::string_view name) {
    return std::any_of(module.globals.begin(), module.globals.end(),
                       [&](const GlobalVarEntry& global) { return platform::EqualsIgnoringCase(global.name, name); });
}

/// The variables of a paused thread's innermost procedure.
class PausedFrame {
public:
    // A null thread and one without active procedures end in the same error, so past this check
    // the front frame exists.
    explicit PausedFrame(HMOXTHREAD handle, uint16_t scopes = kAllScopes) {
        moxThread* thread = moxThread::fromHandle(handle);
        const auto frames = thread ? ActiveProcedures(*thread) : std::vector<ActiveProcedure>{};
        if (frames.empty()) throw RaisedError{Error::NotAThread};
        instance_ = &thread->owner();
        module_ = frames.front().module;
        variables_ = ListVariables(*thread, {module_->handle, scopes, 0, frames.front().object});
        // The instance holds every host's and every script's Globals; those that no procedure of the call uses are
        // no variables of this script's.
        std::erase_if(variables_, [&](const VarInfo& variable) {
            // Tested against the modules of all active procedures and not just the innermost, so a
            // Global that only a caller's module uses stays listed. Variables of other kinds are
            // not filtered.
            return variable.kind == MOX_VAR_GLOBAL &&
                   std::none_of(frames.begin(), frames.end(),
                                [&](const auto& frame) { return UsesGlobal(*frame.module, variable.name); });
        });
    }

    const std::vector<VarInfo>& variables() const { return variables_; }

    // A type number means something only with its own table: a Global's indexes the types of the
    // `GlobalStore`, another variable's those of its module.
    Place placeOf(const VarInfo& variable) const {
        const TypeScope scope =
            variable.kind == MOX_VAR_GLOBAL ? instance_->state<GlobalStore>().typeScope() : ScopeOf(*module_);
        return {&variable, variable.name, TypeHandle::fromBits(variable.type), static_cast<std::byte*>(variable.value),
                scope.types};
    }

    // Expects `index` to be below `parent.childCount()` and does not check it. Callers do so
    // first, which also ensures that a parent without a block has members.
    Place childOf(const Place& parent, uint16_t index) const {
        if (ArrayBlock* block = parent.block()) {
            // The array may be another script's, and then so are the numbers of its types.
            const TypeHandle element{parent.type.code(), block->elementType().number};
            return {parent.variable, "", element, block->element(index), ScopeOf(*instance_, *block).types};
        }
        const VarEntry& member = parent.members()->entries[index];
        // A member lies inside its record, so its address is the record's plus an offset, and its
        // type number belongs to the record's own table.
        return {parent.variable, parent.members()->names[index], member.type, parent.address + member.offset,
                parent.types};
    }

    std::optional<Place> follow(const VariablePath& path) const {
        const platform::CodePageName name{path.name};
        const auto variable = std::find_if(variables_.begin(), variables_.end(), [&](const VarInfo& each) {
            // The scope must match as well as the name, since a local and a Global may share a
            // name. A mask of several scopes finds nothing.
            return each.kind == path.scope && platform::EqualsIgnoringCase(each.name, name);
        });
        if (variable == variables_.end()) return std::nullopt;
        Place place = placeOf(*variable);
        // Steps {2, 0} on an array of records lead to the third element in storage and then to its
        // first member. Without steps the place is the variable itself.
        for (const uint16_t step : path.steps) {
            // Compared with the count as it is now, so a path to an element that has since gone
            // gives nothing.
            if (step >= place.childCount()) return std::nullopt;
            place = childOf(place, step);
        }
        return place;
    }

    VariableView valueOf(const Place& place) const {
        VariableView view = Describe(place);
        // An array's code is that of its elements, so the switch below would read its descriptor
        // as if it were one of them.
        if (place.type.isArray()) return view;
        switch (place.type.code()) {
            case TypeCode::Integer: view.number = Load<int16_t>(place.address); break;
            case TypeCode::Long: view.number = Load<int32_t>(place.address); break;
            case TypeCode::Single: view.number = Load<float>(place.address); break;
            case TypeCode::Double: view.number = Load<double>(place.address); break;
            case TypeCode::String: SetText(view, TextOf(Load<StringDescr>(place.address)), encoding()); break;
            case TypeCode::FixedString:
                // For this type the number is the length in bytes and not an index of a record
                // type.
                SetText(view, {reinterpret_cast<const char*>(place.address), place.type.number}, encoding());
                break;
            case TypeCode::Currency:
                convertToText(view, {.type = MOX_VT_CURRENCY, .value = {.currency = Load<int64_t>(place.address)}});
                break;
            case TypeCode::Variant: {
                const auto variant = Load<MOX_TAGVARIANT>(place.address);
                // The mark for a reference is taken off only for the view and the test below; the
                // conversion gets the variant with it still on.
                view.variantType = variant.type & ~MOX_VT_BYREF;
                if (view.variantType >= MOX_VT_INTEGER && view.variantType <= MOX_VT_STRING)
                    convertToText(view, variant);
                break;
            }
            default: break;
        }
        return view;
    }

private:
    /// How the paused script's text reads; a Global's is bytes, and is read as the script that shows it reads it.
    platform::ScriptEncoding encoding() const { return module_->encoding; }

    void convertToText(VariableView& view, const MOX_TAGVARIANT& value) const {
        MOX_TAGVARIANT text{};
        // A failed conversion leaves its status in this view and the text empty, and the other
        // views are not affected.
        view.status = MOXVARIANTCHANGETYPEEX(instance_, &text, &value, 0, MOX_VT_STRING);
        if (view.status == 0) SetText(view, {text.value.string, MOXSTRINGLEN(text.value.string)}, encoding());
        // Comes after `SetText`, which has by then copied the text that this releases.
        MOXVARIANTCLEAREX(instance_, &text);
    }

    Instance* instance_;
    const ModuleRecord* module_;
    std::vector<VarInfo> variables_;
};

}  // namespace

VariableViews ViewScopes(HMOXTHREAD thread, uint16_t scopes) {
    // Bits outside the four known scopes are dropped before the variables are listed.
    const PausedFrame frame{thread, static_cast<uint16_t>(scopes & kAllScopes)};
    VariableViews views;
    for (const VarInfo& variable : frame.variables()) views.push_back(Describe(frame.placeOf(variable)));
    return views;
}

VariableViews ViewChildren(HMOXTHREAD thread, const VariablePath& path) {
    const PausedFrame frame{thread};
    const auto parent = frame.follow(path);
    // A path that leads nowhere fails the whole call here, while `ViewValues` marks just the one
    // view.
    if (!parent) throw RaisedError{Error::UnknownGlobal};
    VariableViews views;
    for (uint16_t i = 0; i < parent->childCount(); ++i) views.push_back(Describe(frame.childOf(*parent, i)));
    return views;
}

VariableViews ViewValues(HMOXTHREAD thread, const std::vector<VariablePath>& paths) {
    const PausedFrame frame{thread};
    VariableViews views;
    for (const VariablePath& path : paths) {
        const auto place = frame.follow(path);
        // Every path yields one view, found or not, so the results stay in step with `paths`.
        views.push_back(place ? frame.valueOf(*place) : VariableView{.status = ToStatus(Error::UnknownGlobal)});
    }
    return views;
}

}  // namespace kx::host
