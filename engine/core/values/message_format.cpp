// The two message formatters.
#include "engine/core/values/message_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "platform/text/code_page.h"
#include "platform/text/utf8.h"

namespace kx {

namespace {

constexpr size_t kMaxEngineTextLength = 256;
constexpr char kUnshownCharacter = '?';

/// Hands out a format's characters, and the arguments that go with them, in order.
class FormatReader {
public:
    FormatReader(std::string_view format, MessageArguments arguments, platform::ScriptEncoding encoding)
        : format_{format}, arguments_{arguments}, encoding_{encoding} {}

    /// That of the text that the message quotes, which decides where a character ends.
    platform::ScriptEncoding encoding() const { return encoding_; }

    bool atEnd() const { return format_.empty(); }

    /// NUL at the end.
    char next() {
        if (format_.empty()) return '\0';
        const char character = format_.front();
        format_.remove_prefix(1);
        return character;
    }

    bool take(char character) {
        if (!format_.starts_with(character)) return false;
        format_.remove_prefix(1);
        return true;
    }

    /// A width or a precision. Nothing longer than the longest output matters.
    std::optional<size_t> takeCount() {
        std::optional<size_t> count;
        while (!format_.empty() && platform::IsDigit(format_.front())) {
            count = std::min(count.value_or(0) * 10 + (next() - '0'), kMaxEngineTextLength);
        }
        return count;
    }

    MessageArgument takeArgument() {
        if (arguments_.empty()) return "";
        const MessageArgument argument = arguments_.front();
        arguments_ = arguments_.subspan(1);
        return argument;
    }

private:
    std::string_view format_;
    MessageArguments arguments_;
    platform::ScriptEncoding encoding_;
};

/// Collects a message in place, up to its bound, so that no message needs memory: one may have to say that there is
/// none. A message cut at its bound keeps whole characters: the bytes just past the bound tell whether it would fall
/// inside one.
class MessageWriter {
public:
    MessageWriter(std::span<char> room, platform::ScriptEncoding encoding) : room_{room}, encoding_{encoding} {}

    void put(char character) {
        if (length_ < room_.size()) {
            room_[length_++] = character;
        } else if (spilled_ < spill_.size()) {
            spill_[spilled_++] = character;
        }
    }
    void put(size_t count, char character) {
        for (; count > 0; --count) put(character);
    }
    bool isFull() const { return spilled_ == spill_.size(); }

    size_t length() const {
        if (spilled_ == 0) return length_;
        const size_t kept = std::min(length_, spill_.size());
        std::array<char, 2 * kLongestSequence> window{};
        std::copy_n(room_.data() + length_ - kept, kept, window.data());
        std::copy_n(spill_.data(), spilled_, window.data() + kept);
        return length_ - kept + platform::WholeCharactersLength({window.data(), kept + spilled_}, kept, encoding_);
    }

private:
    static constexpr size_t kLongestSequence = 4;

