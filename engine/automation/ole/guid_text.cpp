/*
 * Converts between a GUID and its text by walking one pattern, in which each x stands for a hex
 * digit. Both directions use the same table from digit pairs to bytes, so they agree on the byte
 * order.
 */
#include "engine/automation/ole/guid_text.h"

#include <array>

#include "platform/text/code_page.h"

namespace kx::automation {
namespace {

constexpr std::string_view kPattern = "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
constexpr std::string_view kHexDigits = "0123456789ABCDEF";

/// Which byte of the record each pair of digits stands for. The first three fields are numbers, lowest byte first.
constexpr std::array<uint8_t, sizeof(GUID)> kByteOfPair{3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

// The first digit of a pair is the high half of its byte.
constexpr int ShiftOfDigit(size_t digit) {
    return digit % 2 == 0 ? 4 : 0;
}

}  // namespace

std::string GuidText(const GUID& guid) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&guid);
    std::string text{kPattern};
    size_t digit = 0;
    for (char& c : text) {
        if (c != 'x') continue;
        // A first field of 0x12345678 is stored as 78 56 34 12, so digits 0 and 1 come from byte 3
        // and give "12".
        c = kHexDigits[bytes[kByteOfPair[digit / 2]] >> ShiftOfDigit(digit) & 0xF];
        ++digit;
    }
    return text;
}

std::optional<GUID> ParseGuid(std::string_view text) {
    // The opening brace decides the form, so the length check refuses text that has just one of
    // the two.
    const std::string_view pattern = text.starts_with('{') ? kPattern : kPattern.substr(1, kPattern.size() - 2);
    if (text.size() != pattern.size()) return std::nullopt;
    GUID guid{};
    auto* bytes = reinterpret_cast<uint8_t*>(&guid);
    for (size_t index = 0, digit = 0; index < text.size(); ++index) {
        if (pattern[index] != 'x') {
            if (text[index] != pattern[index]) return std::nullopt;
            continue;
        }
        const size_t value = kHexDigits.find(platform::ToUpper(text[index]));
        if (value == kHexDigits.npos) return std::nullopt;
        // The record starts as zeros, so the halves can be ORed in: "a7" gives 0xA0, then 0xA7.
        bytes[kByteOfPair[digit / 2]] |= static_cast<uint8_t>(value << ShiftOfDigit(digit));
        ++digit;
    }
    return guid;
}

}  // namespace kx::automation
