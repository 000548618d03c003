/*
 * Carries out declarations, Def types, options and the resizing of arrays, keeping the state that
 * spans several grammar rules. Scope and static mode live in the parser's declaration state and
 * are reset when their statement ends. Bounds are gathered one dimension at a time between
 * beginBounds and endBounds, then handed to the declaration. The lower base is shared by declared
 * arrays and ReDim, and is fixed by Option Base or by the first list of bounds.
 */
#include "engine/compiler/front/actions/declaration_actions.h"

#include "engine/compiler/codegen/constants.h"
#include "engine/compiler/codegen/conversions.h"
#include "engine/compiler/codegen/nodes.h"
#include "engine/compiler/front/metacommands.h"

namespace kx::compiler {

// Without this reset, Global would carry over to the next module item.
void DeclarationActions::endModuleItem() {
    parser_.declarations.scope = SymbolScope::Module;
    parser_.declarations.staticMode = StaticMode::None;
}

void DeclarationActions::beginStaticVariables() {
    StaticMode& mode = parser_.declarations.staticMode;
    // Procedure mode outlasts a single statement. If Static replaced it with Statement,
    // endLocalVariables would then clear it, and the locals that follow would lose it.
    if (mode != StaticMode::Procedure) mode = StaticMode::Statement;
}

void DeclarationActions::endLocalVariables() {
    StaticMode& mode = parser_.declarations.staticMode;
    if (mode != StaticMode::Procedure) mode = StaticMode::None;
}

void DeclarationActions::declareOfBasicType(const Name& name, BoundsList bounds, TypeHandle asType) {
    DeclareVariable(parser_, {name.text, name.suffixType, asType, bounds});
}

void DeclarationActions::declareOfNamedType(const Name& name, BoundsList bounds, TypeHandle asType, bool dialogWord) {
    DeclareTypedVariable(parser_, {name.text, name.suffixType, asType, bounds}, dialogWord);
}

// Most often the name is a reserved word.
void DeclarationActions::rejectVariable() {
    reportFirst(Error::InvalidRedefinition, scanner_.tokenText());
}

void DeclarationActions::addUpperBound(const ParserValue& upper) {
    // A single bound is the upper one: `a(5)` runs from 0 to 5, or from 1 to 5 after Option Base
    // 1.
    addBounds(MakeIntegerConstant(base_), upper);
}

void DeclarationActions::addBounds(const ParserValue& lower, const ParserValue& upper) {
    const std::optional<int16_t> first = ConvertConstant(parser_, lower, Error::BoundOutOfRange);
    const std::optional<int16_t> last = ConvertConstant(parser_, upper, Error::BoundOutOfRange);
    // Bounds must fit in 16 bits, so 40000 fails. An empty pair is still added, which keeps the
    // number of dimensions as written.
    bounds_.push_back(first && last ? MakeBoundPair(parser_, *first, *last) : BoundPair{});
}

BoundsList DeclarationActions::endBounds() {
    // From here on Option Base is refused, since bounds may already have been built with the
    // current base.
    baseIsFixed_ = true;
    return bounds_;
}

ParserValue DeclarationActions::namedConstant(const Name& name) {
    return ResolveConstName(parser_, name.text);
}

void DeclarationActions::declareConstant(const Name& name, const ParserValue& value) {
    DeclareConstant(parser_, name.text, parser_.declarations.scope, name.suffixType, value);
}

void DeclarationActions::declareTypedConstant(const Name& name, TypeHandle asType, const ParserValue& value) {
    const bool isFixed = asType.is(TypeCode::FixedString);
    // A suffix may repeat the As type but not contradict it. After an error the constant is still
    // declared, with String in place of a fixed-length string, so later uses find the name.
    if (isFixed || (name.suffixType != TypeHandle{} && name.suffixType != asType)) report(Error::ConstSyntax);
    DeclareConstant(parser_, name.text, parser_.declarations.scope, isFixed ? TypeCode::String : asType, value);
}

void DeclarationActions::addLetter(const Name& letter) {
    const char only = letterOf(letter);
    SetDefTypeRange(parser_, defType_, only, only);
}

void DeclarationActions::addLetters(const Name& first, const Name& last) {
    // The first letter is checked in a statement of its own because C++ leaves the evaluation
    // order of arguments open. Errors thus come in source order.
    const char from = letterOf(first);
    SetDefTypeRange(parser_, defType_, from, letterOf(last));
}

char DeclarationActions::letterOf(const Name& name) {
    // A longer name is reported, but its first character is still used.
    if (name.text.size() > 1) report(Error::DefTypeNeedsLetters, name.text);
    return name.text.front();
}

void DeclarationActions::optionExplicit() {
    if (parser_.options.explicitDeclarations) report(Error::DuplicateOption);
    parser_.options.explicitDeclarations = true;
}

void DeclarationActions::optionCompare(OptionCompare mode) {
    // A second Option Compare is an error even if it repeats the mode, and the first one stays in
    // force.
    if (parser_.options.compare != OptionCompare::Unspecified) return report(Error::DuplicateOption);
    parser_.options.compare = mode;
}

void DeclarationActions::optionBase(const ParserValue& literal) {
    if (!IsIntegerLiteral(literal, 0) && !IsIntegerLiteral(literal, 1)) return report(Error::OptionBaseRange);
    // This also catches a second Option Base, because the first one sets baseIsFixed_.
    if (baseIsFixed_) return report(Error::OptionBaseTooLate);
    base_ = literal.constant.value.integer;
    baseIsFixed_ = true;
}

// Any character will do for the colon of "date:".
void DeclarationActions::optionDateOrder(std::string_view text) {
    constexpr std::string_view kWord = "date";
    // The length test guarantees a character after the word, which keeps substr in range. From
    // "date:xyz" the part handed on is "xyz".
    const bool isDateOption = text.size() > kWord.size() && text.starts_with(kWord);
    if (!isDateOption || !MetaDateOrder(text.substr(kWord.size() + 1))) report(Error::OptionSyntax);
}

void DeclarationActions::pushBound(ParserValue bound) {
    EmitConstant(parser_, bound);
}

void DeclarationActions::pushBaseAndBound(ParserValue upper) {
    // The code for the upper bound has already been emitted, but the lower bound must be pushed
    // first. So that code is taken out, the base is pushed, and the code is put back behind it.
    const DetachedCode code = DetachCode(parser_, upper);
    EmitPushInteger(parser_, base_);
    ReattachCode(parser_, upper, code);
    pushBound(upper);
}

void DeclarationActions::reDim(const Name& name, int dimensions, TypeHandle asType, bool namedType) {
    CompileReDim(parser_, {name.text, name.suffixType, asType}, {dimensions, preserve_, namedType});
}

void DeclarationActions::erase(const ParserValue& array) {
    // Anything else is what a reference that could not be resolved has left.
    if (array.flags.reference) CompileErase(parser_, array);
}

}  // namespace kx::compiler
