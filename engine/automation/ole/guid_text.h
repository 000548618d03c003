// Identifiers as class files and the bus spell them.
#pragma once

#include <kx/automation.h>

#include <optional>
#include <string>
#include <string_view>

namespace kx::automation {

/// In braces and upper case.
std::string GuidText(const GUID& guid);

/// Takes either case, and no braces as well, which is how uuidgen writes one.
std::optional<GUID> ParseGuid(std::string_view text);

}  // namespace kx::automation
