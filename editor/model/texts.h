// The editor's messages, from resources/editor_texts.def.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kx::editor {

enum class TextId : uint16_t {
#define EDITOR_TEXT(name, id, text) name = id,
#include "resources/editor_texts.def"
#undef EDITOR_TEXT
};

/// The text with `values` put in for its "%" codes.
std::string EditorText(TextId id, std::initializer_list<std::string_view> values = {});

}  // namespace kx::editor
