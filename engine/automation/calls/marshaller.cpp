#include "engine/automation/calls/marshaller.h"

#include <array>
#include <csetjmp>

#include "engine/automation/calls/call_interface.h"
#include "engine/automation/calls/shadow_arguments.h"
#include "engine/automation/ole/dispatch_call.h"
#include "engine/automation/ole/ole_values.h"
#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "engine/core/instance/thread.h"
#include "engine/core/interpreter/runtime_call.h"
#include "engine/core/interpreter/stack_variant.h"
#include "engine/core/values/object_handle.h"
#include "engine/core/values/string_descriptor.h"

namespace kx::automation {
namespace {

using Passing = CallInterface::Passing;

/// A call description counts its arguments' bytes in one byte.
constexpr size_t kMaxArguments = 64;

/// Room for any result, as the routine returns it or stores it through its result parameter.
struct alignas(uint64_t) RawResult {
    std::byte bytes[sizeof(Variant)]{};
};

/// The arguments as libffi takes them: a pointer to each value.
class NativeArguments {
public:
    NativeArguments(const CallInterface& interface, std::byte* areaEnd, ShadowArguments* shadows, RawResult& result) {
        for (size_t index = 0; index < interface.parameters.size(); ++index) {
            std::byte* const slot = areaEnd - interface.parameters[index].depth;
            int64_t& word = words_[index];
            pointers_[index] = &word;
            switch (interface.parameters[index].passing) {
                case Passing::AsItIs: pointers_[index] = slot; break;
                case Passing::Byte: word = Load<uint8_t>(slot); break;
                case Passing::Word: word = Load<int16_t>(slot); break;
                case Passing::Long: word = Load<int32_t>(slot); break;
                case Passing::Object: Store<void*>(&word, ObjectOfHandle(Load<ObjectHandle>(slot))); break;
                case Passing::Result: Store<void*>(&word, &result); break;
                default: pointers_[index] = shadows->argument(index); break;
            }
        }
    }

