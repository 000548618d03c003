// Builds the descriptors of record types, extension types and arrays. A type's members are described before the type.
#include "engine/compiler/output/type_descriptors.h"

#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/codegen/type_info.h"
#include "engine/compiler/output/procedure_entries.h"
#include "engine/core/symbols/class_symbol.h"
#include "engine/core/symbols/signatures.h"

namespace kx::compiler {
namespace {

// Builds descriptors depth first: Describe asks for the members' types before it adds the type
// itself, so a descriptor's members refer to indexes that are already settled. With an empty
// table, a record A holding a record B that holds a record C gives C index 0, B index 1 and A
// index 2. Each symbol keeps its index in `descriptorIndex` and its inherited flags in
// `storageFlags`, so later requests return at once. StoredType is the way in for type handles, and
// extension types also pull in their routines through AdtImportIndex.
uint16_t Describe(moxParser& parser, moxProcSymbol& type, size_t depth);

/// The members that hold a value: an extension type has routines among them too.
const moxTypeSymbol* AsDataMember(const moxSymbol& member) {
    const auto* routine = member.as<moxAdtTypeSymbol>();
    // Null means that the member is skipped, either as a routine of an extension type or as a
    // symbol that is no moxTypeSymbol at all.
    return routine != nullptr && !routine->isDataMember ? nullptr : member.as<moxTypeSymbol>();
}

VarEntry MemberEntry(moxParser& parser, const moxTypeSymbol& member, size_t depth) {
    VarEntry entry{member.type, member.offset};
    // An array member keeps its type word and offset, with no flags and no descriptor made here.
    if (member.type.isArray()) return entry;
    if (member.type.is(TypeCode::String) || member.type.is(TypeCode::Variant)) {
        entry.flags = storage_flag::kText;
    } else if (member.type.isObject()) {
        entry.type = StoredType(parser, member.type);
        entry.flags = storage_flag::kObjectMember;
    } else if (moxProcSymbol* type = NamedType(parser, member.type)) {
        entry.type.number = Describe(parser, *type, depth + 1);
        // Describe sets `storageFlags`, so they can be read only after the call above. This is how
        // a String deep inside nested records makes the outer record carry kText.
        entry.flags = type->storageFlags;
    }
    return entry;
}

VariableTable MemberTable(moxParser& parser, const moxProcSymbol& type, size_t depth) {
    VariableTable table;
    std::vector<size_t> ofOwnType;  // An extension type may have such members.
    for (const moxSymbol& symbol : type.members()) {
        const moxTypeSymbol* member = AsDataMember(symbol);
        if (member == nullptr) continue;
        if (member->type.base() == type.type.base()) {
            ofOwnType.push_back(table.entries.size());
            // Describing the type here would recurse into itself, since its index is not known
            // until it is added. The position is noted and the number filled in after the loop.
            table.entries.push_back({member->type, member->offset, storage_flag::kExtensionType});
        } else {
            table.entries.push_back(MemberEntry(parser, *member, depth));
        }
        table.names.push_back(member->name());
        // The table's flags are the union of its members' flags; Describe later copies them to the
        // type symbol.
        table.flags |= table.entries.back().flags;
    }
    // Every other type that this one needs has its descriptor by now, so the next index will be its own.
    const auto ownIndex = static_cast<uint16_t>(parser.image.contents().types.size());
    for (size_t index : ofOwnType) table.entries[index].type.number = ownIndex;
    return table;
}

TypeDescriptor ExtensionDescriptor(moxParser& parser, moxAdtProcSymbol& type, size_t depth) {
    TypeDescriptor descriptor{.kind = TypeDescriptor::Kind::Extension, .name = type.name()};
    descriptor.hostValue = static_cast<uint16_t>(type.applicationValue);
    // The routines are entered before the members because their argument types may need
    // descriptors of their own. Done after MemberTable, that could take the index it has already
    // written into members of the type's own kind.
    for (int slot = 0; slot < moxAdtProcSymbol::kRoutineCount; ++slot) {
        descriptor.entryPoints[static_cast<size_t>(slot)] = AdtImportIndex(parser, type, slot);
    }
    descriptor.members = MemberTable(parser, type, depth);
    descriptor.members.flags |= storage_flag::kExtensionType;
    descriptor.signature = SignatureOfGlobal(type.name());
    return descriptor;
}

TypeDescriptor RecordDescriptor(moxParser& parser, const moxProcSymbol& type, size_t depth) {
    TypeDescriptor descriptor{.kind = TypeDescriptor::Kind::Record, .size = type.size, .name = type.name()};
    if (type.type.is(TypeCode::UserDialog)) descriptor.flags |= record_flag::kUserDialog;
    if (type.type.is(TypeCode::AppDialog)) descriptor.flags |= record_flag::kApplicationDialog;
    if ((type.flags & type_symbol_flag::kRegistered) != 0) descriptor.flags |= record_flag::kRegistered;
    descriptor.members = MemberTable(parser, type, depth);
    // The signature is computed from the descriptor, so size, flags and members must be filled in
    // first.
    descriptor.signature = SignatureOfUserType({parser.instance, parser.image.contents().types}, descriptor);
    return descriptor;
}

uint16_t Describe(moxParser& parser, moxProcSymbol& type, size_t depth) {
    // The index is set only at the end of this method, so a type met again through its own members
    // still counts as unbound here; the depth limit below ends such a chain.
    if (type.descriptorIndex != kUnbound) return static_cast<uint16_t>(type.descriptorIndex);
    // A class gets no descriptor: its number identifies it, and marking it as referenced is the
    // only effect.
    if (type.type.isObject()) {
        type.MarkReferenced();
        return type.number();
    }
    // Types nested this deep cannot all fit; saying so now keeps the recursion short.
    if (depth >= kMaxTypeDescriptors) parser.diagnostics.fatal(Error::TooManyRecordTypes);

    auto* extension = type.as<moxAdtProcSymbol>();
    TypeDescriptor descriptor =
        extension != nullptr ? ExtensionDescriptor(parser, *extension, depth) : RecordDescriptor(parser, type, depth);
    // Must come before the descriptor is moved into the image, which may leave its members empty.
    type.storageFlags = descriptor.members.flags;
    const uint16_t index = parser.image.AddRecordDefinition(std::move(descriptor));
    type.descriptorIndex = static_cast<int16_t>(index);
    return index;
}

}  // namespace

uint16_t EmitTypeDescriptor(moxParser& parser, moxProcSymbol& type) {
    return Describe(parser, type, 0);
}

TypeHandle StoredType(moxParser& parser, TypeHandle type) {
    // A dialog's handle is made before the dialog has its fields, and needs none of them.
    if (type.is(TypeCode::DialogHandle)) return type.withNumber(0);
    moxProcSymbol* symbol = type.isUserType() ? NamedType(parser, type) : nullptr;
    // A type that is not a user type, or whose number names no symbol, is returned unchanged.
    return symbol != nullptr ? type.withNumber(EmitTypeDescriptor(parser, *symbol)) : type;
}

// Unlike records, arrays are not remembered here, so each call adds a descriptor.
// AssignSymbolStorage calls this once per variable, as it returns early when a storage slot is
// set.
uint16_t EmitArrayDescriptor(moxParser& parser, const moxVarSymbol& array, uint16_t elementExtra) {
    TypeDescriptor descriptor{.kind = TypeDescriptor::Kind::Array};
    descriptor.size = static_cast<uint16_t>(ValueSize(parser, array.type.element()));
    descriptor.elementType = array.type.element().withNumber(elementExtra);
    // A dynamic array has no fixed bounds, so its list stays empty.
    if (!array.type.isDynamicArray()) {
        for (const auto& bounds : array.dimensions.bounds) descriptor.bounds.push_back({bounds.lower, bounds.upper});
    }
    return parser.image.AddRecordDefinition(std::move(descriptor));
}

}  // namespace kx::compiler
