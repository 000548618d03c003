#include "engine/compiler/front/actions/statement_actions.h"

#include "engine/compiler/codegen/constants.h"
#include "engine/compiler/codegen/conversions.h"
#include "engine/compiler/codegen/peephole.h"

namespace kx::compiler {

void StatementActions::endStatement() {
    EndStatementStorage(parser_);
    parser_.diagnostics.endStatement();
}

void StatementActions::reportSyntaxError() {
    if (!lineHasError()) report(Error::Syntax);
}

void StatementActions::defineLabel(const Name& label) {
    DefineLabel(parser_, label.text, settledPosition());
}

void StatementActions::goTo(const Name& label) {
    EmitJumpToLabel(parser_, label.text);
}

CodePosition StatementActions::beginOnGoTo(ParserValue index) {
    EmitValueAs(parser_, index, TypeCode::Integer);
    RunPeephole(parser_);
    parser_.code.emit(Op::ON_GOTO);
    return parser_.code.emitWord(0);
}

CodePosition StatementActions::addGoToLabel(const Name& label) {
    ResolveJumpToLabel(parser_, parser_.code.emitWord(0), label.text);
    return parser_.code.position();
}

// The table begins with its own size.
void StatementActions::endOnGoTo(CodePosition table, CodePosition end) {
    parser_.code.patchWord(table, end - table);
}

// There are no line numbers; 0 means no handler.
void StatementActions::onErrorGoToLine(const ParserValue& line) {
    if (!IsIntegerLiteral(line, 0)) return report(Error::ErrorInStatement);
    parser_.code.emit(Op::ON_ERROR, kOnErrorNone);
}

void StatementActions::checkResumeLine(const ParserValue& line) {
    if (!IsIntegerLiteral(line, 0)) report(Error::InvalidResumeLabel);
}

void StatementActions::raiseError(bool withDollar, ParserValue number) {
    EmitConstant(parser_, number);
    refuseDollar(withDollar, "Error$");
    parser_.code.emit(Op::ERROR);
}

void StatementActions::assertion(ParserValue condition) {
    EmitConstant(parser_, condition);
    parser_.code.emit(Op::ASSERT);
}

void StatementActions::emitWithLabel(Op opcode, const Name& label) {
    parser_.code.emit(opcode);
    ResolveJumpToLabel(parser_, parser_.code.emitWord(0), label.text);
}

}  // namespace kx::compiler
