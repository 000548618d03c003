// The builtins that work on files and folders by name. Error 53 carries the name in its message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/runtime/arguments.h"

namespace kx::runtime {

/// Dir(pattern, attributes) and Dir: the first and the next name, and then "". One more call is error 5.
/// A pattern that ends with its folder means all of it. A thread's dialog function shares its search.
std::string dirFirst(moxThread& thread, std::string_view pattern, int16_t attributes);
std::string dirNext(moxThread& thread);

void chDir(Context& context, std::string_view name);
void chDrive(Context& context, std::string_view drive);
/// The current directory of a drive, or of the current one, in the form `C:\home\ann`.
std::string curDir(Context& context, std::string_view drive);

void mkDir(Context& context, std::string_view name);
void rmDir(Context& context, std::string_view name);

/// Kill: deletes the ordinary files that match, and stops at the first that is open (55) or read-only (75).
void killFiles(Context& context, std::string_view pattern);
/// Name old As new. It never replaces a file: error 58.
void renameFile(Context& context, std::string_view oldName, std::string_view newName);
void fileCopy(Context& context, std::string_view source, std::string_view destination);

int32_t getAttr(Context& context, std::string_view name);
void setAttr(Context& context, std::string_view name, int32_t attributes);

/// These two see ordinary files only.
PlainVariant fileDateTime(Context& context, std::string_view name);
int32_t fileLen(Context& context, std::string_view name);

}  // namespace kx::runtime
