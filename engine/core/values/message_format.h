// Fills in the placeholders of the engine's messages. A host can replace any text, so formats are not trusted:
// arguments carry their types, a placeholder without an argument stays empty, and the result is bounded.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/text/utf8.h"

namespace kx {

/// The longest message that a context, a sink or an instance keeps.
inline constexpr size_t kMaxMessageLength = 127;

/// A text or a number for one placeholder. It only looks at the text.
class MessageArgument {
public:
    MessageArgument(std::string_view text) : text_{text} {}
    MessageArgument(const std::string& text) : text_{text} {}
    MessageArgument(const char* text) : text_{text != nullptr ? text : ""} {}
    MessageArgument(std::integral auto number) : number_{static_cast<int64_t>(number)}, isNumber_{true} {}

    bool isNumber() const { return isNumber_; }
    int64_t number() const { return number_; }
    std::string_view text() const { return text_; }

private:
    std::string_view text_;
    int64_t number_ = 0;
    bool isNumber_ = false;
};

using MessageArguments = std::span<const MessageArgument>;

/// Replaces "%s", "%.40s", "%d" and their like by the arguments in order, and "%%" by "%". At most
/// kMaxMessageLength characters; a NUL of an argument shows as "?". A message is cut at whole characters of
/// `encoding`, that of the text it quotes: a script's text in its module's, and a host's in UTF-8.
std::string FormatMessageText(std::string_view format, MessageArguments arguments, platform::ScriptEncoding encoding);

/// The same into a buffer, with a NUL, cut to its size; gives the length. It needs no memory.
size_t FormatMessageInto(std::span<char> buffer, std::string_view format, MessageArguments arguments,
                         platform::ScriptEncoding encoding);

/// The formatter of the engine's own fixed messages; at most 256 characters. A backslash quotes the next character.
/// Conversions are d, u, x and b of a 16-bit number, with an exact width if one is given, c and s.
std::string FormatEngineText(std::string_view format, MessageArguments arguments, platform::ScriptEncoding encoding);

}  // namespace kx
