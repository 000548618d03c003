#include "editor/model/texts.h"

#include "platform/text/code_page.h"

namespace kx::editor {
namespace {

std::string_view FormatOf(TextId id) {
    switch (id) {
#define EDITOR_TEXT(name, id, text) \
    case TextId::name:              \
        return text;
#include "resources/editor_texts.def"
#undef EDITOR_TEXT
    }
    return {};
}

}  // namespace

std::string EditorText(TextId id, std::initializer_list<std::string_view> values) {
    const std::string_view format = FormatOf(id);
    std::string text;
    size_t nextValue = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            text += format[i];
            continue;
        }
        const char code = format[++i];
        const size_t value = platform::IsDigit(code) ? static_cast<size_t>(code - '1') : nextValue++;
        if (value < values.size()) text += values.begin()[value];
    }
    return text;
}

}  // namespace kx::editor
