// The actions for Print, Write, Input and the statements on file channels, which all become calls of builtins.
// A channel is an Integer, and a null node is something that was not written.
#pragma once

#include "engine/compiler/front/actions/action_group.h"

namespace kx::compiler {

class IoActions : public ActionGroup {
public:
    using ActionGroup::ActionGroup;

    void beginOutput(ExpressionNode* channel);
    void endOutput();
    /// Gives the flags for endEmit.
    int beginEmit(bool toScreen);
    void endEmit(int flags, PrintSeparator last);
    void write(ExpressionNode* item);

    // These three give the separator that the statement ends with so far.
    PrintSeparator print(ExpressionNode* item, PrintSeparator separator);
    PrintSeparator moveColumn(BuiltinId tabOrSpc, ExpressionNode* count);
    PrintSeparator endPrintList(PrintSeparator last);

    void beginInput(bool wholeLine, bool withDollar);
    void inputFromFile(ExpressionNode* channel);
    void inputWithPrompt(const ParserValue& prompt);
    void inputWithoutPrompt(const ParserValue& firstTarget);
    void input(const ParserValue& target);
    void endInput();

    int inputMode(bool withDollar);
    void open(ExpressionNode* file, int mode, ExpressionNode* channel, ExpressionNode* recordLength);
    void close(ExpressionNode* channel);
    void closeAll();
    ExpressionNode* recordNumber(const ParserValue& number);
    void transfer(Transfer direction, ExpressionNode* channel, ExpressionNode* record, const ParserValue& data);
    void seek(ExpressionNode* channel, ExpressionNode* position);
    /// Lock, or Unlock.
    void lock(bool locks, ExpressionNode* channel, ExpressionNode* first, ExpressionNode* last);
    void setWidth(ExpressionNode* channel, ExpressionNode* width);
    void rename(ExpressionNode* oldName, ExpressionNode* newName);

private:
    InputForm inputForm_ = InputForm::Item;
    int inputCount_ = 0;
};

}  // namespace kx::compiler
