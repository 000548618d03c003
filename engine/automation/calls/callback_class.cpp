// The script class CallBack. An object binds a procedure to a thunk, and each native call runs it on a new thread.
#include <kx/classes.h>
#include <kx/modules.h>
#include <kx/native.h>
#include <kx/thread.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <list>
#include <vector>

#include "engine/automation/calls/callback_thunk.h"
#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "engine/core/instance/library.h"
#include "engine/core/modules/loader.h"
#include "engine/core/values/string_descriptor.h"
#include "platform/memory/unaligned.h"

namespace kx::automation {
namespace {

constexpr size_t kMaxParameters = 32;

/// A native call's arguments as MOXCALLPROC takes them. The texts are copies, which the script may change.
class ScriptArguments {
public:
    ScriptArguments() = default;
    ScriptArguments(const ScriptArguments&) = delete;
    ScriptArguments& operator=(const ScriptArguments&) = delete;
    ~ScriptArguments() {
        for (size_t index = 0; index < textCount_; ++index) FreeStringDescr(texts_[index]);
    }

    Error fill(moxHeapObject& heap, const std::vector<TypeCode>& prototype, void* result, void** native) {
        pointers_[0] = result;
        for (size_t index = 1; index < prototype.size(); ++index) {
            // Nothing says who would own such a value, or that it is one at all.
            if (TypeHandle{prototype[index]}.isUserType()) return Error::TypeMismatch;
            pointers_[index] = native[index - 1];
            if (prototype[index] != TypeCode::String) continue;

            const char* const text = Load<const char*>(native[index - 1]);
            StringDescr& copy = texts_[textCount_++] = {};
            pointers_[index] = &copy;
            if (const Error status = SetStringDescr(heap, copy, text != nullptr ? text : ""); Failed(status)) {
                return status;
            }
        }
        return Error::None;
    }

    void* const* pointers() const { return pointers_.data(); }

private:
    std::array<void*, kMaxParameters + 1> pointers_;
    std::array<StringDescr, kMaxParameters> texts_;
    size_t textCount_ = 0;
};

class moxCallback final : public MOXCALLBACKOBJECT, private ThunkTarget {
public:
    explicit moxCallback(Instance& instance);

    /// A new object with one reference.
    static moxCallback& Make(Instance& instance);
    static moxCallback& Of(MOXCALLBACKOBJECT* object) { return *static_cast<moxCallback*>(object); }

    void addReference() { ++references_; }
    void release() noexcept;

    /// Raises a failure, and the old binding stays then.
    void bind(HMOXMODULE module, const char* name);

    Instance& instance() const { return instance_; }
    HMOXMODULE module() const { return module_; }
    int16_t procedure() const { return procedure_; }
    int16_t serial() const { return serial_; }
    uint32_t address() const { return thunk_.address(); }

private:
    bool call(void* result, void** arguments) noexcept override;
    MOXSTATUS run(void* result, void** arguments) noexcept;

    Instance& instance_;
    std::list<moxCallback>::iterator place_;
    uint32_t references_ = 1;
    int16_t serial_ = 0;

