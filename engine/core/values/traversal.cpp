// The walk over variables, members and elements, and the call of a registered data type's service routine.
#include "engine/core/values/traversal.h"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/core/exports/entries.h"
#include "engine/core/instance/globals.h"
#include "engine/core/instance/instance.h"
#include "engine/core/instance/library.h"
#include "engine/core/interpreter/runtime_call.h"
#include "engine/core/modules/module.h"
#include "engine/core/values/object_handle.h"
#include "engine/core/values/object_references.h"
#include "engine/core/values/string_descriptor.h"
#include "engine/core/values/variant.h"
#include "platform/memory/readable.h"

namespace kx {

namespace {

// A mode is a set of the same bits that tables and entries carry in their flags, so one mask test
// tells whether an entry takes part.
constexpr uint16_t FlagsOf(WalkMode mode) {
    return static_cast<uint16_t>(mode);
}

/// What the numbers in a type refer to, where only a block says so.
const TypeScope kNoScope;

// One pass in one mode. entry() sends a variable to array() or value(), and value() to the method
// for its type; record() and elements() lead back into these for nested data. Failures do not
// unwind the walk: they are collected in two flags that finish() turns into one error.
class Walk {
public:
    // The choice of automatic storage is split from the mode, so that the methods compare action_
    // with plain modes. inFrame_ is worked out from action_, so action_ must stay declared before
    // it.
    Walk(MOXCONTEXT& context, WalkMode mode)
        : context_{context},
          action_{static_cast<WalkMode>(FlagsOf(mode) & ~storage_flag::kAutomatic)},
          inFrame_{mode != action_} {}

    /// A copy must be cut loose from its source to the end, even when memory has run out.
    bool goesOn() const { return !outOfMemory_ || action_ == WalkMode::CopyFixUp; }

    Error finish() {
        // The context's error is taken before memory is considered, so it does not stay pending
        // when OutOfMemory is the error returned.
        const Error posted = calledHost_ ? TakeContextError(context_) : Error::None;
        return outOfMemory_ ? Error::OutOfMemory : posted;
    }

    void entry(const TypeScope& scope, const VarEntry& entry, void* address) {
        if (entry.type.isArray()) return array(scope, entry, *static_cast<ArrayDescr*>(address));
        value(scope, entry.type, address);
    }

    void record(const TypeScope& scope, const TypeDescriptor& type, void* address) {
        for (const VarEntry& member : type.members.entries) {
            // Members are tested against action_, without the automatic bit, whereas WalkVariables
            // tests variables against the whole mode.
            if (member.has(FlagsOf(action_)) && goesOn())
                entry(scope, member, static_cast<std::byte*>(address) + member.offset);
        }
    }

    /// `scope` is that of the block's element type.
    void elements(const TypeScope& scope, const ArrayDescr& array, size_t firstIndex) {
        ArrayBlock& block = *array.block;
        const TypeHandle type = block.elementType();
        if (!hasWork(scope, type)) return;
        // A block holds the instance's class number, which must not be mapped again.
        const TypeScope& elementScope = type.isObject() ? kNoScope : scope;
        // A firstIndex at or past the count visits nothing.
        for (size_t index = firstIndex, count = array.count; index < count && goesOn(); ++index) {
            value(elementScope, type, block.element(index));
        }
    }

    /// The same for a block that may have been made elsewhere.
    void elementsByOwner(const ArrayDescr& array, size_t firstIndex) {
        if (!array.block) return;
        // Only user types need their numbers looked up. With no instance to ask, kNoScope has no
        // descriptors, and hasWork() then turns records away.
        const bool needsScope = array.block->elementType().isUserType() && context_.instance() != nullptr;
        elements(needsScope ? ScopeOf(*context_.instance(), *array.block) : kNoScope, array, firstIndex);
    }

private:
    static const TypeDescriptor* descriptorOf(const TypeScope& scope, TypeHandle type) {
        // Null for a number outside the table, which callers treat as nothing to do.
        return type.number < scope.types.size() ? &scope.types[type.number] : nullptr;
    }

    static uint16_t classOf(const TypeScope& scope, TypeHandle type) {
        // Without a map the number is taken as the instance's own class number. This is what lets
        // elements() pass kNoScope for objects.
        if (scope.classMap.empty()) return type.number;
        // A number outside the map becomes 0, and object() then relies on the class stored in the
        // slot.
        return type.number < scope.classMap.size() ? scope.classMap[type.number] : uint16_t{0};
    }

