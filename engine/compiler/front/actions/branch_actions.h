// The actions for If and Select Case.
//
//     If a Then ... ElseIf b Then ... Else ... End If
//         a  JUMPIF_FALSE 1  ...  JUMP end  1: b  JUMPIF_FALSE 2  ...  JUMP end  2: ...  end:
//     Select Case x / Case a, b ... / Case Else ... / End Select
//         keep x  JUMP 1  JUMP end  1: x = a  JUMPIF_TRUE body  x = b  JUMPIF_FALSE 2  body: ...  JUMP end  2: ... end:
#pragma once

#include <vector>

#include "engine/compiler/front/actions/action_group.h"

namespace kx::compiler {

class BranchActions : public ActionGroup {
public:
    using ActionGroup::ActionGroup;

    void endBranch(const Branch& branch);

    // A one-line If. The last argument of endInlineIf is the result of one of the two functions before it.
    Branch beginInlineThen(ParserValue condition);
    Branch beginInlineElse();
    CodePosition endInlineElse(const Branch& branch);
    CodePosition noInlineElse() { return settledPosition(); }
    void endInlineIf(const Branch& thenBranch, CodePosition elseStart);
    /// Reports a one-line If that is still open at the end of its line.
    void endLine();

    Branch beginIfBlock(ParserValue condition);
    void beginElseIf();
    Branch beginElseIfBody(ParserValue condition);
    Branch beginElse();
    void endIfBlock();

    SelectBlock* beginSelect(ParserValue selector);
    void beginCase();
    CaseBody beginCaseBody();
    void endCaseBody(const CaseBody& body);
    void endSelect(const SelectBlock* select);

    /// The selector, for one more test.
    ParserValue selector();
    ParserValue compareCase(Operator comparison, const ParserValue& selector, const ParserValue& value);
    ParserValue endCaseRange(const ParserValue& lowerTest, const ParserValue& selector, const ParserValue& upper);
    ParserValue rejectCaseItem();
    /// Gives the jump to the body, for leadToCaseBody.
    CodePosition testCaseItem(ParserValue test);
    /// This and the next give the start of the body.
    CodePosition testLastCaseItem(ParserValue test);
    CodePosition leadToCaseBody(CodePosition jump, CodePosition body);

private:
    struct IfBlock {
        CodePosition pendingJump;  ///< Leads to the next arm, or to the end.
        GeneratedLabel endLabel;
    };

    Branch branchIfFalse(ParserValue& condition);
    void beginAlternative(GeneratedLabel endLabel, CodePosition pendingJump);

    std::vector<IfBlock> ifBlocks_;
    SelectBlock* select_ = nullptr;
    int inlineIfDepth_ = 0;
};

}  // namespace kx::compiler
