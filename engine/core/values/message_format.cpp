// The two message formatters.
#include "engine/core/values/message_format.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "platform/text/code_page.h"

namespace kx {

namespace {

constexpr size_t kMaxEngineTextLength = 256;
constexpr char kUnshownCharacter = '?';

/// Hands out a format's characters, and the arguments that go with them, in order.
class FormatReader {
public:
    FormatReader(std::string_view format, MessageArguments arguments) : format_{format}, arguments_{arguments} {}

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
};

std::string Digits(int64_t number, int base) {
    char digits[sizeof number * 8 + 1];
    return {digits, std::to_chars(digits, std::end(digits), number, base).ptr};
}

/// An argument is shown as what it is, whichever letter asks for it.
std::string TextOfArgument(const MessageArgument& argument, char letter, std::optional<size_t> precision) {
    if (!argument.isNumber()) return std::string{argument.text().substr(0, precision.value_or(kMaxMessageLength))};
    const auto unsignedNumber = static_cast<uint16_t>(argument.number());
    switch (letter) {
        case 'c': return std::string(1, static_cast<char>(argument.number()));
        case 'u': return Digits(argument.number() < 0 ? unsignedNumber : argument.number(), 10);
        case 'x': return Digits(unsignedNumber, 16);
        case 'X': return platform::UpperCased(Digits(unsignedNumber, 16));
        default: return Digits(argument.number(), 10);
    }
}

/// What a placeholder of a message stands for; its "%" has been read.
std::string MessagePlaceholder(FormatReader& reader) {
    const bool leftAligned = reader.take('-');
    const char padding = reader.take('0') && !leftAligned ? '0' : ' ';
    const size_t width = reader.takeCount().value_or(0);
    const std::optional<size_t> precision = reader.take('.') ? reader.takeCount() : std::nullopt;
    reader.take('l');
    const char letter = reader.next();
    if (letter == '\0') return {};
    if (std::string_view{"scdiuxX"}.find(letter) == std::string_view::npos) return std::string(1, letter);

    std::string text = TextOfArgument(reader.takeArgument(), letter, precision);
    // A message ends at its first NUL, so one in an argument stands for what cannot be shown, as the code page does.
    std::replace(text.begin(), text.end(), '\0', kUnshownCharacter);
    if (text.size() < width) text.insert(leftAligned ? text.size() : 0, width - text.size(), padding);
    return text;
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

std::string FormatMessageText(std::string_view format, MessageArguments arguments) {
    std::string text;
    for (FormatReader reader{format, arguments}; !reader.atEnd() && text.size() < kMaxMessageLength;) {
        if (reader.take('%')) {
            text += MessagePlaceholder(reader);
        } else {
            text += reader.next();
        }
    }
    text.resize(std::min(text.size(), kMaxMessageLength));
    return text;
}

std::string FormatEngineText(std::string_view format, MessageArguments arguments) {
    std::string text;
    for (FormatReader reader{format, arguments}; !reader.atEnd() && text.size() < kMaxEngineTextLength;) {
        if (reader.take('%')) {
            text += EngineTextPlaceholder(reader);
        } else if (!reader.take('\\') || !reader.atEnd()) {
            text += reader.next();
        }
    }
    text.resize(std::min(text.size(), kMaxEngineTextLength));
    return text;
}

}  // namespace kx
