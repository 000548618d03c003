#include "engine/compiler/front/actions/io_actions.h"

#include "engine/compiler/codegen/calls.h"
#include "engine/compiler/codegen/constants.h"
#include "engine/compiler/codegen/nodes.h"

namespace kx::compiler {

namespace {

namespace emit_flag {
constexpr int kToScreen = 1, kEndsWithComma = 2, kEndsWithSemicolon = 4;
}

namespace lock_flag {
constexpr int kNoFirstRecord = 1, kNoLastRecord = 2, kLock = 4;
}

}  // namespace

void IoActions::beginOutput(ExpressionNode* channel) {
    BeginOutput(parser_, channel);
}

void IoActions::endOutput() {
    EndOutput(parser_);
}

int IoActions::beginEmit(bool toScreen) {
    BeginEmitOutput(parser_);
    return toScreen ? emit_flag::kToScreen : 0;
}

void IoActions::endEmit(int flags, PrintSeparator last) {
    if (last == PrintSeparator::Comma) flags |= emit_flag::kEndsWithComma;
    if (last == PrintSeparator::Semicolon) flags |= emit_flag::kEndsWithSemicolon;
    EndOutput(parser_, static_cast<int16_t>(flags));
}

void IoActions::write(ExpressionNode* item) {
    CompileWriteItem(parser_, item);
}

PrintSeparator IoActions::print(ExpressionNode* item, PrintSeparator separator) {
    CompilePrintItem(parser_, item, separator);
    return separator;
}

PrintSeparator IoActions::moveColumn(BuiltinId tabOrSpc, ExpressionNode* count) {
    CompileBuiltinCall(parser_, tabOrSpc, {count});
    return PrintSeparator::None;
}

PrintSeparator IoActions::endPrintList(PrintSeparator last) {
    return last == PrintSeparator::None ? print(nullptr, PrintSeparator::EndOfLine) : last;
}

void IoActions::beginInput(bool wholeLine, bool withDollar) {
    refuseDollar(withDollar, "Input$");
    inputForm_ = wholeLine ? InputForm::Line : InputForm::Item;
    inputCount_ = 0;
}

void IoActions::inputFromFile(ExpressionNode* channel) {
    CompileBuiltinCall(parser_, BuiltinId::FileInputInit, {channel});
}

void IoActions::inputWithPrompt(const ParserValue& prompt) {
    CompileBuiltinCall(parser_, BuiltinId::UserInputInit, {MakeExpressionNode(parser_, prompt)});
}

void IoActions::inputWithoutPrompt(const ParserValue& firstTarget) {
    inputWithPrompt(MakeStringConstant(parser_, {}));
    input(firstTarget);
}

void IoActions::input(const ParserValue& target) {
    CompileInputStatement(parser_, target, inputForm_);
    ++inputCount_;
}

void IoActions::endInput() {
    if (inputCount_ == 0 || (inputForm_ == InputForm::Line && inputCount_ > 1)) report(Error::InputSyntax);
    CompileBuiltinCall(parser_, BuiltinId::InputTerm, {});
}

int IoActions::inputMode(bool withDollar) {
    refuseDollar(withDollar, "Input$");
    return open_mode::kInput;
}

void IoActions::open(ExpressionNode* file, int mode, ExpressionNode* channel, ExpressionNode* recordLength) {
    ExpressionNode* modeWord = constantNode(MakeIntegerConstant(NormalizeOpenAccess(parser_, mode)));
    if (recordLength == nullptr) recordLength = constantNode(MakeIntegerConstant(0));
    CompileBuiltinCall(parser_, BuiltinId::Open, {file, modeWord, channel, recordLength});
}

void IoActions::close(ExpressionNode* channel) {
    CompileBuiltinCall(parser_, BuiltinId::Close, {channel});
}

void IoActions::closeAll() {
    CompileBuiltinCall(parser_, BuiltinId::Reset, {});
}

ExpressionNode* IoActions::recordNumber(const ParserValue& number) {
    if (number.flags.constant && number.constant.value.longInteger <= 0) reportFirst(Error::BadRecordNumber);
    return MakeExpressionNode(parser_, number);
}

void IoActions::transfer(Transfer direction, ExpressionNode* channel, ExpressionNode* record, const ParserValue& data) {
    CompileGetPut(parser_, direction, channel, record, MakeExpressionNode(parser_, data));
}

void IoActions::seek(ExpressionNode* channel, ExpressionNode* position) {
    CompileBuiltinCall(parser_, BuiltinId::Seek, {channel, position});
}

void IoActions::lock(bool locks, ExpressionNode* channel, ExpressionNode* first, ExpressionNode* last) {
    int16_t mode = locks ? lock_flag::kLock : 0;
    if (first == nullptr) {
        mode |= lock_flag::kNoFirstRecord;
        first = constantNode(MakeLongConstant(0));
    }
    if (last == nullptr) {
        mode |= lock_flag::kNoLastRecord;
        last = constantNode(MakeLongConstant(0));
    }
    CompileBuiltinCall(parser_, BuiltinId::FileLock, {constantNode(MakeIntegerConstant(mode)), last, first, channel});
}

void IoActions::setWidth(ExpressionNode* channel, ExpressionNode* width) {
    CompileBuiltinCall(parser_, BuiltinId::Width, {width, channel});
}

void IoActions::rename(ExpressionNode* oldName, ExpressionNode* newName) {
    CompileBuiltinCall(parser_, BuiltinId::Name, {oldName, newName});
}

}  // namespace kx::compiler