    void** pointers() { return pointers_.data(); }

private:
    std::array<int64_t, kMaxArguments> words_;
    std::array<void*, kMaxArguments> pointers_;
};

/// False if the routine did not return, but was left by MOXTHREADERROR.
bool CallRoutine(moxThread& thread, CallInterface& interface, MOXPROC routine, void** arguments, RawResult& returned) {
    const RuntimeCall call{thread};
    EscapePoint escape;
    if (thread.owner().has(MOX_INSTANCE_RAISE_AT_ONCE)) {
        escape.thread = &thread;
        InnermostEscapePoint() = &escape;
        if (setjmp(escape.buffer) != 0) return false;
    }
    ffi_call(&interface.description, routine, &returned, arguments);
    return true;
}

template <class T>
T& DestinationIn(const std::byte* slot) {
    return *PointerAt<T>(Load<uint32_t>(slot));
}

void StoreString(moxThread& thread, ResultForm form, StringDescr& destination, const void* result) {
    if (form == ResultForm::Automation) return OleStringToDescriptor(thread, destination, Load<BSTR>(result));
    const auto descriptor = Load<StringDescr>(result);
    // Lent text need not outlive the call.
    if (descriptor.flags != kDescrOwned && descriptor.flags != kDescrScriptString) {
        return AssignStringDescr(thread, destination, TextOf(descriptor));
    }
    FreeStringDescr(destination);
    destination = descriptor;
}

void StoreVariant(moxThread& thread, ResultForm form, Variant& destination, const void* result) {
    auto value = Load<Variant>(result);
    if (form == ResultForm::Automation) {
        _MOXVARIANTCLEAR(thread, destination);
        OleVariantToEngine(thread, destination, value);
    } else {
        ReplaceVariant(thread, destination, value);
    }
    if (destination.is(VarType::Object)) {
        thread.machine.releases.add(thread, thread.machine.frame(), interpreter::ReleaseList::Kind::Variant,
                                    &destination);
    }
}

/// The shadows of a call that is being made again; else new ones.
std::unique_ptr<ShadowArguments> ShadowsFor(moxThread& thread, const CallInterface& interface, std::byte* areaEnd) {
    if (!interface.needsShadows) return nullptr;
    if (!thread.suspension.resuming) return ShadowArguments::Make(thread, interface, areaEnd);
    const auto kept = thread.suspension.pop();
    if (!kept) thread.raise(Error::Internal);
    return std::unique_ptr<ShadowArguments>{reinterpret_cast<ShadowArguments*>(*kept)};
}

void InvokeRoutine(moxThread& thread, const InvokeRecord& record, CallInterface& interface) {
    if (record.target == nullptr || interface.parameters.size() > kMaxArguments) thread.raise(Error::Internal);
    auto* const areaEnd = static_cast<std::byte*>(record.areaEnd);
    std::unique_ptr<ShadowArguments> shadows = ShadowsFor(thread, interface, areaEnd);

    RawResult returned;
    RawResult stored;
    NativeArguments arguments{interface, areaEnd, shadows.get(), stored};
    const bool hasReturned = CallRoutine(thread, interface, record.target, arguments.pointers(), returned);

    if (thread.suspension.requested) {
        if (!shadows) return;
        thread.suspension.push(reinterpret_cast<intptr_t>(shadows.get()), INVOKEKILLROUTINE);
        static_cast<void>(shadows.release());
        return;
    }

    if (shadows) shadows->writeBack();
    if (!hasReturned) return;
    if (interface.hasResultParameter) {
        // The routine may have posted the same error itself, with a text.
        const Error status = ToError(Load<int16_t>(&returned));
        if (Failed(status) && thread.pending.code != status) SetContextError(thread, status);
    }
    StoreResult(thread, record, interface.isOleForm ? ResultForm::Automation : ResultForm::Plain,
                interface.hasResultParameter ? &stored : &returned);
}

}  // namespace

void StoreResult(moxThread& thread, const InvokeRecord& record, ResultForm form, const void* result) {
    std::byte* const areaStart = static_cast<std::byte*>(record.areaEnd) - record.argumentBytes;
    std::byte* const slot = areaStart - interpreter::kSlotSize;
    switch (TypeHandle{record.returnType, 0}.code()) {
        case TypeCode::Integer: return Store<int32_t>(slot, Load<int16_t>(result));
        case TypeCode::Long:
        case TypeCode::Single: return Store<uint32_t>(slot, Load<uint32_t>(result));
        case TypeCode::Double:
        case TypeCode::Date:
        case TypeCode::Currency: return Store<uint64_t>(areaStart - sizeof(uint64_t), Load<uint64_t>(result));
        case TypeCode::String: return StoreString(thread, form, DestinationIn<StringDescr>(slot), result);
        case TypeCode::Variant: return StoreVariant(thread, form, DestinationIn<Variant>(slot), result);
        case TypeCode::Adt: return Store<uint32_t>(&DestinationIn<std::byte>(slot), Load<uint32_t>(result));
        case TypeCode::ClassObject: {
            void* const object = Load<void*>(result);
            interpreter::ReleaseAtNextStatement(thread, Variant::ofObject(object, record.returnClass));
            DestinationIn<ObjectSlot>(slot).handle = HandleOfObject(object);
            return;
        }
        default: return;
    }
}

void Invoke(const InvokeRecord& record, std::unique_ptr<CallSite>& site) {
    moxThread& thread = *static_cast<moxThread*>(record.thread);
    if ((record.flags & MOX_CALL_KIND_MASK) == MOX_CALL_DISPATCH) return DispatchCall(thread, record);

    if (!site) site = std::make_unique<CallInterface>(record);
    auto& interface = static_cast<CallInterface&>(*site);
    if (interface.convention == record.convention) return InvokeRoutine(thread, record, interface);
    // The host has changed the map. The site's interface stays, since a call further out may be using it.
    CallInterface remapped{record};
    InvokeRoutine(thread, record, remapped);
}

}  // namespace kx::automation

using namespace kx;

void kx::host::entries::MOXINVOKE(const InvokeRecord* record) {
    moxThread* const thread = record != nullptr ? moxThread::fromHandle(record->thread) : nullptr;
    if (thread == nullptr) return;
    const MOXSTATUS status = ExportStatus([&] {
        if (thread->state != ThreadState::Running || !thread->machine.hasFrame()) thread->raise(Error::Internal);
        const EngineFpuScope fpu;
        std::unique_ptr<CallSite> site;
        automation::Invoke(*record, site);
    });
    if (status != 0) SetContextError(*thread, ToError(status));
}

MOXSTATUS kx::host::entries::INVOKEKILLROUTINE(MOX_HCONTEXT, intptr_t call) {
    delete reinterpret_cast<automation::ShadowArguments*>(call);
    return 0;
}
