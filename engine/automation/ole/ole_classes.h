// What every instance has of automation: the classes IUnknown and object, and CreateObject and GetObject.
#pragma once

#include <kx/classes.h>

#include <string>

#include "engine/core/values/errors.h"

namespace kx {
class Instance;
}

namespace kx::automation {

inline constexpr int16_t kCreateObjectOrdinal = 201;
inline constexpr int16_t kGetObjectOrdinal = 203;

/// `instance.state<OleClasses>()`: the numbers of the two classes, which are 0 while automation is off.
struct OleClasses {
    uint16_t unknown = 0;
    uint16_t object = 0;
};

/// The host's wording of a text, else the engine's own: automation must work with a host that has none for it.
std::string AutomationText(const Instance& instance, TextId id);

Error InitOleAutomation(Instance& instance);

/// Releases the type information that the instance has imported.
void OleShutdown(Instance& instance);

/// For a reference that a script has given up without _decRef, since a callee has replaced it in its variable.
void ForgetOleObject(Instance& instance, void* object);

/// The entry of a special member that `routine` implements.
template <class Routine>
HostMethodEntry SpecialMemberEntry(const char* name, MOXTYPE result, Routine* routine) {
    return {.name = name,
            .convention = MOX_CONVENTION_SPECIAL,
            .invokeKind = MOX_INVOKE_METHOD,
            .resultType = result,
            .routineKind = MOX_ROUTINE_ADDRESS,
            .routine = reinterpret_cast<MOXPROC>(routine)};
}

}  // namespace kx::automation
