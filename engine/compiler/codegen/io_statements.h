// The statements whose items are compiled one by one according to their types: Print, Write, Input, Get, Put, Erase.
#pragma once

#include <cstdint>

#include "engine/compiler/codegen/parser_value.h"

namespace kx::compiler {

/// What follows an item of a Print statement.
enum class PrintSeparator : int16_t { None = 0, Comma = 1, Semicolon = 2, EndOfLine = 3 };

/// Starts a Print or Write statement; without a channel the output goes to the host.
void BeginOutput(moxParser& parser, ExpressionNode* channel);
/// Starts an Emit or CrtEmit statement.
void BeginEmitOutput(moxParser& parser);
/// Prints `item`, which may be null, and then the separator.
void CompilePrintItem(moxParser& parser, ExpressionNode* item, PrintSeparator separator);
void CompileWriteItem(moxParser& parser, ExpressionNode* item);
/// Ends a Print, Write or Emit statement. Only Emit and CrtEmit have end flags.
void EndOutput(moxParser& parser, int16_t endFlags = 0);

enum class InputForm { Item, Line };
/// Reads one item of an Input statement into an unresolved reference.
void CompileInputStatement(moxParser& parser, ParserValue target, InputForm form);

enum class Transfer { Get, Put };
/// `channel` is an Integer, and `recordNumber` a Long or null. `data` is an unresolved reference for Get, and any
/// expression for Put.
void CompileGetPut(moxParser& parser, Transfer transfer, ExpressionNode* channel, ExpressionNode* recordNumber,
                   ExpressionNode* data);

/// Erases the array that a resolved reference names.
void CompileErase(moxParser& parser, ParserValue array);

/// The parts of the mode word of Open.
namespace open_mode {
inline constexpr int kInput = 1, kOutput = 2, kAppend = 3, kBinary = 4, kRandom = 5, kFileModeMask = 0x0F;
inline constexpr int kRead = 0x10, kWrite = 0x20, kAccessMask = 0xF0;
inline constexpr int kShared = 0x100, kLockRead = 0x200, kLockWrite = 0x300, kLockReadWrite = 0x400;
}  // namespace open_mode

/// Refuses an access that contradicts the file mode, and supplies the one that a sequential mode implies.
int16_t NormalizeOpenAccess(moxParser& parser, int mode);

}  // namespace kx::compiler
