// The numbers of the engine's errors and texts, and its own string table, all from resources/engine_texts.def.
#pragma once

#include <kx/base.h>

#include <string_view>

namespace kx {

/// An error or status. Any 16-bit number may occur, since scripts and hosts raise their own.
enum class Error : int16_t {
    None = 0,
#define ENGINE_TEXT(name, id, text)
#define ENGINE_ERROR(name, number, text) name = number,
#include "resources/engine_texts.def"
};

enum class TextId : uint16_t {
#define ENGINE_TEXT(name, id, text) name = id,
#define ENGINE_ERROR(name, number, text)
#include "resources/engine_texts.def"
};

constexpr bool Failed(Error error) {
    return error != Error::None;
}

/// An error as the API returns it, and back.
constexpr MOXSTATUS ToStatus(Error error) {
    return static_cast<MOXSTATUS>(error);
}
constexpr Error ToError(int number) {
    return static_cast<Error>(number);
}

constexpr bool IsWarning(Error error) {
    return ToStatus(error) >= -9999 && ToStatus(error) <= -9000;
}

constexpr TextId TextIdOf(Error error) {
    return static_cast<TextId>(error);
}

/// A text of the engine's own table, with a NUL behind it; empty when there is none. A host may have replaced it:
/// where there is an instance, ask that.
std::string_view EngineText(TextId id);

}  // namespace kx
