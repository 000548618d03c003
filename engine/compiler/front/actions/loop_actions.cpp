#include "engine/compiler/front/actions/loop_actions.h"

#include "engine/compiler/codegen/conversions.h"

namespace kx::compiler {

Loop LoopActions::beginLoop() const {
    return {parser_.code.statementStart(), kNoPosition, doExit_, CurrentForLabel(parser_)};
}

Loop LoopActions::beginDo() {
    const Loop loop = beginLoop();
    doExit_ = NewGeneratedLabel(parser_);
    return loop;
}

Loop LoopActions::beginTestedDo(bool goesOnIf, ParserValue condition) {
    const Loop loop = beginDo();
    EmitJumpToGeneratedLabel(parser_, doExit_, goesOnIf ? Op::JUMPIF_FALSE_W : Op::JUMPIF_TRUE_W, &condition);
    return loop;
}

Loop LoopActions::beginWhile(ParserValue condition) {
    Loop loop = beginLoop();
    loop.exitJump = EmitJump(parser_, kNoPosition, Op::JUMPIF_FALSE_W, &condition);
    return loop;
}

void LoopActions::endBody(const Loop& loop) {
    CheckForBlock(parser_, loop.openFor);
    startStatement();
}

CodePosition LoopActions::repeatAlways() {
    return EmitJump(parser_, kNoPosition);
}

CodePosition LoopActions::repeatIf(bool goesOnIf, ParserValue condition) {
    return EmitJump(parser_, kNoPosition, goesOnIf ? Op::JUMPIF_TRUE_W : Op::JUMPIF_FALSE_W, &condition);
}

void LoopActions::endDo(const Loop& loop, CodePosition jumpBack) {
    PatchJump(parser_, jumpBack, loop.top);
    DefineGeneratedLabel(parser_, doExit_, settledPosition());
    doExit_ = loop.enclosingExit;
}

void LoopActions::endWhile(const Loop& loop) {
    EmitJump(parser_, loop.top);
    PatchJump(parser_, loop.exitJump, settledPosition());
}

void LoopActions::exitDo() {
    if (doExit_ == kNoLabel) return report(Error::ExitDoWithoutDo);
    EmitJumpToGeneratedLabel(parser_, doExit_);
}

bool LoopActions::beginFor(const Name& counter) {
    return CheckForVariable(parser_, counter.text, counter.suffixType);
}

void LoopActions::pushForValue(ParserValue value) {
    EmitValueAs(parser_, value, CurrentForType(parser_));
}

void LoopActions::enterFor(const ParserValue& step) {
    pushForValue(step);
    EmitForEnter(parser_);
}

void LoopActions::next(std::string_view counter) {
    CompileNext(parser_, counter);
}

void LoopActions::exitFor() {
    if (parser_.loops.empty()) return report(Error::ExitForWithoutFor);
    // A For statement that broke off with a syntax error has opened a loop without a label.
    if (const GeneratedLabel exit = CurrentForLabel(parser_); exit != kNoLabel) EmitJumpToGeneratedLabel(parser_, exit);
}

}  // namespace kx::compiler
