// Checks of what the host hands to the registration calls. Each throws the RaisedError that the call then returns, and
// a call inserts its symbol only as its last step, so that a failure registers nothing.
#pragma once

#include <kx/base.h>

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/core/values/error_sink.h"
#include "engine/core/values/type_handle.h"

namespace kx::compiler {

/// Ends the registration with `error` unless that is none.
inline void RefuseOn(Error error) {
    if (Failed(error)) throw RaisedError{error};
}

inline void Require(bool condition, Error otherwise) {
    if (!condition) throw RaisedError{otherwise};
}

template <class Entry>
std::span<const Entry> HostTable(const Entry* entries, int count) {
    Require(count == 0 || (count > 0 && entries != nullptr), Error::InvalidProcedureCall);
    return {entries, static_cast<size_t>(count)};
}

/// Null counts as empty.
inline std::string_view HostText(const char* text) {
    return text != nullptr ? text : "";
}

/// A name that a script could write: neither empty nor too long.
std::string_view CheckedName(std::string_view name);

/// A type for a signature. What is permanent cannot use a type that ends with the compile in progress.
TypeHandle HostType(const Instance& instance, MOXTYPE type, bool permanent);
/// A type for a variable or member, which must be a value type and exist.
TypeHandle HostStorageType(const Instance& instance, MOXTYPE type, bool permanent);

}  // namespace kx::compiler
