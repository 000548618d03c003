// The script's console. The engine has none of its own: a line of Print, or the prompt of an Input, goes to a routine
// of the host's, or to a message box or input box when the host installed none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kx {
class moxThread;
}

namespace kx::runtime {

namespace user_io {
inline constexpr uint16_t kStatementFlags = 0x0F;  ///< Passed on to the emit routine.
inline constexpr uint16_t kInput = 0x10;           ///< A reply is wanted.
inline constexpr uint16_t kEmit = 0x20;            ///< For the emit routine.
inline constexpr uint16_t kCannotWait = 0x40;      ///< The caller cannot be run again, so the thread is not suspended.
}  // namespace user_io

/// Hands `text` over, and returns the reply to an input request. If the thread is to be suspended afterwards, the
/// host has not finished with it: the caller makes the same request again when the thread resumes.
std::string EmitUserIo(moxThread& thread, uint16_t request, std::string_view text);

}  // namespace kx::runtime
