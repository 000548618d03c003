/*
 * Turns If and Select Case into tests and jumps whose targets are filled in later. The jump to the
 * next arm stays pending until that arm or the end is reached, while the jumps out of finished
 * arms share one end label. Open If blocks are kept in a vector, Selects are linked to the one
 * around them, and one-line Ifs are counted. The functions must be called in source order, since
 * the later ones read the state that the begin functions set up.
 */
#include "engine/compiler/front/actions/branch_actions.h"

#include <utility>

#include "engine/compiler/codegen/constants.h"
#include "engine/compiler/codegen/nodes.h"
#include "engine/compiler/codegen/operators.h"
#include "engine/compiler/codegen/references.h"
#include "engine/compiler/codegen/variable_access.h"

namespace kx::compiler {

// State of one open Select Case. A null `temporary` tells selector() to use `object` instead.
struct SelectBlock {
    SelectBlock* enclosing;
    GeneratedLabel endLabel;
    CodePosition pendingJump = kNoPosition;  ///< Leads to the tests of the next Case, or to the end.
    moxVarSymbol* temporary = nullptr;       ///< Holds the selector, unless that is the next.
    ParserValue object;                      ///< A reference that is compiled again for each test.
};

// The jump has no target yet. The For label current at this point travels with it, so that
// endBranch can give it to CheckForBlock when the arm is over.
Branch BranchActions::branchIfFalse(ParserValue& condition) {
    return {EmitJump(parser_, kNoPosition, Op::JUMPIF_FALSE_W, &condition), CurrentForLabel(parser_)};
}

void BranchActions::endBranch(const Branch& branch) {
    CheckForBlock(parser_, branch.openFor);
}

/// The line of an ElseIf or a Case is two statements: the way out of the arm above, and the test.
void BranchActions::beginAlternative(GeneratedLabel endLabel, CodePosition pendingJump) {
    // The order matters: the pending jump must land behind the jump to the end label, on the
    // statement that holds the new test. Landing on the jump itself would leave the block without
    // trying this arm.
    startStatement();
    EmitJumpToGeneratedLabel(parser_, endLabel);
    PatchJump(parser_, pendingJump, startStatement());
}

Branch BranchActions::beginInlineThen(ParserValue condition) {
    ++inlineIfDepth_;
    return branchIfFalse(condition);
}

Branch BranchActions::beginInlineElse() {
    startStatement();
    return {EmitJump(parser_, kNoPosition), CurrentForLabel(parser_)};
}

CodePosition BranchActions::endInlineElse(const Branch& branch) {
    endBranch(branch);
    PatchJump(parser_, branch.jump, settledPosition());
    // Skips the 16-bit operand of the JUMP that closes the Then arm, which gives the start of the
    // Else arm. With the operand at 40, the Else arm starts at 42, and endInlineIf sends the
    // failed condition there.
    return branch.jump + static_cast<CodePosition>(sizeof(int16_t));
}

void BranchActions::endInlineIf(const Branch& thenBranch, CodePosition elseStart) {
    PatchJump(parser_, thenBranch.jump, elseStart);
    // The depth may be zero already, because endLine lowers it when it reports an open If.
    if (inlineIfDepth_ > 0) --inlineIfDepth_;
}

void BranchActions::endLine() {
    if (inlineIfDepth_ == 0) return;
    report(Error::ErrorAtToken, "Single mode");
    --inlineIfDepth_;
}

Branch BranchActions::beginIfBlock(ParserValue condition) {
    const Branch branch = branchIfFalse(condition);
    // The jump is kept here for patching, while the returned Branch serves the For check when the
    // arm ends.
    ifBlocks_.push_back({branch.jump, NewGeneratedLabel(parser_)});
    return branch;
}

void BranchActions::beginElseIf() {
    beginAlternative(ifBlocks_.back().endLabel, ifBlocks_.back().pendingJump);
}

Branch BranchActions::beginElseIfBody(ParserValue condition) {
    const Branch branch = branchIfFalse(condition);
    // The previous jump was patched by beginElseIf, so it can be overwritten.
    ifBlocks_.back().pendingJump = branch.jump;
    return branch;
}

Branch BranchActions::beginElse() {
    const Branch branch = beginInlineElse();
    // The failed test above lands behind the JUMP just emitted, at the Else arm. That JUMP becomes
    // the pending one, and endIfBlock leads it to the end.
    PatchJump(parser_, std::exchange(ifBlocks_.back().pendingJump, branch.jump), settledPosition());
    return branch;
}

void BranchActions::endIfBlock() {
    const CodePosition end = startStatement();
    PatchJump(parser_, ifBlocks_.back().pendingJump, end);
    DefineGeneratedLabel(parser_, ifBlocks_.back().endLabel, end);
    ifBlocks_.pop_back();
}

SelectBlock* BranchActions::beginSelect(ParserValue selector) {
    refuseArray(selector);
    select_ = parser_.nodes.make<SelectBlock>({select_, NewGeneratedLabel(parser_)});
    // An object reference is kept unloaded and compiled anew for each test. Other selectors are
    // evaluated once, into a temporary.
    if (selector.flags.reference && selector.type.isObject()) {
        select_->object = selector;
        ReserveStatementStorage(parser_);
    } else {
        MarkOperandUsed(parser_, selector);
        select_->temporary = &DeclareSelectorTemporary(parser_, selector);
    }
    // The first Case also begins with a JUMP to the end label. This jump leads past it to the
    // first test.
    select_->pendingJump = EmitJump(parser_, kNoPosition);
    return select_;
}

void BranchActions::beginCase() {
    // The jump is cleared because an arm without a test, such as Case Else, sets no new one.
    // Otherwise endSelect would patch the old jump a second time.
    beginAlternative(select_->endLabel, std::exchange(select_->pendingJump, kNoPosition));
}

CaseBody BranchActions::beginCaseBody() {
    return {select_, CurrentForLabel(parser_)};
}

void BranchActions::endCaseBody(const CaseBody& body) {
    CheckForBlock(parser_, body.openFor);
    // Makes the block of this body current again, whatever Select was opened inside it.
    select_ = body.select;
}

void BranchActions::endSelect(const SelectBlock* select) {
    const CodePosition end = settledPosition();
    DefineGeneratedLabel(parser_, select->endLabel, end);
    PatchJump(parser_, select->pendingJump, end);
    select_ = select->enclosing;
}

ParserValue BranchActions::selector() {
    ParserValue value = select_->object;
    if (select_->temporary != nullptr) {
        value = ValueFromSymbol(parser_, *select_->temporary);
    } else {
        // Each test gets its own copy of the member chain, so compiling one cannot disturb the
        // chain kept for the next.
        value.chain = CopyMemberChain(parser_, value.chain);
    }
    // Class 0 is below both lock minimums, so EmitLockValue emits no lock for the selector.
    value.lockClass = 0;
    return value;
}

ParserValue BranchActions::compareCase(Operator comparison, const ParserValue& selector, const ParserValue& value) {
    return CompileCaseComparison(parser_, RowOf(comparison), selector, value);
}

// For `Case 3 To 7` the lower test has been compiled already; the test against 7 is added here and
// And joins the two.
ParserValue BranchActions::endCaseRange(const ParserValue& lowerTest, const ParserValue& selector,
                                        const ParserValue& upper) {
    const ParserValue upperTest = compareCase(Operator::LessOrEqual, selector, upper);
    return CompileBinaryExpression(parser_, RowOf(Operator::And), lowerTest, upperTest);
}

// The constant 0 stands in for the bad item, so that the rest of the Case can still be compiled.
ParserValue BranchActions::rejectCaseItem() {
    report(Error::BadSelectExpression);
    return MakeIntegerConstant(0);
}

CodePosition BranchActions::testCaseItem(ParserValue test) {
    return EmitJump(parser_, kNoPosition, Op::JUMPIF_TRUE_W, &test);
}

// The sense is reversed for the last item: a true test falls through into the body, and a false
// one jumps to the next arm. In `Case 1, 2` the test for 1 jumps if true, the test for 2 if false.
CodePosition BranchActions::testLastCaseItem(ParserValue test) {
    select_->pendingJump = branchIfFalse(test).jump;
    return settledPosition();
}

// Returns `body` unchanged, so the same start can be handed on to the jump of another item.
CodePosition BranchActions::leadToCaseBody(CodePosition jump, CodePosition body) {
    PatchJump(parser_, jump, body);
    return body;
}

}  // namespace kx::compiler
