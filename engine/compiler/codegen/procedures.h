// Procedures: their names, headers and parameters, and the beginning and end of their bodies.
//
// A definition calls DeclareProcedureSymbol, BeginProcedureBody, DeclareResultVariable, DefineProcedureHeader and
// SetResultSlot, compiles the body, and calls EndProcedure. A Declare statement calls DeclareProcedureSymbol and
// DefineProcedureHeader. Every operation accepts the null symbol that a refused name gives.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/compiler/codegen/code_buffer.h"
#include "engine/core/symbols/name_list.h"
#include "engine/core/values/type_handle.h"

namespace kx {
class moxExternProcSymbol;
class moxVarSymbol;
}  // namespace kx

namespace kx::compiler {

/// The procedure whose body is being compiled.
struct ProcedureState {
    int index = -1;     ///< In the module's procedure table, once the header is complete.
    int firstLine = 0;  ///< Statement lines are counted from here.
    bool isPrivate = false;
    CodePosition entry = kNoPosition;  ///< Of its ENTER_W.
    int parameterCount = 0;
    NameList parameterNames;
    moxVarSymbol* result = nullptr;
    /// The symbols of the module and the host that it has used, and therefore may no longer hide.
    std::vector<moxVarSymbol*> usedSymbols;

    bool isOpen() const { return entry != kNoPosition; }
};

enum class ProcedureWord { Sub, Function };
enum class HeaderUse { Definition, Declaration };

struct Parameter {
    std::string name;
    TypeHandle type{};
};

struct ParameterWords {
    bool byValue = false;
    bool optional = false;
};

/// Where the code of a procedure is.
struct ProcedureSource {
    enum class Kind {
        ThisScript,
        OtherScript,  ///< BasicLib.
        Library,      ///< Lib.
    };
    Kind kind = Kind::ThisScript;
    std::string_view library{};
    std::string_view alias{};  ///< Empty when the entry has the procedure's name, or an ordinal.
    int ordinal = -1;
};

/// The symbol for a header. Null, after a report, when the name cannot have another.
moxExternProcSymbol* DeclareProcedureSymbol(moxParser& parser, std::string_view name, ProcedureWord word,
                                            TypeHandle suffixType, HeaderUse use);

/// `type` is the suffix or As type with the flags of empty parentheses; without a base code, the name's Def type.
Parameter MakeParameter(moxParser& parser, std::string_view name, TypeHandle type, ParameterWords words);

/// Gives the procedure its signature and, in a definition, declares the parameters. Gives their number.
int DefineProcedureHeader(moxParser& parser, moxExternProcSymbol* procedure, const ProcedureSource& source,
                          std::span<const Parameter> parameters, HeaderUse use, TypeHandle asType);

/// Declares the variable that stands for a function's result, which is kept as `parser.procedure.result`.
void DeclareResultVariable(moxParser& parser, moxExternProcSymbol* procedure);
/// Gives that variable its type and its place below the arguments.
void SetResultSlot(moxParser& parser, moxExternProcSymbol* procedure);

/// Empties the code buffer and the node pool, opens the local scope and emits ENTER_W.
void BeginProcedureBody(moxParser& parser, int firstLine, bool isPrivate);
/// Emits LEAVE, behind the last statement's STATEMENT_W and the exit label, and completes ENTER_W. Then reports open
/// loops and missing labels, hands the code to the module and closes the local scope.
void EndProcedure(moxParser& parser, moxExternProcSymbol* procedure, int lastLine);
/// Abandons a header that failed, so that a later one can have the name. The symbol must not be used afterwards.
void ReleaseProcedureScope(moxParser& parser, moxExternProcSymbol* procedure);

/// Notes that the current procedure uses `symbol`, which a local of the same name may then no longer hide.
void MarkSymbolUsed(moxParser& parser, moxVarSymbol& symbol);

/// Reports the procedures that were declared ahead and never defined.
void CheckDeclaredProcedures(moxParser& parser);

}  // namespace kx::compiler
