// The array of host values, and its exported calls.
#include "engine/core/values/value_array.h"

#include <kx/context.h>

#include <new>
#include "engine/core/exports/entries.h"

namespace kx {

// Keeps one run of slots in which the reserved ones come first, so that index 0 lies at slot
// reserved_; the exported calls reach it through an untyped pointer and turn errors into statuses.
// With 2 reserved slots, index 3 is slot 5.
Error moxLongArray::Resize(int count, int reserved) {
    if (count < 0 || reserved < 0) return Error::BadValueIndex;
    try {
        slots_.resize(count + reserved);
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    }
    // Set only after the resize has succeeded, so running out of memory leaves the old index
    // mapping in force.
    reserved_ = reserved;
    return Error::None;
}

Error moxLongArray::Get(int index, intptr_t& value) const {
    if (!holds(index)) return Error::BadValueIndex;
    value = slots_[index + reserved_];
    return Error::None;
}

Error moxLongArray::Set(int index, intptr_t value) {
    if (!holds(index)) return Error::BadValueIndex;
    slots_[index + reserved_] = value;
    return Error::None;
}

}  // namespace kx

using kx::Error;
using kx::moxLongArray;

MOXSTATUS kx::host::entries::MOXGETOBJLONG(void* object, int16_t index, intptr_t* value) {
    // Tested first because *value is bound to a reference below. If Get fails, the caller's
    // variable keeps its old value.
    if (value == nullptr) return ToStatus(Error::InvalidProcedureCall);
    return ToStatus(object != nullptr ? static_cast<moxLongArray*>(object)->Get(index, *value) : Error::BadValueIndex);
}

MOXSTATUS kx::host::entries::MOXSETOBJLONG(void* object, int16_t index, intptr_t value) {
    return ToStatus(object != nullptr ? static_cast<moxLongArray*>(object)->Set(index, value) : Error::BadValueIndex);
}

int16_t kx::host::entries::MOXGETOBJLONGCOUNT(void* object) {
    return static_cast<int16_t>(object != nullptr ? static_cast<moxLongArray*>(object)->Count() : 0);
}

MOXSTATUS kx::host::entries::MOXSETOBJLONGCOUNT(void* object, int16_t count) {
    return ToStatus(object != nullptr ? static_cast<moxLongArray*>(object)->SetCount(count) : Error::BadValueIndex);
}

MOXSTATUS kx::host::entries::MOXGETINSTANCELONG(HMOX instance, int16_t index, intptr_t* value) {
    // The handle is passed on as the object and cast to moxLongArray, so the array must lie at the
    // very address that the handle holds.
    return ::MOXGETOBJLONG(instance, index, value);
}

MOXSTATUS kx::host::entries::MOXSETINSTANCELONG(HMOX instance, int16_t index, intptr_t value) {
    return ::MOXSETOBJLONG(instance, index, value);
}
