// Calls and replies on the message bus, as plain data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kx::platform {

struct BusValue {
    /// The letters are those of the bus's signatures, where it has one.
    enum class Type : char {
        Byte = 'y',
        Boolean = 'b',
        Int16 = 'n',
        UInt16 = 'q',
        Int32 = 'i',
        UInt32 = 'u',
        Int64 = 'x',
        Double = 'd',
        Text = 's',
        Path = 'o',
        Bytes = 'Y',  ///< An array of bytes, kept in `text`.
        Array = 'a',
        Record = 'r',
        Entry = 'e',  ///< Of a dictionary: a key and its value.
        Any = 'v',    ///< One item of whatever type.
        Other = '?',  ///< Something received that we have no use for.
    };

    Type type = Type::Other;
    int64_t number = 0;
    double real = 0;
    std::string text{};  ///< UTF-8. Of an Array, the signature of its items.
    std::vector<BusValue> items{};

    bool isWholeNumber() const {
        return std::string_view{"ybnqiux"}.find(static_cast<char>(type)) != std::string::npos;
    }

    static BusValue ofNumber(Type type, int64_t number) { return {.type = type, .number = number}; }
    static BusValue ofDouble(double real) { return {.type = Type::Double, .real = real}; }
    static BusValue ofText(std::string text, Type type = Type::Text) { return {.type = type, .text = std::move(text)}; }
    static BusValue ofItems(Type type, std::vector<BusValue> items) {
        return {.type = type, .items = std::move(items)};
    }
    static BusValue emptyArray(std::string itemSignature) { return ofText(std::move(itemSignature), Type::Array); }
};

struct BusCall {
    std::string destination;
    std::string path;
    const char* interface;
    const char* method;
    std::vector<BusValue> arguments{};
    /// Whether the bus may start the destination's program if it is not running.
    bool startsService = false;
};

struct BusReply {
    enum class Outcome {
        Answered,
        Refused,      ///< With `errorName`.
        Unreachable,  ///< The destination or the bus is not there, or went before it answered.
        TimedOut,
        Abandoned,
    };

    Outcome outcome = Outcome::Unreachable;
    std::string sender{};  ///< The unique name of the program that answered.
    std::string signature{};
    std::vector<BusValue> values{};
    std::string errorName{};
    std::string errorText{};

    /// Whether it is an answer of this shape, so that `values` may be taken apart unchecked.
    bool has(std::string_view expected) const { return outcome == Outcome::Answered && signature == expected; }
};

}  // namespace kx::platform
