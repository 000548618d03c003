// Lays out the members of record and dialog types, for the script's declarations and the host's registrations alike.
#include "engine/compiler/codegen/record_types.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/codegen/type_info.h"
#include "engine/compiler/output/type_descriptors.h"
#include "engine/core/symbols/name_resolution.h"

namespace kx::compiler {
namespace {

/// Code adds a member's offset as a signed word.
constexpr int kMaxMemberOffset = std::numeric_limits<int16_t>::max();
constexpr int kMaxRecordSize = std::numeric_limits<uint16_t>::max();

}  // namespace

std::unique_ptr<moxProcSymbol> CreateRecordType(Instance& instance, bool permanent, std::string_view name) {
    auto record = std::make_unique<moxProcSymbol>(instance, permanent, name);
    record->type = {TypeCode::Record, record->number()};
    record->scope = SymbolScope::Module;
    return record;
}

Error PlaceMember(moxProcSymbol& record, std::string_view name, TypeHandle type, int& offset) {
    const bool isDialog = !record.type.is(TypeCode::Record);
    if (type.base() == record.type) return Error::RecursiveType;
    if (type.is(TypeCode::Adt)) return Error::DataTypeAsMember;
    if (name != kUnnamedField && record.FindMember(name) != nullptr) {
        return isDialog ? Error::FieldExists : Error::MemberRedefined;
    }
    const int end = offset + ValueSize(record.owner(), type);
    if (offset > kMaxMemberOffset || end > kMaxRecordSize) return Error::StorageTooLarge;

    std::unique_ptr<moxTypeSymbol> member;
    if (isDialog) {
        member = std::make_unique<moxDialogTypeSymbol>(record.owner(), record.isPermanent(), name);
    } else {
        member = std::make_unique<moxTypeSymbol>(record.owner(), record.isPermanent(), name);
    }
    member->type = type;
    member->scope = SymbolScope::Module;
    member->offset = static_cast<uint16_t>(std::exchange(offset, end));
    record.AddMember(std::move(member));
    return Error::None;
}

moxProcSymbol* BeginTypeDeclaration(moxParser& parser, std::string_view name) {
    if (FindTypeSymbol(parser.instance, name) != nullptr) {
        parser.diagnostics.report(Error::TypeRedefined, name);
        return nullptr;
    }
    parser.declarations.memberOffset = 0;
    return &parser.names.moduleTypes.insert(CreateRecordType(parser.instance, /*permanent=*/false, name));
}

void AddTypeMember(moxParser& parser, moxProcSymbol* record, std::string_view name, TypeHandle type) {
    if (record == nullptr || type.is(TypeCode::NoValue)) return;
    // A member whose type is refused still stands in the record, so that its uses give no further errors.
    if (type == TypeHandle{}) type = TypeCode::NoValue;
    int& offset = parser.declarations.memberOffset;
    const Error error = PlaceMember(*record, name, type, offset);
    if (!Failed(error)) return;
    parser.diagnostics.report(error, name);
    if (error == Error::RecursiveType || error == Error::DataTypeAsMember) {
        PlaceMember(*record, name, TypeCode::NoValue, offset);
    }
}

void EndTypeDeclaration(moxParser& parser, moxProcSymbol* record) {
    if (record == nullptr) return;
    if (record->members().empty()) parser.diagnostics.report(Error::ElementNotDefined);
    record->size = static_cast<uint16_t>(std::max(parser.declarations.memberOffset, 1));
    if (DescribesDeclarations(parser)) EmitTypeDescriptor(parser, *record);
}

}  // namespace kx::compiler
