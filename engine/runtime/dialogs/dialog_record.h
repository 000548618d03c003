// A script's dialog variable, which holds the values of the controls before and after the dialog is shown.
#pragma once

#include "engine/core/values/string_descriptor.h"
#include "engine/runtime/dialogs/dialog_description.h"
#include "platform/memory/unaligned.h"

namespace kx::runtime {

/// A look at it. An item without a field reads as nothing, and writing to it does nothing.
class DialogRecord {
public:
    explicit DialogRecord(void* address) : fields_(static_cast<std::byte*>(address)) {}

    int16_t number(const DialogItem& item) const { return item.hasField() ? Load<int16_t>(fields_ + item.field) : 0; }

    void setNumber(const DialogItem& item, int value) const {
        if (item.hasField()) Store<int16_t>(fields_ + item.field, static_cast<int16_t>(value));
    }

    std::string_view text(const DialogItem& item) const { return item.hasField() ? TextOf(descriptor(item)) : ""; }

    [[nodiscard]] Error setText(moxHeapObject& heap, const DialogItem& item, std::string_view text) const {
        return item.hasField() ? SetStringDescr(heap, descriptor(item), text) : Error::None;
    }

private:
    StringDescr& descriptor(const DialogItem& item) const {
        return *reinterpret_cast<StringDescr*>(fields_ + item.field);
    }

    std::byte* fields_;
};

}  // namespace kx::runtime
