// What the grammar's actions have in common. Each subject has a class of its own, with the state that its rules share.
#pragma once

#include <string_view>

#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/front/scanner.h"
#include "engine/compiler/front/stack_value.h"

namespace kx::compiler {

class ActionGroup {
public:
    ActionGroup(moxParser& parser, moxScanner& scanner) : parser_(parser), scanner_(scanner) {}

protected:
    template <typename... Arguments>
    void report(Error code, const Arguments&... arguments) {
        parser_.diagnostics.report(code, arguments...);
    }

    /// Reports, unless the statement has had an error already.
    template <typename... Arguments>
    void reportFirst(Error code, const Arguments&... arguments) {
        parser_.diagnostics.reportFirst(code, arguments...);
    }

    bool lineHasError() const;
    /// For a word that takes a "$" as a function, but not where it stands now.
    void refuseDollar(bool withDollar, std::string_view spelling);

    /// Emits the instruction that begins a statement on the current line, and gives its position.
    CodePosition startStatement();
    /// The end of the code so far, once that can no longer move.
    CodePosition settledPosition();

    /// Gives an array that stands for a single value its message, and makes it the zero constant.
    bool refuseArray(ParserValue& value);
    ExpressionNode* constantNode(const ParserValue& constant);

    moxParser& parser_;
    moxScanner& scanner_;
};

/// Whether a numeric literal is the Integer `number`.
bool IsIntegerLiteral(const ParserValue& literal, int number);

}  // namespace kx::compiler
