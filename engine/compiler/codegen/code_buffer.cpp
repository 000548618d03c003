// The code buffer, and the instructions that everything else builds on.
#include "engine/compiler/codegen/code_buffer.h"

#include <kx/compile.h>

#include <algorithm>
#include <utility>

#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/codegen/peephole.h"
#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "engine/core/instance/library.h"

namespace kx::compiler {

// Fills the fixed code buffer, closes each statement before the next begins, and chooses short
// forms for constants. Code that does not fit sets a flag, which EmitStatementLine reports at the
// next statement before it empties the buffer. GENFPX merely stores a callback's fault in the
// active compile, and CheckFloatingPointFault later ends the compile with it.
void CodeBuffer::emitBytes(std::span<const uint8_t> bytes) {
    if (bytes.size() > static_cast<size_t>(kCapacity - size_)) {
        overflowed_ = true;
        return;
    }
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + size_);
    size_ += static_cast<CodePosition>(bytes.size());
}

void CodeBuffer::restart() {
    size_ = 0;
    statementStart_ = kNoPosition;
    overflowed_ = false;
    attributes_ = 0;
}

bool CodeBuffer::takeStatementAttributes() {
    const bool inPattern = (attributes_ & kInPattern) != 0;
    // The class flag stays set, because mayNameClass answers for the whole procedure and not for
    // one statement.
    attributes_ &= ~kInPattern;
    return inPattern;
}

CodePosition EmitStatementLine(moxParser& parser, int line) {
    CodeBuffer& code = parser.code;
    CheckFloatingPointFault(parser);
    // The pass runs before the size is tested, so the limit applies to the code that it leaves.
    RunPeephole(parser);
    if (code.overflowed() || code.position() > CodeBuffer::kProcedureLimit) {
        parser.diagnostics.report(Error::ProcedureTooLarge);
        code.restart();
    }
    BeginStatementStorage(parser);
    code.markStatementStart();
    return code.emit(Op::STATEMENT_W, line);
}

void CheckFloatingPointFault(moxParser& parser) {
    if (Failed(parser.floatingPointFault)) parser.diagnostics.fatal(parser.floatingPointFault);
}

CodePosition EmitPushInteger(moxParser& parser, int value) {
    if (value < 0 || value > kLargestSmallInteger) return parser.code.emit(Op::PUSHI2, value);
    return parser.code.emit(SmallIntegerOp(value));
}

void EmitAddLongConstant(moxParser& parser, int value) {
    if (std::in_range<int16_t>(value)) {
        parser.code.emit(Op::ADDL_CONST_W, value);
        return;
    }
    // The low word goes first: 40000 does not fit in a signed word and is pushed as 0x9C40 and 0.
    parser.code.emit(Op::PUSHI4, value, value >> 16);
    parser.code.emit(Op::ADD_L);
}

}  // namespace kx::compiler

void kx::host::entries::GENFPX(MOXSTATUS error) {
    const kx::Instance* instance = kx::CurrentInstance();
    if (instance == nullptr || instance->compile == nullptr) return;
    static_cast<kx::compiler::moxParser*>(instance->compile)->floatingPointFault = kx::ToError(error);
}
