// What the test hosts of the allocation faults write: straight to the descriptor, which needs no memory that may be
// refused.
#pragma once

#include <unistd.h>

#include <string_view>

inline void Write(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(STDOUT_FILENO, text.data(), text.size());
        if (written <= 0) return;
        text.remove_prefix(static_cast<size_t>(written));
    }
}
