// Finding a name: local, then module-level, then registered, and at last the host's resolvers.
// A name that no resolver knows gets a placeholder, so that they are asked once; no lookup here ever gives one.
#pragma once

#include <kx/hooks.h>

#include <cstdint>
#include <string_view>

#include "engine/core/symbols/symbol.h"

namespace kx {

class moxProcSymbol;

enum class Resolvers : bool { Skip, Ask };

/// A procedure, variable or constant; null when there is none.
moxSymbol* FindProcSymbol(Instance& instance, std::string_view name, Resolvers resolvers = Resolvers::Ask);
/// A record, dialog or data type or a class; null when there is none.
moxProcSymbol* FindTypeSymbol(Instance& instance, std::string_view name, Resolvers resolvers = Resolvers::Ask);
/// The handle of a named type, or zero. Classes with MOX_CLASS_HIDDEN count only with `allowHidden`.
TypeHandle FindObjectType(Instance& instance, std::string_view name, bool allowHidden);

/// One table each, and no resolvers: the module's procedures, and the registered ones.
moxSymbol* FindResolvedProc(const Instance& instance, std::string_view name);
moxSymbol* FindRegisteredProc(const Instance& instance, std::string_view name);
/// The symbol of that name in `table`, where a placeholder counts as none.
moxSymbol* FindDeclared(const moxSymbolTable& table, std::string_view name);

/// The type that the number of a type handle names, or null.
moxProcSymbol* SymbolByNumber(const Instance& instance, uint16_t number);
/// Whether the number of a record, dialog or data type names one of that kind, and that of an object's type a class
/// or none. Other types have nothing to name.
bool NamesItsType(const Instance& instance, TypeHandle type);

enum class NameKind : int16_t { Type = MOX_RESOLVE_TYPE, Procedure = MOX_RESOLVE_PROCEDURE };
enum class ResolverAnswer : int16_t { Unknown = MOX_NAME_UNKNOWN, Found = MOX_NAME_FOUND, NotYet = MOX_NAME_NOT_YET };

ResolverAnswer CallNameResolvers(Instance& instance, std::string_view name, NameKind kind);

/// Every registration call starts with this. It completes pending unregistrations, and says whether what is
/// registered now is permanent or belongs to the compile in progress.
bool BeginRegistration(Instance& instance);

/// The end of a compile: deletes its symbols and unbinds the permanent ones.
void ClearModuleSymbols(Instance& instance);
/// The end of the instance: releases the values of all constants.
void ReleaseSymbolValues(Instance& instance);

}  // namespace kx
