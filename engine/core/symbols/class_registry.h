// Questions about registered classes, asked by class number. A number that names no class is an ordinary "no":
// modules and objects may outlive the registration of their class.
#pragma once

#include <cstdint>

#include "engine/core/symbols/class_symbol.h"

namespace kx {

/// The class of that number, or null.
moxClassSymbol* ClassByNumber(const Instance& instance, uint16_t number);
/// The class whose handle is exactly `type`, or null.
moxClassSymbol* ClassOfType(const Instance& instance, TypeHandle type);

/// Whether the class exists and carries the MOX_CLASS_ flag.
bool TestClassFlag(const Instance& instance, uint16_t number, uint16_t flag);

/// Whether `derived` is `base` or derives from it; `steps` gets the distance. Class 0 derives from every class.
bool ClassDerivesFrom(const Instance& instance, uint16_t derived, uint16_t base, int* steps = nullptr);

/// The nearest class that both are or derive from, or 0.
uint16_t CommonBaseClass(const Instance& instance, uint16_t first, uint16_t second);

/// Whether their common base, or a class above it, lets their objects be converted into each other.
bool TestCommonBaseFlag0080(const Instance& instance, uint16_t first, uint16_t second);

/// The signature of a special member, inherited ones included, or null.
const ProcRecord* GetClassSpecialMember(const Instance& instance, uint16_t number, SpecialMember member);

/// The routine behind a special member for `object` (null for _new), or null. <kx/classes.h> has its real type.
MOXPROC GetSpecialRoutine(const Instance& instance, uint16_t number, SpecialMember member, const void* object);

/// Counted use of a class by a loaded module or a Global. Its number is not handed out again while it is used.
void ClassUseAdd(Instance& instance, uint16_t number);
void ClassUseRelease(Instance& instance, uint16_t number);

}  // namespace kx
