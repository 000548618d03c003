#include "engine/core/values/errors.h"

namespace kx {

std::string_view EngineText(TextId id) {
    // A switch needs no relocations at load time, and it refuses a number that stands in the table twice.
    switch (static_cast<uint16_t>(id)) {
#define ENGINE_TEXT(name, id, text) \
    case id:                        \
        return text;
#define ENGINE_ERROR(name, number, text) ENGINE_TEXT(name, static_cast<uint16_t>(number), text)
#include "resources/engine_texts.def"
        default: return "";
    }
}

}  // namespace kx
