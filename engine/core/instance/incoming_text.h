// Text that reaches a script from outside it, and text that leaves it: the command line, the environment, the
// console, file names, windows, the clipboard, the bus and DDE. The encoding of the module whose code takes or sends
// the text decides both ways, never the bytes of one text: in Windows-1252 what comes in is converted to the code page
// and what goes out from it, and in UTF-8 what comes in keeps its bytes.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/values/context.h"
#include "platform/text/utf8.h"

namespace kx {

/// The encoding of the code that runs on `thread`: that of its innermost frame's module, which is the module whose
/// code asks for the text. Without script code (no thread, or a host's own input box), text keeps its bytes.
platform::ScriptEncoding RunningEncoding(const moxThread* thread);

/// The same for the code that runs on the current thread, for the routines that are handed no thread.
platform::ScriptEncoding RunningEncoding();

/// The encoding of the code that runs or is being compiled in `context`.
inline platform::ScriptEncoding RunningEncoding(const Context& context) {
    return context.textEncoding();
}

/// `text`, as it comes from outside, in the running encoding.
std::string IncomingText(const moxThread* thread, std::string_view text);

inline std::string IncomingText(const Context& context, std::string_view text) {
    return IncomingText(context.thread(), text);
}

/// `text` of the running code, as UTF-8 for the outside.
inline std::string OutgoingText(const moxThread* thread, std::string_view text) {
    return platform::ToUtf8(text, RunningEncoding(thread));
}

inline std::string OutgoingText(const Context& context, std::string_view text) {
    return OutgoingText(context.thread(), text);
}

}  // namespace kx
