// Named types are kept once; the shape of an array belongs to its one variable and is copied for each.
#include "engine/core/instance/global_types.h"

#include <algorithm>
#include <utility>

#include "engine/core/instance/error_texts.h"
#include "engine/core/instance/instance.h"
#include "engine/core/modules/module.h"
#include "engine/core/symbols/class_registry.h"
#include "platform/text/code_page.h"

namespace kx {
namespace {

// Copies type descriptors from a module into a table that belongs to the instance, rewriting each
// number inside them to fit that table. check() compares without entering a type, and adopt() then
// relies on it: it takes a named type that is already present without comparing again. Both
// recurse through array elements and members. Adopting also takes a hold on classes and libraries,
// which clear() gives back.
bool HasDescriptor(TypeHandle type) {
    return type.isArray() || type.isRecord() || type.is(TypeCode::Adt);
}

/// The only member that can be an array belongs to a dialog's record, and its number names no descriptor.
bool IsListField(const VarEntry& member) {
    return member.type.isArray();
}

/// A registered data type may have members of that very type.
bool IsOfType(const VarEntry& member, uint16_t descriptor) {
    return member.type.is(TypeCode::Adt) && !IsListField(member) && member.type.number == descriptor;
}

}  // namespace

// A type's number is its position in descriptors_, so entries can't be removed or reordered one by
// one while a Global still uses those numbers.
std::optional<uint16_t> GlobalTypes::findNamed(const TypeDescriptor& type) const {
    if (type.kind == TypeDescriptor::Kind::Array) return std::nullopt;
    for (size_t index = 0; index < descriptors_.size(); ++index) {
        if (platform::EqualsIgnoringCase(descriptors_[index].name, type.name)) return static_cast<uint16_t>(index);
    }
    return std::nullopt;
}

Error GlobalTypes::check(const ModuleRecord& module, TypeHandle type) const {
    if (!HasDescriptor(type)) return Error::None;
    const TypeDescriptor& declared = module.types[type.number];
    if (declared.kind == TypeDescriptor::Kind::Array) return check(module, declared.elementType);

    if (const std::optional<uint16_t> index = findNamed(declared)) {
        // The signature covers the members. The size of a type that the host registered does not follow from them.
        const TypeDescriptor& kept = descriptors_[*index];
        // Equal types end the search here: their members were examined when the kept one was
        // entered.
        if (kept.signature == declared.signature && kept.size == declared.size) return Error::None;
        return FormatInstanceError(owner_, Error::RecordTypeMismatch, {declared.name}, platform::kNameEncoding);
    }
    for (const VarEntry& member : declared.members.entries) {
        // A member of the type's own kind is skipped, as following it would recurse without end.
        if (IsListField(member) || IsOfType(member, type.number)) continue;
        if (const Error error = check(module, member.type); Failed(error)) return error;
    }
    return Error::None;
}

// On success `type` holds a number of this table. After a failure, nested types that were already
// entered stay until clear().
Error GlobalTypes::adopt(const ModuleRecord& module, TypeHandle& type) {
    if (!HasDescriptor(type)) {
        type = module.mapType(type);
        return Error::None;
    }
    if (const std::optional<uint16_t> index = findNamed(module.types[type.number])) {
        type.number = *index;
        return Error::None;
    }
    TypeDescriptor copy = module.types[type.number];
    // Parts go in first, so a type's nested types get lower numbers than the type itself.
    if (const Error error = adoptParts(module, type.number, copy); Failed(error)) return error;
    if (descriptors_.size() > UINT16_MAX) return Error::OutOfMemory;
    type.number = static_cast<uint16_t>(descriptors_.size());
    descriptors_.push_back(std::move(copy));
    return Error::None;
}

Error GlobalTypes::adoptParts(const ModuleRecord& module, uint16_t number, TypeDescriptor& copy) {
    // A class that a part names is counted once for each such part, and its number is noted so
    // that clear() can release it as often.
    const auto adoptPart = [&](TypeHandle& part) {
        const Error error = adopt(module, part);
        if (!Failed(error) && part.isObject() && !part.isArray()) {
            usedClasses_.push_back(part.number);
            ClassUseAdd(owner_, part.number);
        }
        return error;
    };

    if (copy.kind == TypeDescriptor::Kind::Array) return adoptPart(copy.elementType);
    // Members of the type itself have to wait, because its number is known only once its other
    // parts are in. If the table holds 5 types and one nested record is added as number 5, these
    // members get 6, where adopt() then puts the copy.
    std::vector<VarEntry*> ofOwnType;
    for (VarEntry& member : copy.members.entries) {
        if (IsOfType(member, number)) {
            ofOwnType.push_back(&member);
        } else if (const Error error = IsListField(member) ? Error::None : adoptPart(member.type); Failed(error)) {
            return error;
        }
    }
    // The copy is entered next.
    for (VarEntry* member : ofOwnType) member->type.number = static_cast<uint16_t>(descriptors_.size());
    if (copy.kind != TypeDescriptor::Kind::Extension) return Error::None;
    for (uint16_t& entryPoint : copy.entryPoints) {
        if (const Error error = adoptEntryPoint(module, entryPoint); Failed(error)) return error;
    }
    return Error::None;
}

// On entry the number indexes the module's imports; on return it indexes routines_. The address is
// copied as the module has it, and the library is held here so that the address stays good once
// the module lets go of it.
Error GlobalTypes::adoptEntryPoint(const ModuleRecord& module, uint16_t& entryPoint) {
    const std::string& name = module.libraries[module.imports[entryPoint].library];
    const auto isThatOne = [&](const HeldLibrary& library) { return library.name == name; };
    // One hold for each library name is enough, however many entry points come from it.
    if (std::none_of(libraries_.begin(), libraries_.end(), isThatOne)) {
        const HMOXLIBRARY handle = LoadLibraryHook(owner_, name, module.encoding);
        if (!handle) return FormatInstanceError(owner_, Error::DllLoadFailed, {name}, module.encoding);
        libraries_.push_back({name, handle});
    }
    routines_.push_back(module.importAddresses[entryPoint]);
    entryPoint = static_cast<uint16_t>(routines_.size() - 1);
    return Error::None;
}

void GlobalTypes::clear() {
    descriptors_.clear();
    routines_.clear();
    // The list is emptied before its classes are released, so a nested call of clear() finds none
    // to release twice. The libraries below are handled alike.
    for (uint16_t number : std::exchange(usedClasses_, {})) ClassUseRelease(owner_, number);
    for (const HeldLibrary& library : std::exchange(libraries_, {})) FreeLibraryHook(owner_, library.handle);
}

}  // namespace kx