    /// Spares a large array the visit to each element.
    bool hasWork(const TypeScope& scope, TypeHandle type) const {
        if (type.isRecord()) {
            const TypeDescriptor* record = descriptorOf(scope, type);
            return record != nullptr &&
                   std::any_of(record->members.entries.begin(), record->members.entries.end(),
                               [this](const VarEntry& member) { return member.has(FlagsOf(action_)); });
        }
        // string() and variant() leave their values alone in the other modes, so this must be kept
        // in step with them.
        if (type.is(TypeCode::String) || type.is(TypeCode::Variant)) {
            return action_ == WalkMode::Release || action_ == WalkMode::CopyFixUp;
        }
        return type.isUserType() || type.is(TypeCode::HeapText);
    }

    void value(const TypeScope& scope, TypeHandle type, void* address) {
        if (type.is(TypeCode::String)) return string(*static_cast<StringDescr*>(address));
        if (type.is(TypeCode::Variant)) return variant(*static_cast<Variant*>(address));
        if (type.isObject()) return object(type.withNumber(classOf(scope, type)), *static_cast<ObjectSlot*>(address));
        if (type.is(TypeCode::DialogHandle)) return dialogHandle(*static_cast<StringDescr*>(address));
        if (type.is(TypeCode::HeapText)) return heapText(*static_cast<Far<char>*>(address));
        // A number may find a descriptor even for a type that does not use one, so the type is
        // tested again before the descriptor is used.
        if (const TypeDescriptor* descriptor = descriptorOf(scope, type)) {
            if (type.isRecord()) record(scope, *descriptor, address);
            if (type.is(TypeCode::Adt)) dataValue(scope, *descriptor, address);
        }
    }

    void string(StringDescr& descr) {
        if (action_ == WalkMode::Release) FreeStringDescr(descr);
        if (action_ != WalkMode::CopyFixUp) return;
        // After a bytewise copy the descriptor still points at the source's characters. It is
        // overwritten without being freed, because that text remains the source's.
        const std::string_view text = TextOf(descr);
        descr = MakeStringDescr(context_.heap(), text);
        // A failed copy is an empty descriptor, so its length differs from the wanted one; an
        // empty text gives 0 on both sides and is no failure. Either way the source's pointer is
        // gone, so a later release cannot free it.
        outOfMemory_ |= descr.length != text.size();
    }

    void variant(Variant& variant) {
        if (!variant.holdsResource()) {
            if (action_ == WalkMode::Release) variant.setType(VarType::Empty);
            return;
        }
        // This has to be noted before clearing, which changes the type.
        calledHost_ |= variant.is(VarType::Object);
        if (action_ == WalkMode::Release) _MOXVARIANTCLEAR(context_, variant);
        if (action_ != WalkMode::CopyFixUp) return;
        // The bits are moved out first, so that the variable no longer refers to the source's
        // value while the copy is made, nor afterwards if it fails.
        const Variant shared = std::exchange(variant, Variant{});
        _MOXVARIANTCOPY(context_, variant, shared);
        // The source held a resource, so an Empty result can only mean that the copy failed.
        outOfMemory_ |= variant.is(VarType::Empty);
    }

    void object(TypeHandle type, ObjectSlot& slot) {
        if (action_ == WalkMode::Initialise || action_ == WalkMode::ClassWords) {
            // The class word joins the class number with the flag for creation on first use. Both
            // modes write it, so release can later find the class even where the declared number
            // is 0.
            slot.classWord = type.number | (type.is(TypeCode::NewObject) ? ObjectSlot::kAutoCreate : 0);
            if (!type.isClassObject()) return;
            void* created = CreateAutomaticObject(context_, type.number);
            slot.handle = HandleOfOwnedObject(context_, type.number, created);
            // A failed creation may have left an error too, so a pending one also makes finish()
            // collect it.
            calledHost_ |= created != nullptr || context_.hasPendingError();
            return;
        }
        void* object = slot.object();
        if (object == nullptr) return;
        calledHost_ = true;
        // The declared class goes first; a variable declared without one uses the class recorded
        // in its slot.
        const uint16_t classNumber = type.number != 0 ? type.number : slot.classNumber();
        // Source and copy share the object, so the handle stays as copied and only the count goes
        // up.
        if (action_ == WalkMode::CopyFixUp) return AddRefThunk(context_, classNumber, object);
        // The slot is emptied before the reference is dropped, so that anything the release sets
        // off no longer finds the object there.
        slot.handle = 0;
        const Instance* const instance = context_.instance();
        // An instance that asks for validation gives up an unreadable pointer without calling on
        // the object.
        if (instance != nullptr && instance->has(MOX_INSTANCE_VALIDATE_OBJECTS) && platform::IsBadFarPointer(object))
            return;
        DecRefThunk(context_, classNumber, object);
    }

