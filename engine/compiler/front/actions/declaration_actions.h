// The actions for variables, constants, Def types and options, and for the statements that resize arrays.
#pragma once

#include <vector>

#include "engine/compiler/front/actions/action_group.h"

namespace kx::compiler {

class DeclarationActions : public ActionGroup {
public:
    using ActionGroup::ActionGroup;

    // Global and Static hold for the rest of their statement.
    void beginGlobals() { parser_.declarations.scope = SymbolScope::Global; }
    void endModuleItem();
    void beginStaticVariables();
    void endLocalVariables();

    void declareOfBasicType(const Name& name, BoundsList bounds, TypeHandle asType);
    void declareOfNamedType(const Name& name, BoundsList bounds, TypeHandle asType, bool dialogWord);
    void rejectVariable();

    // The bounds of one variable. The list lasts until the next one begins.
    static BoundsList dynamicBounds() { return std::span<const BoundPair>{}; }
    void beginBounds() { bounds_.clear(); }
    void addUpperBound(const ParserValue& upper);
    void addBounds(const ParserValue& lower, const ParserValue& upper);
    BoundsList endBounds();

    ParserValue namedConstant(const Name& name);
    void declareConstant(const Name& name, const ParserValue& value);
    void declareTypedConstant(const Name& name, TypeHandle asType, const ParserValue& value);

    void beginDefType(TypeHandle type) { defType_ = type; }
    void addLetter(const Name& letter);
    void addLetters(const Name& first, const Name& last);

    void beginOption() { scanner_.EnableKeywordGroup(keyword_group::kOption); }
    void optionExplicit();
    void optionCompare(OptionCompare mode);
    void optionBase(const ParserValue& literal);
    void optionDateOrder(std::string_view text);
    void endOption() { scanner_.DisableKeywordGroup(keyword_group::kOption); }

    // ReDim pushes a lower and an upper bound for each dimension.
    void beginReDim(bool preserve) { preserve_ = preserve; }
    void pushBound(ParserValue bound);
    void pushBaseAndBound(ParserValue upper);
    void reDim(const Name& name, int dimensions, TypeHandle asType, bool namedType);
    void erase(const ParserValue& array);

private:
    char letterOf(const Name& name);

    std::vector<BoundPair> bounds_;
    TypeHandle defType_;
    int16_t base_ = 0;
    bool baseIsFixed_ = false;  ///< By Option Base, or by the first array with bounds.
    bool preserve_ = false;
};

}  // namespace kx::compiler
