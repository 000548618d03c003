// The builtins that open, close, position and lock files by number. A number that is not open is error 52.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/values/context.h"

namespace kx::runtime {

/// Open. The nibbles of `modeWord` are, from the lowest, the FileMode, the FileAccess and the Lock clause.
/// A record length of 0 means 512. An Open that fails has not changed the file.
void openFile(Context& context, std::string_view name, int16_t modeWord, int16_t number, int16_t recordLength);

/// Close #number, which is silent about a number that is not open; and Reset, or Close alone.
void closeFile(Context& context, int16_t number);
void resetFiles(Context& context);

/// The lowest number that is not open; 0 when they all are.
int16_t freeFile(Context& context);

bool eof(Context& context, int16_t number);
int32_t lof(Context& context, int16_t number);
/// How much lies before the position: records of a Random file, bytes of a Binary one, else blocks of 128 bytes.
int32_t loc(Context& context, int16_t number);

/// The Seek function and statement: the next record of a Random file, else the next byte, counted from 1.
int32_t seekPosition(Context& context, int16_t number);
void seekTo(Context& context, int16_t number, int32_t position);

/// Kind 1 gives the mode (Input 1, Output 2, Append 8, else 0), kind 2 the file descriptor.
int16_t fileAttr(Context& context, int16_t number, int16_t kind);

/// Lock and Unlock, of the records or bytes from `first` to `last`. Neither waits: a refusal is error 70.
void fileLock(Context& context, int16_t flags, int32_t last, int32_t first, int16_t number);

}  // namespace kx::runtime
