// What a native routine is given in place of the script's own variable, where that is not in the form it expects:
// a pointer for an object's handle, a script string for a descriptor, a copy of a variant. Shadows last as long as the
// call, suspensions included, and own what they hold.
#pragma once

#include <memory>
#include <vector>

#include "engine/automation/calls/call_interface.h"
#include "engine/core/values/context.h"
#include "engine/core/values/variant.h"

namespace kx::automation {

class ShadowArguments {
public:
    /// Makes the shadows of the arguments below `areaEnd`. Raises 7.
    static std::unique_ptr<ShadowArguments> Make(Context& context, const CallInterface& interface, std::byte* areaEnd);

    ShadowArguments(Context& context, size_t count) : context_{context}, shadows_(count) {}
    ShadowArguments(const ShadowArguments&) = delete;
    ShadowArguments& operator=(const ShadowArguments&) = delete;
    ~ShadowArguments();

    /// Where the value to pass for a parameter with a shadow is.
    void* argument(size_t index) { return &shadows_[index].argument; }

    /// Gives the variables what the routine has left in their shadows. A failure is left pending.
    void writeBack();

private:
    struct Shadow {
        CallInterface::Passing passing = CallInterface::Passing::AsItIs;
        void* variable = nullptr;  ///< Null where nothing is written back.
        Variant value{};
        union {
            void* pointer;
            MOX_TAGVARIANT variant;
        } argument{};
    };

    void fill(Shadow& shadow, const std::byte* slot);
    void shadowVariant(Shadow& shadow, Variant* variable);
    Error writeBack(Shadow& shadow);

    Context& context_;
    std::vector<Shadow> shadows_;  ///< One for each parameter.
};

}  // namespace kx::automation
