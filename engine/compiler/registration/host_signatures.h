// Turns the host's description of a routine into a signature: for its procedures, and for the methods of data types.
#pragma once

#include <kx/base.h>

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/core/symbols/proc_record.h"

namespace kx::compiler {

/// The arguments of MOXREGISTERDLLPROCEX2.
struct HostRoutine {
    uint16_t flags = 0;
    std::string_view specification;  ///< Its names spelt in the code page.
    int count = 0;
    const MOXTYPE* types = nullptr;
    const char* library = nullptr;
    int16_t ordinal = 0;
    const char* entry = nullptr;
};

struct NamedSignature {
    std::string_view name;  ///< Lies in the routine's specification.
    std::shared_ptr<ProcRecord> record;
};

/// `dataType` is the type whose method the routine is, or zero. Throws a RaisedError for a faulty description.
NamedSignature BuildHostSignature(const Instance& instance, const HostRoutine& routine, bool permanent,
                                  TypeHandle dataType = {});

/// `type`, in which MOX_TYPE_THIS_ADT has become `dataType`.
MOXTYPE WithOwnDataType(MOXTYPE type, TypeHandle dataType);

/// Throws a RaisedError for a name that a module could not store.
std::string_view HostLibraryName(const char* library);

}  // namespace kx::compiler
