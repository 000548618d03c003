// Record types, declared by Type ... End Type or registered by the host. Members are packed in their order.
#pragma once

#include <optional>
#include <string_view>

#include "engine/core/values/type_handle.h"

namespace kx {
class moxProcSymbol;
}

namespace kx::compiler {

class moxParser;

/// Declares a record type of the module. Null, after a report, when the name is a type already.
moxProcSymbol* BeginTypeDeclaration(moxParser& parser, std::string_view name);

/// Adds a member at `offset`, or behind the previous one. Does nothing if `record` is null.
void AddTypeMember(moxParser& parser, moxProcSymbol* record, std::string_view name, TypeHandle type,
                   std::optional<int> offset = {});

/// Gives the record its size. Does nothing if `record` is null.
void EndTypeDeclaration(moxParser& parser, moxProcSymbol* record);

}  // namespace kx::compiler
