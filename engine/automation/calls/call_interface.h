// What the argument codes and the result type of a call come to in the platform's C convention, worked out once.
#pragma once

#include <ffi.h>
#include <kx/invoke.h>

#include <cstdint>
#include <vector>

#include "engine/core/interpreter/call_site.h"
#include "engine/core/values/type_handle.h"

namespace kx::automation {

class CallInterface final : public CallSite {
public:
    /// How a slot becomes an argument.
    enum class Passing : uint8_t {
        AsItIs,  ///< Floating-point numbers, Currency and variants by value.
        // Whole numbers and addresses are widened, so that a routine may as well declare a long or a pointer.
        Byte,
        Word,
        Long,
        Object,
        Result,
        // These need something that lasts for the call and is looked at afterwards.
        ObjectVariable,
        OleText,
        OleTextVariable,
        OleVariant,
        OleVariantVariable,
    };

    struct Parameter {
        Passing passing;
        uint16_t depth;  ///< How far below the end of the argument area its slot begins.
    };

    /// Raises error 51 for a record that makes no sense.
    explicit CallInterface(const InvokeRecord& record);

    /// The convention that it was worked out for. The host may map the declared one to another at any time.
    uint16_t convention;
    bool isOleForm = false;
    bool hasResultParameter = false;
    bool needsShadows = false;
    TypeCode resultType;
    std::vector<Parameter> parameters;
    ffi_cif description{};

private:
    std::vector<ffi_type*> types_;
};

/// The C type of a value that fits one register; null for any other.
ffi_type* NativeTypeOf(TypeCode type);

}  // namespace kx::automation
