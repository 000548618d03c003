// From the name that a script gives a file to its native path, and from the system's refusals to the script's errors.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/values/context.h"

namespace kx::runtime {

/// Error 68 when the name starts with a drive that does not exist.
Error ProbeDrive(std::string_view name);

/// Raises 64 for a name or pattern with an invalid part, and then the error of ProbeDrive.
void CheckNameAndDrive(Context& context, std::string_view name);

/// Raises 64 for a name that holds a NUL or is too long, 53 for one that holds platform::kUnknownCharacter in a module
/// in Windows-1252, and `withoutDrive` for one on a drive that does not exist.
std::string NativePathOf(Context& context, std::string_view name, Error withoutDrive);

/// Whether the folder that a native path lies in is there.
bool HasFolder(const std::string& path);

/// Raises `error`, with the name in its message when it is 53.
[[noreturn]] void RaiseForName(Context& context, Error error, std::string_view name);

/// The error of a transfer that has just failed: 70 when someone else has locked the bytes, else 71 or 61.
Error ReadError();
Error WriteError();

}  // namespace kx::runtime
