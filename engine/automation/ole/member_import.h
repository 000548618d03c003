// Registers the functions and properties of an imported interface as members of its class.
#pragma once

#include "engine/automation/ole/type_node.h"

namespace kx::automation {

/// Registers the members of that name, or all of them for null. Says whether there was one that could be.
bool RegisterTypeInfoMembers(const OleTypeNode& node, const char* name);

}  // namespace kx::automation