    HMOXMODULE module_ = 0;  ///< Held, so that it outlasts the script that loaded it.
    int16_t procedure_ = 0;
    std::vector<TypeCode> prototype_;
    CallbackThunk thunk_;
};

/// An instance's objects. Those that are still here at its end go with it, and their thunks give 0.
struct LiveCallbacks {
    std::list<moxCallback> objects;
    int16_t lastSerial = 0;
};

moxCallback& moxCallback::Make(Instance& instance) {
    LiveCallbacks& live = instance.state<LiveCallbacks>();
    moxCallback& made = live.objects.emplace_front(instance);
    made.place_ = live.objects.begin();
    made.serial_ = live.lastSerial = static_cast<int16_t>(live.lastSerial % INT16_MAX + 1);
    return made;
}

void moxCallback::release() noexcept {
    if (--references_ != 0) return;
    Instance& instance = instance_;
    const HMOXMODULE module = module_;
    instance.state<LiveCallbacks>().objects.erase(place_);
    // Without the memory for the sweep, the module stays until the next one.
    if (module != 0) ExportStatus([&] { ReleaseModuleHold(instance, module); });
}

void moxCallback::bind(HMOXMODULE module, const char* name) {
    int16_t procedure = 0;
    if (const MOXSTATUS status = MOXFINDPROC(&instance_, module, name, &procedure)) throw RaisedError{ToError(status)};
    std::array<MOXTYPE, kMaxParameters + 1> types;
    const int16_t count = MOXGETPROCPROTOTYPE(&instance_, module, procedure, types.data(), kMaxParameters + 1);
    if (count < 0) throw RaisedError{ToError(count)};

    std::vector<TypeCode> prototype;
    for (int index = 0; index <= count; ++index) {
        const TypeHandle type = TypeHandle::fromBits(types[index]);
        const bool crosses = index == 0 ? CallbackThunk::CanReturn(type) : CallbackThunk::CanTake(type);
        if (!crosses) throw RaisedError{Error::TypeMismatch};
        prototype.push_back(type.code());
    }

    HoldModule(instance_, module);
    try {
        thunk_.connect(*this, prototype);
    } catch (...) {
        ReleaseModuleHold(instance_, module);
        throw;
    }
    prototype_ = std::move(prototype);
    procedure_ = procedure;
    if (const HMOXMODULE old = std::exchange(module_, module)) ReleaseModuleHold(instance_, old);
}

bool moxCallback::call(void* result, void** arguments) noexcept {
    const CurrentInstanceScope current{instance_};
    // The procedure may drop the script's last reference.
    addReference();
    status = run(result, arguments);
    const bool succeeded = status == 0;
    release();
    return succeeded;
}

MOXSTATUS moxCallback::run(void* result, void** arguments) noexcept {
    // Taken together, before the host hears of the new thread and can have something else bound.
    const HMOXMODULE module = module_;
    const int16_t procedure = procedure_;
    ScriptArguments converted;
    if (const Error error = converted.fill(instance_.heap, prototype_, result, arguments); Failed(error)) {
        return ToStatus(error);
    }

    HMOXTHREAD thread = nullptr;
    if (const MOXSTATUS failure = MOXCREATETHREAD(&instance_, &thread)) return failure;
    const MOXSTATUS outcome = MOXCALLPROC(thread, module, procedure, converted.pointers());
    MOXKILLTHREAD(thread);
    return outcome;
}

/// The boundary of a member: its failure becomes the context's pending error.
template <class Body>
void AsMember(MOX_HCONTEXT handle, Body body) noexcept {
    Context* const context = Context::fromHandle(handle);
    if (context == nullptr) return;
    if (const MOXSTATUS status = ExportStatus([&] { body(*context); })) SetContextError(*context, ToError(status));
}

void* NewCallback(MOX_HCONTEXT handle) noexcept {
    MOXCALLBACKOBJECT* made = nullptr;
    AsMember(handle, [&](Context& context) { made = &moxCallback::Make(*context.instance()); });
    return made;
}

void GetTarget(MOXCALLBACKOBJECT* object, HMOX* instance, HMOXMODULE* module, int16_t* procedure) noexcept {
    const moxCallback& self = moxCallback::Of(object);
    if (instance != nullptr) *instance = &self.instance();
    if (module != nullptr) *module = self.module();
    if (procedure != nullptr) *procedure = self.procedure();
}

void AddRef(MOXCALLBACKOBJECT* object) noexcept {
    moxCallback::Of(object).addReference();
}

void Release(MOXCALLBACKOBJECT* object) noexcept {
    moxCallback::Of(object).release();
}

int32_t GetHandle(MOXCALLBACKOBJECT* object, MOX_HCONTEXT handle) noexcept {
    Context* const context = Context::fromHandle(handle);
    if (context == nullptr || context->thread() == nullptr) return 0;
    const uint32_t address = moxCallback::Of(object).address();
    if (address == 0) SetContextError(*context, Error::Internal);
    return static_cast<int32_t>(address);
}

void SetFunctionName(MOXCALLBACKOBJECT* object, MOX_HCONTEXT handle, const StringDescr* name) noexcept {
    AsMember(handle, [&](Context& context) {
        const std::optional<uint32_t> module = context.thread() != nullptr ? context.currentModule() : std::nullopt;
        if (!module) throw RaisedError{Error::NotAThread};
        moxCallback::Of(object).bind(*module, MOXDESCRTEXT(name));
    });
}

int16_t GetSelector(MOXCALLBACKOBJECT* object) noexcept {
    return moxCallback::Of(object).serial();
}

constexpr MOXCALLBACKROUTINES kRoutines{GetTarget, AddRef, Release, GetHandle, SetFunctionName, GetSelector};

moxCallback::moxCallback(Instance& instance) : MOXCALLBACKOBJECT{&kRoutines, 0}, instance_{instance} {}

Error RegisterClass(Instance& instance) {
    constexpr int16_t kSpecial = MOX_CONVENTION_SPECIAL + 1;
    constexpr int16_t kPlain = MOX_CONVENTION_PLAIN + 2;
    constexpr HostParameterEntry kParameters[] = {{nullptr, MOX_TYPE_CONTEXT},
                                                  {"FunctionName", MOX_TYPE_STRING | MOX_TYPE_PUT_VALUE}};
    const auto slot = [](size_t offset) { return static_cast<int16_t>(offset / sizeof(MOXPROC)); };
    const auto counting = [&](const char* name, size_t offset) {
        return HostMethodEntry{.name = name,
                               .routineNumber = slot(offset),
                               .convention = kSpecial,
                               .invokeKind = MOX_INVOKE_METHOD,
                               .resultType = MOX_TYPE_NO_VALUE};
    };
    const auto property = [&](const char* name, int16_t kind, MOXTYPE result, int16_t parameterCount, size_t offset) {
        return HostMethodEntry{.name = name,
                               .parameters = kParameters,
                               .routineNumber = slot(offset),
                               .convention = kPlain,
                               .parameterCount = parameterCount,
                               .invokeKind = kind,
                               .resultType = result};
    };
    const HostMethodEntry members[] = {
        counting("_addref", offsetof(MOXCALLBACKROUTINES, AddRef)),
        counting("_decref", offsetof(MOXCALLBACKROUTINES, Release)),
        {.name = "_new",
         .convention = kSpecial,
         .invokeKind = MOX_INVOKE_METHOD,
         .resultType = MOX_THIS_CLASS,
         .routineKind = MOX_ROUTINE_ADDRESS,
         .routine = reinterpret_cast<MOXPROC>(NewCallback)},
        property(nullptr, MOX_INVOKE_GET, MOX_TYPE_LONG, 1, offsetof(MOXCALLBACKROUTINES, GetHandle)),
        property(nullptr, MOX_INVOKE_PUT, MOX_TYPE_NO_VALUE, 2, offsetof(MOXCALLBACKROUTINES, SetFunctionName)),
        property("Handle", MOX_INVOKE_GET, MOX_TYPE_INTEGER, 0, offsetof(MOXCALLBACKROUTINES, GetSelector)),
    };

    MOXSTATUS memberStatus = 0;
    const TypeHandle type =
        TypeHandle::fromBits(MOXREGISTERCLASS(&instance, "CallBack", 0, 0, 0, nullptr, std::size(members), members,
                                              nullptr, nullptr, MOX_CLASS_NEW, nullptr, &memberStatus));
    return ToError(type.isFailure() ? static_cast<MOXSTATUS>(type.number) : memberStatus);
}

}  // namespace
}  // namespace kx::automation

MOXSTATUS kx::host::entries::MOXIREGISTERCALLBACK(HMOX instance) {
    return kx::ExportOnInstance(instance, kx::automation::RegisterClass);
}
