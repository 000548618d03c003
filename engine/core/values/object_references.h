// Counting references to objects, and making them, through their classes' special members. A class without the member,
// a null object and a context without an instance all mean that nothing happens. An error that the member posts stays
// pending on the context.
#pragma once

#include <cstdint>

#include "engine/core/values/object_handle.h"

namespace kx {

class MOXCONTEXT;

void AddRefThunk(MOXCONTEXT& context, uint16_t classNumber, void* object);
void DecRefThunk(MOXCONTEXT& context, uint16_t classNumber, void* object);

/// The handle of an object that comes with a reference of its own, a new one's. Without the memory for a handle, that
/// reference is given back before the lack of memory goes on up, so that the object is not lost.
ObjectHandle HandleOfOwnedObject(MOXCONTEXT& context, uint16_t classNumber, void* object);

/// A new object, with the one reference that _new gives it, if the class wants one for each variable; else null.
void* CreateAutomaticObject(MOXCONTEXT& context, uint16_t classNumber);

}  // namespace kx
