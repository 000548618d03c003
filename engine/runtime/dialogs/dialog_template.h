// The dialog template: the bytes in which a dialog reaches a host that creates dialogs itself, and comes back from it.
// docs/file-formats.md gives the layout.
#pragma once

#include <string>

#include "engine/runtime/dialogs/dialog_record.h"
#include "platform/desktop/dialog_view.h"

namespace kx {
class Instance;
}

namespace kx::runtime {

/// The button whose number is in its field, or the first that has no field, or else the first. There must be one.
const DialogItem& ChooseDefaultButton(const DialogDescription& description, DialogRecord record);

/// Raises 7 when it would be longer than 32,767 bytes.
std::string BuildDialogTemplate(moxThread& thread, const DialogDescription& description, DialogRecord record);

struct DialogTemplate {
    struct Picture {
        int id;
        uint32_t item;  ///< The index of the item that says what it shows.
    };

    platform::DialogLayout layout;
    std::vector<Picture> pictures;
};

/// Controls of a class that we do not have are left out.
DialogTemplate ReadDialogTemplate(const void* bytes);

}  // namespace kx::runtime
