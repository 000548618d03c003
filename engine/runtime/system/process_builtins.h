// The builtins that reach the process and its surroundings: Shell, Environ, DoEvents and Beep.
// None of them loads a window system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/runtime/arguments.h"

namespace kx::runtime {

/// Starts a program and does not wait for it. The command is split at blanks outside double quotes; no shell sees it.
/// The window style is only checked. The result, from 33 up, counts the programs started.
int16_t shell(Context& context, const Variant& command, const Variant& windowStyle);

/// The whole entry, "name=value"; 0 and 1 both give the first.
std::string environByNumber(Context& context, int16_t number);
/// The value of the variable of exactly that name, or else of one that differs in case.
std::string environByName(Context& context, std::string_view name);
std::string environByVariant(Context& context, const Variant& nameOrNumber);

/// Dispatches waiting messages until there are none, or the instance is to halt. Always 0.
int16_t doEvents(moxThread& thread);

/// Rings the bell of the terminal, if there is one.
void beep();

}  // namespace kx::runtime