    std::span<char> room_;
    platform::ScriptEncoding encoding_;
    size_t length_ = 0;
    std::array<char, kLongestSequence - 1> spill_{};
    size_t spilled_ = 0;
};

/// The characters of one placeholder's argument, before any padding. Numbers are spelt in `digits`.
std::string_view ArgumentCharacters(const MessageArgument& argument, char letter, std::optional<size_t> precision,
                                    std::span<char> digits, platform::ScriptEncoding encoding) {
    if (!argument.isNumber()) {
        return platform::WholeCharactersPrefix(argument.text(), precision.value_or(kMaxMessageLength), encoding);
    }
    const auto unsignedNumber = static_cast<uint16_t>(argument.number());
    const auto spell = [&](int64_t number, int base) {
        return std::string_view{digits.data(),
                                std::to_chars(digits.data(), digits.data() + digits.size(), number, base).ptr};
    };
    switch (letter) {
        case 'c': digits[0] = static_cast<char>(argument.number()); return {digits.data(), 1};
        case 'u': return spell(argument.number() < 0 ? unsignedNumber : argument.number(), 10);
        case 'x': return spell(unsignedNumber, 16);
        case 'X': {
            const std::string_view spelt = spell(unsignedNumber, 16);
            std::transform(digits.data(), digits.data() + spelt.size(), digits.data(), platform::ToUpper);
            return spelt;
        }
        default: return spell(argument.number(), 10);
    }
}

/// Writes what a placeholder of a message stands for; its "%" has been read. An argument is shown as what it is,
/// whichever letter asks for it.
void WritePlaceholder(FormatReader& reader, MessageWriter& writer) {
    const bool leftAligned = reader.take('-');
    const char padding = reader.take('0') && !leftAligned ? '0' : ' ';
    const size_t width = reader.takeCount().value_or(0);
    const std::optional<size_t> precision = reader.take('.') ? reader.takeCount() : std::nullopt;
    reader.take('l');
    const char letter = reader.next();
    if (letter == '\0') return;
    if (std::string_view{"scdiuxX"}.find(letter) == std::string_view::npos) return writer.put(letter);

    char digits[sizeof(int64_t) * 8 + 1];
    const std::string_view text =
        ArgumentCharacters(reader.takeArgument(), letter, precision, digits, reader.encoding());
    const size_t fill = text.size() < width ? width - text.size() : 0;
    if (!leftAligned) writer.put(fill, padding);
    // A message ends at its first NUL, so one in an argument stands for what cannot be shown, as the code page does.
    for (const char character : text) writer.put(character == '\0' ? kUnshownCharacter : character);
    if (leftAligned) writer.put(fill, padding);
}

std::string Digits(int64_t number, int base) {
    char digits[sizeof number * 8 + 1];
    return {digits, std::to_chars(digits, std::end(digits), number, base).ptr};
}

/// Exactly `width` digits, if there is a width: zeros are put before them, or the first ones dropped.
std::string FixedDigits(uint16_t number, int base, std::optional<size_t> width) {
    std::string digits = platform::UpperCased(Digits(number, base));
    if (!width) return digits;
    digits.insert(0, *width, '0');
    return digits.substr(digits.size() - *width);
}

std::string EngineTextPlaceholder(FormatReader& reader) {
    const std::optional<size_t> width = reader.takeCount();
    const auto takeWord = [&] { return static_cast<uint16_t>(reader.takeArgument().number()); };
    switch (platform::ToLower(reader.next())) {
        case '%': return "%";
        case 's': return std::string{reader.takeArgument().text()};
        case 'c': return std::string(1, static_cast<char>(takeWord()));
        case 'u': return FixedDigits(takeWord(), 10, width);
        case 'x': return FixedDigits(takeWord(), 16, width);
        case 'b': return FixedDigits(takeWord(), 2, width);
        case 'd': {
            const auto number = static_cast<int16_t>(takeWord());
            if (number >= 0) return FixedDigits(number, 10, width);
            return '-' + FixedDigits(-number, 10, width > 0u ? std::optional{*width - 1} : std::nullopt);
        }
        default: return {};
    }
}

}  // namespace

size_t FormatMessageInto(std::span<char> buffer, std::string_view format, MessageArguments arguments,
                         platform::ScriptEncoding encoding) {
    if (buffer.empty()) return 0;
    MessageWriter writer{buffer.first(std::min(buffer.size() - 1, kMaxMessageLength)), encoding};
    for (FormatReader reader{format, arguments, encoding}; !reader.atEnd() && !writer.isFull();) {
        if (reader.take('%')) {
            WritePlaceholder(reader, writer);
        } else {
            writer.put(reader.next());
        }
    }
    // Once: the NUL lies among the bytes that the length is judged by.
    const size_t length = writer.length();
    buffer[length] = '\0';
    return length;
}

std::string FormatMessageText(std::string_view format, MessageArguments arguments, platform::ScriptEncoding encoding) {
    char text[kMaxMessageLength + 1];
    return {text, FormatMessageInto(text, format, arguments, encoding)};
}

std::string FormatEngineText(std::string_view format, MessageArguments arguments, platform::ScriptEncoding encoding) {
    std::string text;
    for (FormatReader reader{format, arguments, encoding}; !reader.atEnd() && text.size() < kMaxEngineTextLength;) {
        if (reader.take('%')) {
            text += EngineTextPlaceholder(reader);
        } else if (!reader.take('\\') || !reader.atEnd()) {
            text += reader.next();
        }
    }
    text.resize(platform::WholeCharactersLength(text, kMaxEngineTextLength, encoding));
    return text;
}

}  // namespace kx
