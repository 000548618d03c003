// From an error number to its message, and an instance's last error: that of the last failed call without a thread.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include <kx/base.h>

#include "engine/core/values/error_sink.h"
#include "engine/core/values/errors.h"
#include "engine/core/values/message_format.h"

namespace kx {

class Instance;

/// The message of an error as `instance` words it (the engine's own words for null), with its placeholders filled in
/// and cut at whole characters of `encoding`, that of the text that the arguments quote. A number without a text gets
/// that of an internal error.
std::string FormatErrorMessage(Instance* instance, Error code, MessageArguments arguments,
                               platform::ScriptEncoding encoding);

/// Makes this the instance's last error, with its formatted message. Returns `code`.
Error FormatInstanceError(Instance& instance, Error code, std::initializer_list<MessageArgument> arguments,
                          platform::ScriptEncoding encoding);

/// A message shown without its arguments: its placeholders are left empty, so that no format directive shows.
std::string TextWithoutArguments(std::string_view format);

/// How an error's text is handed out. The engine's calls give a script's message as the script wrote it, in its
/// module's encoding, as every text of theirs; the library's give UTF-8, read as a console line is, as its error
/// records are. Every copy names one: there is none to forget.
enum class MessageReading { AsWritten, Shown };

/// Copies the text of `*number` (0 asks for the instance's last error, and is replaced by its number) into `buffer`,
/// cut at a whole character, and returns its length: 0 when there is none, or no memory for it.
int16_t CopyInstanceErrorText(HMOX instance, int16_t* number, char* buffer, int16_t size,
                              MessageReading reading) noexcept;

/// The text of `code` as the engine's calls give it, at most kMaxMessageLength bytes, with how it reads; empty without
/// the memory for it.
ErrorMessage InstanceErrorMessage(Instance& instance, Error code) noexcept;

/// Makes this the instance's last error. Without a text, its standard one will be shown.
void SetInstanceLastError(Instance& instance, Error code, const ErrorMessage& text = {});

}  // namespace kx
