// Finds our programs, back ends and documents relative to the code that asks, so that a build tree and an installed
// tree both work wherever they are moved.
#pragma once

#include <string>
#include <string_view>

namespace kx::platform {

/// The native path of a file in our tree, such as "share/doc/kx/dialog-editor.html".
std::string InstalledPath(std::string_view relative);

/// The native path of one of our programs, such as "KXED220E".
std::string ProgramPath(std::string_view name);

/// Loads kx/<name>.so from the library's folder for good and returns its export `symbol`; null when either is missing.
/// Throws std::bad_alloc when the loader ran out of memory, so that a later call may try again.
void* LoadBackEnd(std::string_view name, const char* symbol);

}  // namespace kx::platform
