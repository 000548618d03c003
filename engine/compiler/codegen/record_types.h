// Record types, declared by Type ... End Type or registered by the host. Members are packed in their order.
#pragma once

#include <memory>
#include <string_view>

#include "engine/core/values/errors.h"
#include "engine/core/values/type_handle.h"

namespace kx {
class Instance;
class moxProcSymbol;
}  // namespace kx

namespace kx::compiler {

class moxParser;

/// The name of a dialog's field whose control has none. Any number of fields may have it.
inline constexpr std::string_view kUnnamedField = "_";

/// A record type without members, which is in no table yet.
std::unique_ptr<moxProcSymbol> CreateRecordType(Instance& instance, bool permanent, std::string_view name);
/// Adds a member to a record or dialog type at `offset`, which then moves to the member's end. A failure changes
/// nothing.
Error PlaceMember(moxProcSymbol& record, std::string_view name, TypeHandle type, int& offset);

/// Declares a record type of the module. Null, after a report, when the name is a type already.
moxProcSymbol* BeginTypeDeclaration(moxParser& parser, std::string_view name);

/// Adds a member behind the previous one. Does nothing if `record` is null.
void AddTypeMember(moxParser& parser, moxProcSymbol* record, std::string_view name, TypeHandle type);

/// Gives the record its size. Does nothing if `record` is null.
void EndTypeDeclaration(moxParser& parser, moxProcSymbol* record);

}  // namespace kx::compiler
