// The calls of _new, _addRef and _decRef. They are the host's code, so a running thread brackets them.
#include "engine/core/values/object_references.h"

#include <optional>

#include "engine/core/interpreter/member_call.h"
#include "engine/core/symbols/class_registry.h"
#include "engine/core/values/context.h"

namespace kx {

namespace {

void CallCountingMember(MOXCONTEXT& context, SpecialMember member, uint16_t classNumber, void* object) {
    if (object == nullptr || context.instance() == nullptr) return;
    const MOXPROC routine = GetSpecialRoutine(*context.instance(), classNumber, member, object);
    if (routine == nullptr) return;
    // The lookup comes first, so a class without the member never enters the bracket. A named
    // local keeps the bracket open until the host's routine returns; an unnamed temporary would
    // end before the call.
    const RuntimeCall call{context.thread()};
    reinterpret_cast<MOXREFERENCEPROC>(routine)(object, context.handle());
}

}  // namespace

void AddRefThunk(MOXCONTEXT& context, uint16_t classNumber, void* object) {
    CallCountingMember(context, SpecialMember::AddRef, classNumber, object);
}

void DecRefThunk(MOXCONTEXT& context, uint16_t classNumber, void* object) {
    CallCountingMember(context, SpecialMember::DecRef, classNumber, object);
}

ObjectHandle HandleOfOwnedObject(MOXCONTEXT& context, uint16_t classNumber, void* object) {
    try {
        return HandleOfObject(object);
    } catch (...) {
        // HandleOfObject throws when its table cannot grow. The bare throw then passes the same
        // exception on. Null never gets here, as its handle is 0 without a table entry.
        DecRefThunk(context, classNumber, object);
        throw;
    }
}

void* CreateAutomaticObject(MOXCONTEXT& context, uint16_t classNumber) {
    const Instance* instance = context.instance();
    if (instance == nullptr || !TestClassFlag(*instance, classNumber, MOX_CLASS_AUTO_CREATE)) return nullptr;
    const MOXPROC routine = GetSpecialRoutine(*instance, classNumber, SpecialMember::New, nullptr);
    if (routine == nullptr) return nullptr;
    // The optional makes the bracket depend on a thread yet live in the function's scope: a
    // MemberCall declared inside the if would end before _new runs.
    std::optional<interpreter::MemberCall> call;
    if (context.thread() != nullptr) call.emplace(*context.thread(), classNumber);
    return reinterpret_cast<MOXNEWPROC>(routine)(context.handle());
}

}  // namespace kx
