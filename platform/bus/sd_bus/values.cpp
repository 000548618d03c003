/*
 * Turns lists of BusValue into the body of an sd-bus message and back. AppendValues and ReadValues
 * walk a list, while Append and Read handle one value and call them again for what a container
 * holds, so a tree is followed depth first. The message keeps the position, so containers must be
 * entered and left in pairs and values taken in order.
 */
#include "platform/bus/sd_bus/values.h"

namespace kx::platform {
namespace {

using Type = BusValue::Type;

std::string SignatureOf(const BusValue& value);

/// The signature of what a container holds.
std::string ContentsOf(const BusValue& container) {
    // An array may be empty, so its item signature comes from `text`, not from the items: with
    // "{sv}" there, SignatureOf gives "a{sv}".
    if (container.type == Type::Array) return container.text;
    std::string contents;
    for (const BusValue& item : container.items) contents += SignatureOf(item);
    return contents;
}

std::string SignatureOf(const BusValue& value) {
    switch (value.type) {
        case Type::Bytes: return "ay";
        case Type::Array: return "a" + ContentsOf(value);
        case Type::Record: return "(" + ContentsOf(value) + ")";
        case Type::Entry: return "{" + ContentsOf(value) + "}";
        default: return {static_cast<char>(value.type)};
    }
}

// `Number` must be as wide as what the library reads through the pointer for this letter. The cast
// keeps the low bits, so -1 as Int16 goes out correctly as 0xFFFF, and 65537 as UInt16 goes out as
// 1.
template <class Number>
bool AppendNumber(sd_bus_message* message, const BusValue& value) {
    const auto number = static_cast<Number>(value.number);
    return sd_bus_message_append_basic(message, static_cast<char>(value.type), &number) >= 0;
}

bool Append(sd_bus_message* message, const BusValue& value) {
    const auto letter = static_cast<char>(value.type);
    switch (value.type) {
        case Type::Byte: return AppendNumber<uint8_t>(message, value);
        case Type::Int16:
        case Type::UInt16: return AppendNumber<uint16_t>(message, value);
        // The library takes a Boolean as a 32-bit int, not as a C++ bool.
        case Type::Boolean:
        case Type::Int32:
        case Type::UInt32: return AppendNumber<uint32_t>(message, value);
        case Type::Int64: return AppendNumber<int64_t>(message, value);
        case Type::Double: return sd_bus_message_append_basic(message, letter, &value.real) >= 0;
        case Type::Text:
        case Type::Path: return sd_bus_message_append_basic(message, letter, value.text.c_str()) >= 0;
        case Type::Bytes:
            return sd_bus_message_append_array(message, SD_BUS_TYPE_BYTE, value.text.data(), value.text.size()) >= 0;
        case Type::Other: return false;
        // Array, Record, Entry and Any. For an Any holding a Text, the contents are "s".
        default:
            return sd_bus_message_open_container(message, letter, ContentsOf(value).c_str()) >= 0 &&
                   AppendValues(message, value.items) && sd_bus_message_close_container(message) >= 0;
    }
}

template <class Number>
bool ReadNumber(sd_bus_message* message, BusValue& value) {
    Number number = 0;
    // Zero means there is nothing left, which is a failure too: Read runs only after a value was
    // seen.
    if (sd_bus_message_read_basic(message, static_cast<char>(value.type), &number) <= 0) return false;
    value.number = number;
    return true;
}

bool ReadText(sd_bus_message* message, BusValue& value) {
    const char* text = nullptr;
    if (sd_bus_message_read_basic(message, static_cast<char>(value.type), &text) <= 0) return false;
    // The characters belong to the message, so they are copied to outlive it.
    value.text = text;
    return true;
}

bool ReadBytes(sd_bus_message* message, BusValue& value) {
    const void* bytes = nullptr;
    size_t size = 0;
    if (sd_bus_message_read_array(message, SD_BUS_TYPE_BYTE, &bytes, &size) < 0) return false;
    // This replaces the whole value, so the type becomes Bytes instead of the Array that Read had
    // set.
    value = BusValue::ofText(size != 0 ? std::string{static_cast<const char*>(bytes), size} : "", Type::Bytes);
    return true;
}

bool Read(sd_bus_message* message, char letter, const char* contents, BusValue& value) {
    value.type = static_cast<Type>(letter);
    switch (value.type) {
        case Type::Byte: return ReadNumber<uint8_t>(message, value);
        case Type::Int16: return ReadNumber<int16_t>(message, value);
        case Type::UInt16: return ReadNumber<uint16_t>(message, value);
        case Type::Boolean:
        case Type::Int32: return ReadNumber<int32_t>(message, value);
        case Type::UInt32: return ReadNumber<uint32_t>(message, value);
        case Type::Int64: return ReadNumber<int64_t>(message, value);
        case Type::Double: return sd_bus_message_read_basic(message, letter, &value.real) > 0;
        case Type::Text:
        case Type::Path: return ReadText(message, value);
        case Type::Array:
            if (std::string_view{contents} == "y") return ReadBytes(message, value);
            value.text = contents;
            [[fallthrough]];
        case Type::Record:
        case Type::Entry:
        case Type::Any:
            // The library refuses to go deeper than the protocol allows, which bounds this recursion.
            return sd_bus_message_enter_container(message, letter, contents) > 0 && ReadValues(message, value.items) &&
                   sd_bus_message_exit_container(message) >= 0;
        // A type without a case, such as 't', is stepped over but keeps its place in the list, so
        // later values keep their positions.
        default: value.type = Type::Other; return sd_bus_message_skip(message, nullptr) >= 0;
    }
}

}  // namespace

// On failure the earlier values stay in the message, so the caller must drop it.
bool AppendValues(sd_bus_message* message, const std::vector<BusValue>& values) {
    for (const BusValue& value : values) {
        if (!Append(message, value)) return false;
    }
    return true;
}

bool ReadValues(sd_bus_message* message, std::vector<BusValue>& values) {
    for (;;) {
        char letter = 0;
        const char* contents = nullptr;
        const int status = sd_bus_message_peek_type(message, &letter, &contents);
        // Zero is the end of the message or of the entered container; a negative status is an
        // error.
        if (status <= 0) return status == 0;
        // The reference stays valid during nested reads, which grow the new value's own `items`
        // and not this list.
        if (!Read(message, letter, contents, values.emplace_back())) return false;
    }
}

}  // namespace kx::platform
