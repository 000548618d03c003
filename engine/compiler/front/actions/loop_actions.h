// The actions for Do, While and For.
// A Do or While loop goes back to the start of its first statement, so that a condition there is tested again.
#pragma once

#include "engine/compiler/front/actions/action_group.h"

namespace kx::compiler {

class LoopActions : public ActionGroup {
public:
    using ActionGroup::ActionGroup;

    // A loop with a condition goes on as long as the truth of that is `goesOnIf`.
    Loop beginDo();
    Loop beginTestedDo(bool goesOnIf, ParserValue condition);
    Loop beginWhile(ParserValue condition);
    /// At Loop or Wend.
    void endBody(const Loop& loop);
    /// These two give the jump that endDo leads back to the top.
    CodePosition repeatAlways();
    CodePosition repeatIf(bool goesOnIf, ParserValue condition);
    void endDo(const Loop& loop, CodePosition jumpBack);
    void endWhile(const Loop& loop);
    void exitDo();

    /// False, after a report, if `counter` cannot count.
    bool beginFor(const Name& counter);
    void pushForValue(ParserValue value);
    void enterFor(const ParserValue& step);
    /// `counter` is empty for a bare Next.
    void next(std::string_view counter);
    void exitFor();

private:
    Loop beginLoop() const;

    GeneratedLabel doExit_ = kNoLabel;  ///< Behind the innermost Do loop; While loops do not count.
};

}  // namespace kx::compiler
