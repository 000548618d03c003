// The instructions that push, dereference, pop and store a value, chosen by its type and where it lives.
#pragma once

#include "engine/compiler/codegen/parser_value.h"
#include "engine/core/symbols/symbol_classes.h"

namespace kx::compiler {

/// Whether a null object is an error where it is pushed.
enum class NullCheck { Allow, Refuse };

/// Pushes the address of the storage at `slot`.
CodePosition EmitPushAddress(moxParser& parser, SymbolScope scope, TypeHandle type, int slot);
/// Pushes the value at `slot`; of strings, arrays and records, the address. Of an application dialog, `slot` itself.
CodePosition EmitPushVariable(moxParser& parser, SymbolScope scope, TypeHandle type, int slot,
                              NullCheck nullCheck = NullCheck::Allow);
CodePosition EmitPushTempAddress(moxParser& parser, TypeHandle type, int slot);
CodePosition EmitPushTempValue(moxParser& parser, TypeHandle type, int slot);

/// Pushes the address of a variable, parameter or function result that has its storage, plus a field offset.
CodePosition EmitPushSymbolAddress(moxParser& parser, const moxVarSymbol& symbol, int offset = 0);
/// Pushes the value of type `type` that lies `offset` bytes into the symbol's storage.
void EmitPushSymbolValue(moxParser& parser, const moxVarSymbol& symbol, TypeHandle type, int offset,
                         NullCheck nullCheck);
/// The value of a constant, or of a variable or parameter, whose load is emitted.
ParserValue ValueFromSymbol(moxParser& parser, moxVarSymbol& symbol);

/// Replaces the address on the stack by the value there. Strings, arrays and records stay addresses.
void EmitDeref(moxParser& parser, TypeHandle type, NullCheck nullCheck = NullCheck::Allow);
void EmitPop(moxParser& parser, TypeHandle type);
/// Stores the value below the top of the stack at the address on top; a type that has no store is reported.
void EmitStoreByType(moxParser& parser, TypeHandle type);
/// Copies the fixed-length string whose address is on the stack into a String temporary, and gives its slot.
int CopyFixedStringToTemp(moxParser& parser, ParserValue& value);
/// Replaces the value on the stack by the address of a temporary that holds it, and gives the temporary's slot.
/// Arrays, records and data types are addresses already, and get none.
int EmitValueReference(moxParser& parser, ParserValue& value);

/// The least lock class that needs a lock: while a value is loaded, and while an instruction works on it.
inline constexpr int kLockForLoad = 2;
inline constexpr int kLockForUse = 1;

/// Locks the shared storage of `value`, which needs it, and gives true.
bool EmitLock(moxParser& parser, ParserValue& value);
/// Lock shared storage whose lock class is at least `minimum`, and say whether UNLOCK must follow its use.
inline bool EmitLockValue(moxParser& parser, ParserValue& value, int minimum) {
    return value.flags.mayNeedLock && value.lockClass >= minimum && EmitLock(parser, value);
}
bool EmitLockTwoValues(moxParser& parser, ParserValue& first, ParserValue& second, int minimum);
void EmitUnlock(moxParser& parser, bool locked);

}  // namespace kx::compiler
