// Text that reaches a script from outside it: the command line, the environment, the console, file names, windows,
// the clipboard, the bus and DDE. It enters spelt as the literals of the code that takes it, so that it equals them.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/values/context.h"
#include "platform/text/utf8.h"

namespace kx {

/// The encoding of the code that runs on `thread`: that of its innermost frame's module, which is the module whose
/// code asks for the text. Without script code (no thread, or a host's own input box), text keeps its bytes.
platform::ScriptEncoding RunningEncoding(const moxThread* thread);

/// `text`, as it comes from outside, in the running encoding.
std::string IncomingText(const moxThread* thread, std::string_view text);

inline std::string IncomingText(const Context& context, std::string_view text) {
    return IncomingText(context.thread(), text);
}

}  // namespace kx
