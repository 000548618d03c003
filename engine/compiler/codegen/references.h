// References: deciding what each name of a chain denotes, and the code for its value or its address.
#pragma once

#include "engine/compiler/codegen/parser_value.h"
#include "engine/core/symbols/symbol.h"
#include "engine/core/values/errors.h"

namespace kx::compiler {

/// How a reference is used.
struct AccessMode {
    bool declares = false;  ///< An unknown plain name is declared implicitly; any other unknown name is reported.
    bool stores = false;    ///< It is the target of an assignment.
    bool calls = false;     ///< It is a call statement: no result is expected.
};
inline constexpr AccessMode kReadAccess{.declares = true};
inline constexpr AccessMode kStoreAccess{.declares = true, .stores = true};
inline constexpr AccessMode kCallAccess{.calls = true};

/// Turns a reference that is just the name of a constant into that constant, and says whether it did.
bool ResolveNameValue(moxParser& parser, ParserValue& reference);

/// Binds every element of `reference` to its symbol and gives the reference its type. Emits nothing.
/// `expected` is the type of the value to be stored. Answers no error, "already reported", or, unless the mode
/// declares, an unreported "variable undefined".
Error CompileMemberAccess(moxParser& parser, ParserValue& reference, AccessMode mode, TypeHandle expected = {});

/// Resolves a reference that is read: the name of a constant becomes that constant, and anything else is bound as
/// CompileMemberAccess binds it for reading, with the same answers.
Error ResolveValueReference(moxParser& parser, ParserValue& reference);

/// Resolves the target of a statement that changes it where it stands. A constant is folded; a function's own name is
/// its result; a property is one to be read. Reports its failure.
bool ResolveTargetInPlace(moxParser& parser, ParserValue& target);

/// The type of what a procedure, method or property gives; of a property to be written, the type that it takes.
TypeHandle CallResultType(const ProcRecord& record);

/// The type of a resolved element, after its subscripts; of a property to be written, the type that it takes.
inline TypeHandle ElementType(const MemberNode& node) {
    if (node.lateBound) return TypeCode::Variant;
    if (node.record != nullptr) return CallResultType(*node.record);
    const TypeHandle type = node.symbol->type;
    if (!type.isArray() || node.arguments != nullptr) return type.base();
    return type.without(TypeHandle::kByValue | TypeHandle::kOptional);
}

/// Emits the value of a resolved reference.
void CompileReferenceValue(moxParser& parser, ParserValue& reference);
/// Emits the address of a resolved reference and gives its type, which is none after an error.
TypeHandle CompileReferenceAddress(moxParser& parser, ParserValue& reference);
/// Emits the value of `operand` if it is a pending reference.
inline void MarkOperandUsed(moxParser& parser, ParserValue& operand) {
    if (operand.flags.reference) CompileReferenceValue(parser, operand);
}
/// The same for two operands, so that the code of `left` comes first.
void LoadOperands(moxParser& parser, ParserValue& left, ParserValue& right);

}  // namespace kx::compiler
