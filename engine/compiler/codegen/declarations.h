// What Dim, Global, Static, Const, ReDim and the Def statements do to the name tables and to the module.
// A type that was not written (no suffix, no As clause) is the zero handle. A declaration that is refused is reported,
// gives null and leaves the older symbol in place.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/compiler/codegen/parser_value.h"
#include "engine/core/symbols/symbol_classes.h"

namespace kx::compiler {

enum class StaticMode {
    None,
    Statement,  ///< Within one Static statement.
    Procedure,  ///< Throughout a Static procedure.
};

struct DeclarationState {
    SymbolScope scope = SymbolScope::Module;
    StaticMode staticMode = StaticMode::None;
    bool includeUsed = false;  ///< An include file has been opened at some time in this compile.
    std::array<TypeHandle, 26> defTypes{};
    int memberOffset = 0;  ///< Where the next member of the record type in progress goes.
    /// The current procedure's symbols that no name leads to.
    std::vector<std::unique_ptr<moxVarSymbol>> hiddenSymbols;
};

inline constexpr size_t kMaxDimensions = 60;

using BoundPair = DimensionRecord::Bounds;

/// Absent for a scalar, empty for `a()`, else the bounds with the first dimension first.
using BoundsList = std::optional<std::span<const BoundPair>>;

/// One item of a Dim, Global, Static or ReDim statement.
struct VariableDeclaration {
    std::string_view name;
    TypeHandle suffixType{};
    TypeHandle asType{};
    BoundsList bounds{};  ///< Not used by ReDim, whose bounds are code.
};

/// Starts the declarations of a module, and describes those registered names that the options select.
void BeginScriptLevelCode(moxParser& parser);
/// Declares "me": an object of the class `type` in that class's object module, and of no type in a script.
void DeclareMeVariable(moxParser& parser, TypeHandle type);

/// Reports whether `name` cannot be declared in the current scope.
bool CheckRedefinition(moxParser& parser, std::string_view name);

/// Reports bounds that are the wrong way round, and then gives a pair of one element.
BoundPair MakeBoundPair(moxParser& parser, int16_t lower, int16_t upper);

/// Makes `array`, whose type is that of its elements, an array with these bounds. On failure it is left as it was.
Error BuildDimensionRecord(moxVarSymbol& array, std::span<const BoundPair> bounds);

/// Declares a variable of a basic type in the current scope and static mode.
moxVarSymbol* DeclareVariable(moxParser& parser, VariableDeclaration item);
/// The same for `As` followed by the name of a type; `dialogWord` says that "Dialog" stood before `As`.
moxVarSymbol* DeclareTypedVariable(moxParser& parser, VariableDeclaration item, bool dialogWord = false);
/// Declares a name at its first use.
moxVarSymbol* DeclareImplicitVariable(moxParser& parser, std::string_view name, TypeHandle suffixType);
/// A variable of the current frame for the compiler's own use. It has its storage, and is released with the frame.
moxVarSymbol& DeclareHiddenVariable(moxParser& parser, TypeHandle type, StaticMode mode = StaticMode::None);
/// The storage of such a variable, for a caller that needs nothing else of it.
int DeclareHiddenSlot(moxParser& parser, TypeHandle type);

moxConstSymbol* DeclareConstant(moxParser& parser, std::string_view name, SymbolScope scope, TypeHandle asType,
                                ParserValue value);
/// The value of the constant called `name`, where nothing but a constant will do. Empty after an error.
ParserValue ResolveConstName(moxParser& parser, std::string_view name);

/// Keeps the selector of a Select Case, a constant or a value whose code ends the buffer, for `ValueFromSymbol`.
moxVarSymbol& DeclareSelectorTemporary(moxParser& parser, ParserValue selector);

struct ReDimForm {
    int dimensions = 0;
    bool preserve = false;
    bool namedType = false;  ///< `As` is followed by the name of a type.
};
/// Compiles one item of a ReDim statement, whose bounds have been pushed.
void CompileReDim(moxParser& parser, VariableDeclaration item, ReDimForm form);

/// Gives `type` to the undeclared names that begin with the letters from `first` to `last`.
void SetDefTypeRange(moxParser& parser, TypeHandle type, char first, char last);
TypeHandle GetDefTypeForName(moxParser& parser, std::string_view name);

/// Whether the options ask that a declaration made now be described in the module even if it is never used.
bool DescribesDeclarations(const moxParser& parser);

}  // namespace kx::compiler
