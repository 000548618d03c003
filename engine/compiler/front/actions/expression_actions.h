// The actions for operators, literals and the functions that have a syntax of their own.
#pragma once

#include <initializer_list>

#include "engine/compiler/front/actions/action_group.h"

namespace kx::compiler {

class ExpressionActions : public ActionGroup {
public:
    using ActionGroup::ActionGroup;

    ParserValue text(std::string_view literal);
    ParserValue newObject(const Name& className);

    ParserValue unary(Operator operation, const ParserValue& operand);
    ParserValue binary(Operator operation, const ParserValue& left, const ParserValue& right);
    ParserValue plus(const ParserValue& left, const ParserValue& right);
    ParserValue concatenate(const ParserValue& left, const ParserValue& right);
    ParserValue like(const ParserValue& text, const ParserValue& pattern);
    ParserValue sameObject(const ParserValue& left, const ParserValue& right);
    ParserValue typeOf(const ParserValue& reference, const Name& className);
    ParserValue parenthesised(ParserValue value);

    ParserValue abs(ListNode* arguments);
    ParserValue len(const ParserValue& operand);
    ParserValue toVariant(const ParserValue& operand);
    ParserValue bound(BuiltinId which, const ParserValue& array, ExpressionNode* dimension);
    ParserValue callBuiltin(const Name& function, ListNode* arguments);
    /// Null stands for an argument that this form of the function does not have.
    ParserValue callBuiltin(std::string_view function, bool withDollar,
                            std::initializer_list<ExpressionNode*> arguments);
    /// The last argument of InStr and StrComp, where the script leaves it to Option Compare.
    ExpressionNode* defaultComparison();

    ParserValue loaded(ParserValue value);
    void requireScalar(ParserValue& value);
    /// The same, except that a reference to a record or an object stays one. `value` was resolved as an argument.
    void requireCopySource(ParserValue& value);
    void requireOperand(ParserValue& value);
    /// A constant stays one, here and in the next.
    void convert(ParserValue& value, TypeHandle type);
    void convertToTruth(ParserValue& value);
};

}  // namespace kx::compiler
