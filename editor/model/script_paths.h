// The editor keeps every path in one canonical form, native and absolute, so that equal texts mean the same file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kx::editor {

/// Of a written path, whose file need not exist. Empty for an empty or impossible one.
std::string CanonicalPath(std::string_view written);

bool HasScriptExtension(std::string_view path);

/// The name that the engine gives the module of a script.
std::string ModuleNameOf(std::string_view path);

/// In nanoseconds; nothing when there is no such file.
std::optional<int64_t> ModificationTimeOf(const std::string& path);

}  // namespace kx::editor
