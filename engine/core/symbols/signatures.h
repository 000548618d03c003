// Signatures: checksums over declarations, by which modules compiled apart are checked against each other.
// Compiled modules store them, so not one byte of what is summed may change.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/core/modules/module_format.h"
#include "engine/core/values/type_handle.h"

namespace kx {

class Instance;

/// What the number word of a type refers to: `owner`'s classes for objects, else one of a module's `types`.
struct SignatureScope {
    const Instance& owner;
    std::span<const TypeDescriptor> types{};
};

/// Of a variable's type. A record counts by its name alone.
uint32_t SignatureOfType(const SignatureScope& scope, TypeHandle type);

/// Of a constant; `value` is a number's bytes or a string's characters.
uint32_t SignatureOfConst(uint16_t typeWord, std::span<const uint8_t> value);

/// Of a record type: its name, and the types of its members in order.
uint32_t SignatureOfUserType(const SignatureScope& scope, const TypeDescriptor& record);

/// Of an extension type.
uint32_t SignatureOfGlobal(std::string_view typeName);

/// Of a procedure's name and prototype.
uint32_t SignatureOfProc(const SignatureScope& scope, std::string_view name, TypeHandle resultType,
                         std::span<const TypeHandle> parameterTypes);

}  // namespace kx
