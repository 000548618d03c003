// Error messages, an instance's last error, and the exported look-ups.
#include "engine/core/instance/error_texts.h"

#include <kx/context.h>

#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "engine/core/instance/library.h"
#include "engine/core/values/text_routines.h"

namespace kx {

namespace {

// Builds error messages and copies them into callers' buffers. Formatting fills in a message's
// arguments and stores the result with its code as the instance's last error; the look-ups later
// hand out that stored text if the code still matches, and otherwise a standard text without
// arguments. The exported calls and InstanceErrorMessage meet in CopyErrorText, which picks the
// source, except that a look-up without an instance goes straight to the engine's own table.
std::string FormatOf(Instance* instance, Error code) {
    return instance != nullptr ? instance->texts.load(TextIdOf(code)) : std::string{EngineText(TextIdOf(code))};
}

/// What a copy of an error's text gave: its length, and how the bytes read.
struct CopiedText {
    int16_t length = 0;
    // This default is what a result made from a length alone carries, as for the standard texts
    // below.
    platform::ScriptEncoding encoding = platform::kHostEncoding;
};

/// The buffer holds at least a NUL. Only the last error's own message is a script's text; every other is a host's or
/// the engine's, and so already UTF-8.
CopiedText CopyErrorText(Instance& instance, Error code, char* buffer, int16_t size, MessageReading reading) {
    // The stored message is used only for the very code it was stored with. If the last error is
    // 13 and the caller asks for 11, the text comes from the standard sources instead.
    const LastError& last = instance.lastError;
    if (code == last.code && !last.text.empty()) {
        const platform::ScriptEncoding encoding = last.text.encoding();
        if (reading == MessageReading::Shown)
            return {static_cast<int16_t>(CopyTextBounded(
                buffer, size, platform::ToConsoleText(last.text.view(), encoding), platform::kHostEncoding))};
        return {static_cast<int16_t>(CopyTextBounded(buffer, size, last.text.view(), encoding)), encoding};
    }

    buffer[0] = '\0';
    int16_t length = 0;
    if (instance.texts.resourceRoutine() != nullptr) {
        length = CallResourceRoutine(instance, TextIdOf(code), buffer, size);
        // The result is a string of its own, so it can be copied back over the buffer that it was
        // read from.
        const std::string text = TextWithoutArguments({buffer, static_cast<size_t>(length)});
        length = static_cast<int16_t>(CopyTextBounded(buffer, size, text, platform::kHostEncoding));
    } else {
        length = MOXGETPLAINERRORTEXT(ToStatus(code), buffer, size);
    }
    // The host's errorText hook is the last resort, asked only when the other sources gave an
    // empty text.
    if (length != 0 || instance.hooks.errorText == nullptr) return {length};
    return {instance.hooks.errorText(ToStatus(code), buffer, size)};
}

}  // namespace

std::string FormatErrorMessage(Instance* instance, Error code, MessageArguments arguments,
                               platform::ScriptEncoding encoding) {
    std::string format = FormatOf(instance, code);
    // Only an empty format falls back to the internal error's text; the code that callers store or
    // return stays the one they gave.
    if (format.empty()) format = FormatOf(instance, Error::Internal);
    return FormatMessageText(format, arguments, encoding);
}

Error FormatInstanceError(Instance& instance, Error code, std::initializer_list<MessageArgument> arguments,
                          platform::ScriptEncoding encoding) {
    // The message is formatted in full before the last error is replaced. Returning the code lets
    // a caller record and return an error in one statement.
    SetInstanceLastError(instance, code,
                         ErrorMessage{FormatErrorMessage(&instance, code, arguments, encoding), encoding});
    return code;
}

void SetInstanceLastError(Instance& instance, Error code, const ErrorMessage& text) {
    // Code and text are replaced together, so an older message is never paired with a newer code.
    instance.lastError = {code, text};
}

std::string TextWithoutArguments(std::string_view format) {
    // No argument is quoted.
    return FormatMessageText(format, {}, platform::kHostEncoding);
}

}  // namespace kx

using namespace kx;

int16_t kx::host::entries::MOXGETPLAINERRORTEXT(int16_t number, char* buffer, int16_t size) {
    if (buffer == nullptr || size <= 0) return 0;
    // Without the memory to format it, there is no text.
    buffer[0] = '\0';
    return ExportValue(int16_t{0}, [&] {
        return static_cast<int16_t>(CopyTextBounded(
            buffer, size, TextWithoutArguments(EngineText(TextIdOf(ToError(number)))), platform::kHostEncoding));
    });
}

int16_t kx::CopyInstanceErrorText(HMOX handle, int16_t* number, char* buffer, int16_t size,
                                  MessageReading reading) noexcept {
    Instance* instance = Instance::fromHandle(handle);
    if (number == nullptr) return 0;
    // This comes before the buffer is tested, so a caller without a buffer still learns the number
    // of the last error. With 0 passed in and 13 stored, the number becomes 13; if it is still 0
    // after this, there is no error to describe.
    if (*number == 0 && instance != nullptr) *number = ToStatus(instance->lastError.code);
    if (*number == 0 || buffer == nullptr || size <= 0) return 0;
    if (instance == nullptr) return MOXGETPLAINERRORTEXT(*number, buffer, size);
    return ExportValue(int16_t{0},
                       [&] { return CopyErrorText(*instance, ToError(*number), buffer, size, reading).length; });
}

ErrorMessage kx::InstanceErrorMessage(Instance& instance, Error code) noexcept {
    // The extra byte leaves room for the closing NUL after a message of the greatest length.
    char text[kMaxMessageLength + 1] = "";
    return ExportValue(ErrorMessage{}, [&] {
        const CopiedText copied = CopyErrorText(instance, code, text, sizeof text, MessageReading::AsWritten);
        return ErrorMessage{{text, static_cast<size_t>(copied.length)}, copied.encoding};
    });
}

int16_t kx::host::entries::MOXGETINSTANCEERROR(HMOX handle, int16_t* number, char* buffer, int16_t size) {
    return CopyInstanceErrorText(handle, number, buffer, size, MessageReading::AsWritten);
}

int16_t kx::host::entries::MOXGETERRORTEXT(int16_t* number, char* buffer, int16_t size) {
    return ::MOXGETINSTANCEERROR(CurrentInstance(), number, buffer, size);
}
