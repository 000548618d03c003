// The name tables of an instance, and what the symbols need to know of a compile in progress.
// The module-level and local tables are empty between compiles.
#pragma once

#include "engine/core/symbols/symbol_table.h"

namespace kx {

class moxClassSymbol;
class moxVarSymbol;

/// The core's view of a compile; the compile context derives from it.
class ActiveCompile {
public:
    /// The module being compiled uses this class. Called once for each.
    virtual void AddReferencedSymbol(moxClassSymbol& referenced) = 0;

    bool inResolver = false;                      ///< The host's name resolvers are being asked.
    bool inInitCallback = false;                  ///< The host's initialisation callback is running.
    moxClassSymbol* objectModuleClass = nullptr;  ///< The class whose object module is being compiled.

protected:
    ~ActiveCompile() = default;
};

/// A dying symbol looks at the members that stand before its table, so their order matters.
struct NameTables {
    /// The object variable whose members scripts may name by themselves, and its class.
    moxVarSymbol* defaultVariable = nullptr;
    moxClassSymbol* defaultClass = nullptr;

    moxSymbolIndex index;
    moxSymbolTable libraries{/*exactHash=*/true};
    moxSymbolTable orphans;

    moxSymbolTable registeredTypes;
    moxSymbolTable registeredProcedures;  ///< Builtins, and the host's procedures, constants and variables.
    moxSymbolTable moduleTypes;
    moxSymbolTable moduleProcedures;  ///< The script's procedures, constants and variables.
    moxSymbolTable localTypes;
    moxSymbolTable localNames;
    moxSymbolTable labels;

    /// Deletes every symbol.
    void clear();

    /// Where a registration of that permanence goes.
    moxSymbolTable& typesFor(bool permanent) { return permanent ? registeredTypes : moduleTypes; }
    moxSymbolTable& proceduresFor(bool permanent) { return permanent ? registeredProcedures : moduleProcedures; }
};

}  // namespace kx