    void dialogHandle(StringDescr& descr) {
        if (action_ == WalkMode::Release) FreeStringDescr(descr);
    }

    void heapText(Far<char>& text) {
        if (action_ == WalkMode::Release) {
            // The pointer is cleared as it is taken, so a second release finds null.
            FreeBlock(std::exchange(text, nullptr).get());
        } else if (action_ != WalkMode::ClassWords) {
            // Initialising gives an empty text rather than null, and so does copying a null one.
            // As in string(), the replaced pointer is the source's and is not freed.
            text = Far<char>{HeapStrDup(context_.heap(), action_ == WalkMode::CopyFixUp && text ? text.get() : "")};
            outOfMemory_ |= !text;
        }
    }

    void dataValue(const TypeScope& scope, const TypeDescriptor& type, void* address) {
        const bool creates = action_ == WalkMode::Initialise;
        // A zero handle marks a value that was not created or is already destroyed, so its routine
        // is not called.
        const bool destroys = action_ == WalkMode::Release && Load<_TAGMOX_HADT>(address) != 0;
        if (!(creates || destroys) || type.entryPoints[0] >= scope.routines.size()) return;

        const int outsideFrame = scope.owner == TypeScope::kGlobalOwner ? MOX_ADT_GLOBAL : MOX_ADT_MODULE;
        // A create in a procedure's frame is MOX_ADT_AUTOMATIC with MOX_ADT_CREATE; outside a
        // frame the scope's owner chooses between global and module.
        const int action = (inFrame_ ? MOX_ADT_AUTOMATIC : outsideFrame) | (creates ? MOX_ADT_CREATE : MOX_ADT_DESTROY);
        calledHost_ = true;
        // The call record lives to the end of the method and so spans the routine, and the current
        // instance is set before the routine runs.
        const RuntimeCall call{context_.thread()};
        SetCurrentInstance(context_.instance());
        CallDataTypeRoutine(scope.routines[type.entryPoints[0]], action, address, creates ? type.hostValue : 0);
        // Clearing the handle keeps another release from destroying it twice.
        if (destroys) Store<_TAGMOX_HADT>(address, 0);
    }

    void array(const TypeScope& scope, const VarEntry& entry, ArrayDescr& array) {
        // The block is made or duplicated first, since the element walk below must work on the new
        // one. On release the order is reversed: the elements are let go while their block still
        // exists, and the block is freed last.
        if (action_ == WalkMode::Initialise) allocate(scope, entry, array);
        if (action_ == WalkMode::CopyFixUp && array.block) duplicate(array);
        if (!array.block) return;

        // A module that is being loaded or unloaded is not in the table, so its own arrays are not looked up there.
        if (array.block->owner == scope.owner) {
            elements(scope, array, 0);
        } else {
            elementsByOwner(array, 0);
        }
        if (action_ == WalkMode::Release) {
            array.count = 0;
            FreeBlock(std::exchange(array.block, nullptr).get());
        }
    }

    void allocate(const TypeScope& scope, const VarEntry& entry, ArrayDescr& array) {
        const TypeDescriptor* declared = descriptorOf(scope, entry.type);
        if (declared == nullptr) return;
        std::array<ArrayBounds, kMaxArrayDimensions> storage;
        // Bounds beyond kMaxArrayDimensions are left out, as storage has no room for them.
        const std::span bounds{storage.data(), std::min(declared->bounds.size(), storage.size())};
        std::transform(declared->bounds.begin(), declared->bounds.begin() + bounds.size(), bounds.begin(),
                       [](DimensionBounds pair) {
                           return ArrayBounds{pair.lower, pair.upper};
                       });

        TypeHandle type = declared->elementType;
        // The class is mapped once, here, and the block keeps the result. Mapping it again during
        // the element walk could pick another class.
        if (type.isObject()) type.number = classOf(scope, type);
        array.flags = ArrayDescr::kArray | (entry.has(storage_flag::kRelease) ? ArrayDescr::kReleasesElements : 0) |
                      (bounds.empty() ? ArrayDescr::kDynamic : 0);
        adopt(array, AllocateArray(context_.heap(), {type, declared->size, bounds}, scope.owner));
    }

