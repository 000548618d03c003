// Enters procedures in the module: its own, those of other scripts, and the routines of libraries
// and of the host. A procedure record remembers its index in `runtimeSlot`, so each is entered once.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kx {
class moxAdtProcSymbol;
struct ProcRecord;
}  // namespace kx

namespace kx::compiler {

class moxParser;

/// Stores the finished code of the procedure that `record.runtimeSlot` names (the parser's code buffer), with its
/// prototype.
void StoreProcedure(moxParser& parser, const ProcRecord& record, uint16_t firstLine, uint16_t lastLine, bool isPrivate);

/// The external-declaration index of a procedure of another script.
uint16_t AddExternalDeclaration(moxParser& parser, ProcRecord& record);

/// The call-target index of an external routine; `name` is empty for a default member. A host
/// routine given by address is also entered in the external reference list, once (`record.binding`).
uint16_t AddDllFunctionReference(moxParser& parser, std::string_view name, ProcRecord& record);

/// The call-target index of one of a data type's four routines.
uint16_t AdtEntryPoint(moxParser& parser, moxAdtProcSymbol& type, int slot);
/// The same routine's import index, which is what OP_TRASH_ADT and the type's descriptor hold.
uint16_t AdtImportIndex(moxParser& parser, moxAdtProcSymbol& type, int slot);

}  // namespace kx::compiler
