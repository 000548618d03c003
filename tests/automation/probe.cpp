/*
 * Gives tests an IDispatch that logs what it is asked and answers as the test wishes. Offering a
 * probe registers a routine under a script name and notes the probe in a shared pointer, so
 * scripts get the one offered last, and it must outlive them. Name lookups and calls go into one
 * log in the order of their arrival, and the test's callback, if set, then decides the outcome.
 */
#include "tests/automation/probe.h"

#include <gtest/gtest.h>
#include <kx/registration.h>

namespace kx::test {
namespace {

Probe* offered;

Probe& ProbeAt(void* self) {
    return *static_cast<Probe*>(self);
}

std::string Show(const VARIANT& argument) {
    VARIANT text{};
    // Objects are shown by type number alone, as is whatever cannot become text: a Long by
    // reference is "&3=0", an object "9".
    const bool isText =
        (argument.type & ~VT_BYREF) != VT_DISPATCH && MOXVARIANTCHANGETYPE(&text, &argument, 0, VT_BSTR) == 0;
    const std::string shown = (argument.type & VT_BYREF ? "&" : "") + std::to_string(argument.type & ~VT_BYREF) +
                              (isText && text.value.string ? std::string{"="} + text.value.string : "");
    KXCLEARVARIANT(&text);
    return shown;
}

HRESULT Query(void* self, const GUID*, void** object) {
    ++ProbeAt(self).references;
    *object = self;
    return S_OK;
}

HRESULT NumberNames(void* self, const char* const* names, uint16_t count, DISPID* ids) {
    for (uint16_t index = 0; index < count; ++index) {
        ProbeAt(self).log.append(names[index]).append(" ");
        // A name's number is its length, so "go" is 2 and "far" is 3; names of equal length cannot
        // be told apart.
        ids[index] = static_cast<DISPID>(strlen(names[index]));
    }
    return S_OK;
}

HRESULT Invoke(void* self, DISPID member, uint16_t kinds, const DISPPARAMS* call, VARIANT* result,
               EXCEPINFO* exception) {
    Probe& probe = ProbeAt(self);
    probe.log += std::to_string(member) + ":" + std::to_string(kinds) + "(";
    for (uint16_t index = 0; index < call->argumentCount; ++index) {
        if (index > 0) probe.log += ",";
        // Named arguments come first in the array, so names[index] belongs to arguments[index].
        if (index < call->nameCount) probe.log += "[" + std::to_string(call->names[index]) + "]";
        probe.log += Show(call->arguments[index]);
    }
    probe.log += result ? ")? " : ") ";
    return probe.answer ? probe.answer(*call, result, *exception) : S_OK;
}

// Releasing only counts down; the probe belongs to the test and is not deleted at zero.
constexpr IDispatchTable kTable{{Query, [](void* self) { return ++ProbeAt(self).references; },
                                 [](void* self) { return --ProbeAt(self).references; }},
                                NumberNames,
                                Invoke};

void* GiveProbe() {
    ++offered->references;
    return offered;
}

}  // namespace

Probe::Probe() : IDispatch{&kTable} {}

void Probe::offer(HMOX instance, const char* name, MOXTYPE type) {
    offered = this;
    EXPECT_EQ(MOXREGISTERDLLPROCEX(instance, MOX_PROC_ADDRESS, name, 0, &type, MOX_PROC_ROUTINE(GiveProbe), 0), 0);
}

}  // namespace kx::test
