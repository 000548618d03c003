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