    void duplicate(ArrayDescr& array) {
        // The reference keeps hold of the source's block, which adopt() replaces in the descriptor
        // but does not free.
        ArrayBlock& shared = *array.block;
        adopt(array, AllocateArray(context_.heap(), {shared.elementType(), shared.elementSize, shared.bounds()},
                                   shared.owner));
        // The elements are copied as raw data and still share what the source owns; the element
        // walk that follows in array() cuts each of them loose. Both blocks have the same bounds,
        // so the new count fits the old block as well.
        if (array.block) std::copy(shared.elements(), shared.element(array.count), array.block->elements());
    }

    void adopt(ArrayDescr& array, ArrayBlock* block) {
        array.block = Far<ArrayBlock>{block};
        // The count is set together with the block, so a failed allocation leaves 0 elements and
        // nothing to walk.
        array.count = block != nullptr ? *CountElements(block->bounds()) : 0;
        outOfMemory_ |= block == nullptr;
    }

    MOXCONTEXT& context_;
    const WalkMode action_;  ///< The mode without its choice of automatic storage.
    const bool inFrame_;
    bool outOfMemory_ = false;
    bool calledHost_ = false;  ///< Otherwise an error that is pending has nothing to do with this walk.
};

}  // namespace

TypeScope ScopeOf(const ModuleRecord& module) {
    return {
        .types = module.types, .classMap = module.classMap, .routines = module.importAddresses, .owner = module.handle};
}

TypeScope ScopeOf(Instance& instance, const ArrayBlock& block) {
    if (block.owner == TypeScope::kGlobalOwner) return instance.state<GlobalStore>().typeScope();
    const ModuleRecord* module = instance.state<ModuleTable>().find(block.owner);
    // For an owner that is not in the table, the scope has no types, so records and data values in
    // such a block are left untouched.
    return module != nullptr ? ScopeOf(*module) : TypeScope{.owner = block.owner};
}

Error WalkVariables(MOXCONTEXT& context, const TypeScope& scope, const VariableTable& variables, void* storage,
                    void* descriptorArea, WalkMode mode) {
    // The table's flags sum up its entries, which spares a table without such variables the loop.
    // All bits of the mode must be there, not just one.
    if ((variables.flags & FlagsOf(mode)) != FlagsOf(mode)) return Error::None;
    Walk walk{context, mode};
    for (const VarEntry& variable : variables.entries) {
        if (!variable.has(FlagsOf(mode)) || !walk.goesOn()) continue;
        // An offset counts from one of two areas, and the variable's type decides which.
        void* base = UsesDescriptorSlot(variable.type) ? descriptorArea : storage;
        walk.entry(scope, variable, static_cast<std::byte*>(base) + variable.offset);
    }
    return walk.finish();
}

Error WalkVariable(MOXCONTEXT& context, const TypeScope& scope, const VarEntry& variable, void* address,
                   WalkMode mode) {
    Walk walk{context, mode};
    if (variable.has(FlagsOf(mode))) walk.entry(scope, variable, address);
    return walk.finish();
}

Error WalkRecord(MOXCONTEXT& context, const TypeScope& scope, const TypeDescriptor& type, void* record, WalkMode mode) {
    Walk walk{context, mode};
    // The record's own entry is not at hand, so no flag is tested for it; its members are still
    // filtered one by one.
    walk.record(scope, type, record);
    return walk.finish();
}

Error WalkArrayVariable(MOXCONTEXT& context, const ArrayDescr& array, WalkMode mode, size_t firstIndex) {
    Walk walk{context, mode};
    // With a firstIndex of 5 and a count of 8, elements 5, 6 and 7 are visited and the earlier
    // ones keep their values.
    walk.elementsByOwner(array, firstIndex);
    return walk.finish();
}

int16_t CallDataTypeRoutine(void* routine, int action, void* value, int32_t argument) {
    // A missing routine counts as one that returned 0.
    if (routine == nullptr) return 0;
    return reinterpret_cast<MOXADTPROC>(routine)(static_cast<int16_t>(action), static_cast<_TAGMOX_HADT*>(value),
                                                 argument);
}

}  // namespace kx

int16_t kx::host::entries::ADTHELPER(const XDLLFUNCTABLE* table, uint16_t number, int16_t action, _TAGMOX_HADT* value,
                                     int32_t argument) {
    if (table == nullptr) return 0;
    // The table is longer than its declaration says, so it is not indexed as that array.
    const auto* routines = reinterpret_cast<const std::byte*>(table) + offsetof(XDLLFUNCTABLE, routines);
    // number counts from 0 in steps of one pointer, so 2 reads the third routine.
    return kx::CallDataTypeRoutine(kx::Load<void*>(routines + number * sizeof(MOXADTPROC)), action, value, argument);
}
