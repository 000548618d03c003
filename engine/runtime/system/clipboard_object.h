// The Clipboard object that every instance offers its scripts. Its methods never fail: without a display, or in an
// instance that has no owner window, they do nothing and give 0 or the empty string.
#pragma once

#include "engine/core/values/errors.h"

namespace kx {
class Instance;
}

namespace kx::runtime {

Error RegisterClipboardObject(Instance& instance);

/// The instance is ending. If it is the last, a clipboard manager is given what scripts have copied.
void HandOverClipboard(Instance& instance);

}  // namespace kx::runtime
