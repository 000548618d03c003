// What builtins share for their Variant arguments and their text results.
#pragma once

#include <cstring>
#include <string_view>

#include "engine/core/instance/incoming_text.h"
#include "engine/core/values/context.h"
#include "engine/core/values/variant.h"
#include "platform/memory/unaligned.h"
#include "platform/text/utf8.h"

namespace kx::runtime {

/// Whether an optional Variant argument was left out.
inline bool IsMissing(const Variant& argument) {
    return argument.is(VarType::Missing) && Load<uint32_t>(&argument.value) == Variant::kMissingValue;
}

/// `argument` as a value of `type`. One that was left out is 0 or the empty string. Any failure raises 13.
ScopedVariant CoerceArgument(Context& context, const Variant& argument, VarType type);

/// The same, but raising the conversion's own error.
ScopedVariant ConvertArgument(Context& context, const Variant& argument, VarType type);

/// The value of an object's default member; raises `failure` when it has none.
ScopedVariant DefaultValueOf(Context& context, const Variant& object, Error failure = Error::TypeMismatch);

/// The text of a Variant argument: its own when it is a String or lent text, else that of CoerceArgument.
class ArgumentText {
public:
    ArgumentText(Context& context, const Variant& argument) {
        if (!argument.hasText()) {
            converted_.reset(CoerceArgument(context, argument, VarType::String).release().value.string);
        }
        text_ = argument.hasText() ? argument.anyText() : ScriptStringView(converted_.get());
    }

    std::string_view view() const { return text_; }
    operator std::string_view() const { return text_; }

private:
    OwnedScriptString converted_;
    std::string_view text_;
};

/// The Variant result of a builtin that holds a number, a date, Empty or Null, and by its type never an object: what
/// reads it later asks no object for its value, and so runs no code of a script.
class PlainVariant {
public:
    static PlainVariant null() { return PlainVariant{Variant::ofType(VarType::Null)}; }
    static PlainVariant ofInteger(int16_t number) { return PlainVariant{Variant::ofInteger(number)}; }
    static PlainVariant ofLong(int32_t number) { return PlainVariant{Variant::ofLong(number)}; }
    static PlainVariant ofSingle(float number) { return PlainVariant{Variant::ofSingle(number)}; }
    static PlainVariant ofDouble(double number) { return PlainVariant{Variant::ofDouble(number)}; }
    static PlainVariant ofCurrency(Currency amount) { return PlainVariant{Variant::ofCurrency(amount)}; }
    static PlainVariant ofDate(double serial) { return PlainVariant{Variant::ofDate(serial)}; }
    /// A Variant that the caller has seen to be one of those; anything else is a fault of the builtin, and raises.
    static PlainVariant ofNumber(Context& context, const Variant& number) {
        if (!IsNumeric(number.varType()) && !number.is(VarType::Empty) && !number.is(VarType::Null)) {
            context.raise(Error::Internal);
        }
        return PlainVariant{number};
    }

    const Variant& variant() const { return value_; }

private:
    explicit PlainVariant(const Variant& value) : value_{value} {}
    Variant value_;
};

/// A numeric variable of a script, which may lie at any address.
template <class Number>
class NumberTarget {
public:
    explicit NumberTarget(void* address) : address_(address) {}
    void set(Number value) const { Store<Number>(address_, value); }

private:
    void* address_;
};

// Text results that are written straight into the caller's temporary.

struct RepeatedCharacter {
    size_t count;
    char character;

    size_t size() const { return count; }
    void copyTo(char* characters) const { std::memset(characters, character, count); }
};

/// LCase and UCase: the case of script text, read as the module of the running code reads it.
template <char (*kChange)(char), void (*kChangeBeyondAscii)(std::string_view, char*, platform::ScriptEncoding)>
struct CasedText {
    std::string_view source;

    size_t size() const { return source.size(); }
    void copyTo(char* characters) const {
        platform::ChangeCase<kChange, kChangeBeyondAscii>(source, characters, [] { return RunningEncoding(); });
    }
};

}  // namespace kx::runtime
