// Counting references to objects, and making them, through their classes' special members. A class without the member,
// a null object and a context without an instance all mean that nothing happens. An error that the member posts stays
// pending on the context.
#pragma once

#include <cstdint>

namespace kx {

class MOXCONTEXT;

void AddRefThunk(MOXCONTEXT& context, uint16_t classNumber, void* object);
void DecRefThunk(MOXCONTEXT& context, uint16_t classNumber, void* object);

/// A new object, with the one reference that _new gives it, if the class wants one for each variable; else null.
void* CreateAutomaticObject(MOXCONTEXT& context, uint16_t classNumber);

}  // namespace kx
