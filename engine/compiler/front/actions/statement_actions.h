// The actions that frame every statement, and those for labels, GoTo and error handling.
#pragma once

#include "engine/compiler/front/actions/action_group.h"

namespace kx::compiler {

class StatementActions : public ActionGroup {
public:
    using ActionGroup::ActionGroup;

    void beginStatement() { startStatement(); }
    void endStatement();
    /// Reports a syntax error, unless the line has had an error already.
    void reportSyntaxError();
    void repeatEndOfText() { scanner_.repeatEndOfText(); }

    void defineLabel(const Name& label);
    void goTo(const Name& label);

    // On ... GoTo. The first gives the position of the table of jumps, the second that of its end so far.
    CodePosition beginOnGoTo(ParserValue index);
    CodePosition addGoToLabel(const Name& label);
    void endOnGoTo(CodePosition table, CodePosition end);

    void beginOnError(bool withDollar) { refuseDollar(withDollar, "Error$"); }
    void onErrorGoTo(const Name& label) { emitWithLabel(Op::ON_ERROR, label); }
    void onErrorGoToLine(const ParserValue& line);
    void onErrorResumeNext() { parser_.code.emit(Op::ON_ERROR, kOnErrorResumeNext); }

    void checkResumeLine(const ParserValue& line);
    void resumeRetry() { parser_.code.emit(Op::RESUME, kResumeRetry); }
    void resumeAt(const Name& label) { emitWithLabel(Op::RESUME, label); }
    void resumeNext() { parser_.code.emit(Op::RESUME_NEXT); }

    void raiseError(bool withDollar, ParserValue number);
    void assertion(ParserValue condition);
    void stop() { parser_.code.emit(Op::STOP); }

private:
    void emitWithLabel(Op opcode, const Name& label);
};

}  // namespace kx::compiler
