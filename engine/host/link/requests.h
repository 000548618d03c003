// The host's requests to its editor, as they cross the link. A frame's code is the KXE_ value.
#pragma once

#include <kx/editor.h>

#include <string>
#include <tuple>

namespace kx::host {

/// The fields of an EditorRequestFrame, in a request and again in its answer.
struct EditorRequest {
    int16_t result = 0;
    int16_t failed = 0;
    MOXSTATUS code = 0;
    int16_t state = 0;
    int16_t modified = 0;
    KXTHREADID thread = 0;
    std::string path{};

    auto fields() { return std::tie(result, failed, code, state, modified, thread, path); }
};

}  // namespace kx::host
