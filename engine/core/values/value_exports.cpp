// The exported calls on variants and string descriptors.
#include <kx/values.h>

#include <cstring>

#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "engine/core/instance/library.h"
#include "engine/core/instance/thread.h"
#include "engine/core/values/fpu_control.h"
#include "engine/core/values/string_descriptor.h"
#include "engine/core/values/variant.h"

using namespace kx;

namespace {

Context& ContextOf(HMOX handle) {
    return handle != nullptr ? Instance::fromHandle(handle)->context : DetachedContext();
}

Variant& VariantAt(MOX_TAGVARIANT* variant) {
    return *static_cast<Variant*>(variant);
}

const Variant& VariantAt(const MOX_TAGVARIANT* variant) {
    return *static_cast<const Variant*>(variant);
}

constexpr MOXSTATUS kNullArgument = ToStatus(Error::InvalidProcedureCall);

}  // namespace

MOXSTATUS kx::host::entries::MOXVARIANTINIT(MOX_TAGVARIANT* variant) {
    if (variant == nullptr) return kNullArgument;
    VariantAt(variant).setType(VarType::Empty);
    return 0;
}

MOXSTATUS kx::host::entries::MOXVARIANTCLEAR(MOX_TAGVARIANT* variant) {
    return ::MOXVARIANTCLEAREX(CurrentInstance(), variant);
}

MOXSTATUS kx::host::entries::MOXVARIANTCLEAREX(HMOX instance, MOX_TAGVARIANT* variant) {
    if (variant == nullptr) return kNullArgument;
    ForgetFreedText(VariantAt(variant));
    return ExportStatus([&] { return _MOXVARIANTCLEAR(ContextOf(instance), VariantAt(variant)); });
}

MOXSTATUS kx::host::entries::MOXVARIANTCOPY(MOX_TAGVARIANT* destination, const MOX_TAGVARIANT* source) {
    return ::MOXVARIANTCOPYEX(CurrentInstance(), destination, source);
}

MOXSTATUS kx::host::entries::MOXVARIANTCOPYEX(HMOX instance, MOX_TAGVARIANT* destination,
                                              const MOX_TAGVARIANT* source) {
    if (destination == nullptr || source == nullptr) return kNullArgument;
    Variant checkedSource = VariantAt(source);
    ForgetFreedText(checkedSource);
    ForgetFreedText(VariantAt(destination));
    return ExportStatus([&] { return _MOXVARIANTCOPY(ContextOf(instance), VariantAt(destination), checkedSource); });
}

MOXSTATUS kx::host::entries::MOXVARIANTCHANGETYPE(MOX_TAGVARIANT* destination, const MOX_TAGVARIANT* source,
                                                  uint16_t flags, uint16_t type) {
    return ::MOXVARIANTCHANGETYPEEX(CurrentInstance(), destination, source, flags, type);
}

MOXSTATUS kx::host::entries::MOXVARIANTCHANGETYPEEX(HMOX instance, MOX_TAGVARIANT* destination,
                                                    const MOX_TAGVARIANT* source, uint16_t, uint16_t type) {
    if (destination == nullptr || source == nullptr) return kNullArgument;
    ForgetFreedText(VariantAt(destination));
    // Converted in place, the source is the destination and has just been checked.
    Variant checkedSource = VariantAt(source);
    ForgetFreedText(checkedSource);
    const Variant& from = destination == source ? VariantAt(destination) : checkedSource;
    const EngineFpuScope fpu;
    return ExportStatus(
        [&] { return _MOXVARIANTCHANGETYPE(ContextOf(instance), VariantAt(destination), from, VarType{type}); });
}

StringDescr kx::host::entries::MOXCREATESTRINGDESCR(HMOXTHREAD handle, const char* text, uint16_t length) {
    moxThread* thread = moxThread::fromHandle(handle);
    if (thread == nullptr) return {};
    return text != nullptr ? MakeStringDescr(thread->heap(), {text, length}) : MakeStringDescr(thread->heap(), length);
}

StringDescr kx::host::entries::MOXCREATESZDESCR(HMOXTHREAD thread, const char* text) {
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    return length <= kMaxDescrLength ? ::MOXCREATESTRINGDESCR(thread, text, static_cast<uint16_t>(length))
                                     : StringDescr{};
}

MOXSTATUS kx::host::entries::MOXSETSTRINGDESCR(HMOXTHREAD handle, StringDescr* descriptor, const char* text,
                                               uint16_t length) {
    if (length == 0) return ::MOXFREEDESCR(descriptor);
    if (descriptor == nullptr || text == nullptr) return kNullArgument;
    ForgetFreedText(*descriptor);
    // The shared descriptor is made on first use, which may find no memory: then it is 7, and nothing has changed.
    return ExportStatus([&] {
        // Every "" in the process is this one descriptor.
        if (descriptor == SharedEmptyDescr()) return Error::InvalidProcedureCall;
        // A descriptor that owns a text stays in that text's heap, and so needs no thread.
        moxHeapObject* heap = descriptor->flags == kDescrOwned ? HeapOf(CharsOf(*descriptor)) : nullptr;
        if (moxThread* thread = moxThread::fromHandle(handle); heap == nullptr && thread != nullptr) {
            heap = &thread->heap();
        }
        return heap != nullptr ? SetStringDescr(*heap, *descriptor, {text, length}) : Error::OutOfMemory;
    });
}

MOXSTATUS kx::host::entries::MOXFREEDESCR(StringDescr* descriptor) {
    if (descriptor == nullptr) return 0;
    ForgetFreedText(*descriptor);
    FreeStringDescr(*descriptor);
    return 0;
}
