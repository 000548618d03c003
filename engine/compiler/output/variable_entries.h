// Gives variables and named constants their place, and enters them in the module's tables.
#pragma once

#include <cstdint>

namespace kx {
class moxConstSymbol;
class moxVarSymbol;
}  // namespace kx

namespace kx::compiler {

class moxParser;

/// Gives a variable or parameter its storage unless it has some. The result, also left in
/// `symbol.storageSlot`, is the operand by which code names it: the index of a Global, else its
/// offset in the frame, the module's data or the descriptor area. A static local gets module scope.
int32_t AssignSymbolStorage(moxParser& parser, moxVarSymbol& symbol);

/// Puts the constant's value into the constant data unless it is there already. The offset is the
/// result and is left in `symbol.storageSlot`.
uint16_t DeclareNamedConstant(moxParser& parser, moxConstSymbol& symbol);

}  // namespace kx::compiler
