// A paused thread's variables as the editor gets to see them: found afresh by a path, and copied without any address.
#pragma once

#include <kx/editor.h>

#include <string>
#include <tuple>
#include <vector>

namespace kx::host {

/// A KXVARIABLEPATH that owns its parts.
struct VariablePath {
    uint16_t scope = 0;
    std::string name;
    std::vector<uint16_t> steps;

    auto fields() { return std::tie(scope, name, steps); }
};

/// A KXVARIABLE that owns its parts.
struct VariableView {
    MOXSTATUS status = 0;
    std::string name{};
    MOXTYPE type = 0;
    uint16_t scope = 0;
    int16_t included = 0;
    uint16_t childCount = 0;
    std::vector<MOX_TAGBOUNDS> bounds{};
    uint16_t variantType = 0;
    double number = 0;
    std::string text{};
    uint16_t wholeLength = 0;

    auto fields() {
        return std::tie(status, name, type, scope, included, childCount, bounds, variantType, number, text,
                        wholeLength);
    }
};

using VariableViews = std::vector<VariableView>;

// These raise -1020 for a thread that is null.
VariableViews ViewScopes(HMOXTHREAD thread, uint16_t scopes);
VariableViews ViewChildren(HMOXTHREAD thread, const VariablePath& path);
VariableViews ViewValues(HMOXTHREAD thread, const std::vector<VariablePath>& paths);

}  // namespace kx::host
