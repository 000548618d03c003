// The arguments of one call through IDispatch. The server gets copies of strings and variants, which this object
// owns; those that stand for a script's variable go back into it after a call that succeeds.
#pragma once

#include <kx/automation.h>

#include <span>
#include <vector>

#include "engine/core/values/context.h"
#include "engine/core/values/object_handle.h"
#include "engine/core/values/variant.h"

namespace kx::automation {

class DispatchArguments {
public:
    /// There is room for `capacity` arguments, which are added first to last. Adding one raises 7, or 439 for an object
    /// that is not an automation object.
    DispatchArguments(Context& context, size_t capacity);
    DispatchArguments(const DispatchArguments&) = delete;
    DispatchArguments& operator=(const DispatchArguments&) = delete;
    ~DispatchArguments();

    /// A value, or a reference to one.
    void add(const Variant& argument);
    /// An automation object, which is only lent.
    void addObject(void* object);
    void addObjectVariable(ObjectSlot& variable);
    void addText(std::string_view text);
    /// A reference to a copy of the text, which goes back into `variable` unless that is null.
    void addTextReference(std::string_view text, StringDescr* variable);

    DISPPARAMS parameters(std::span<const DISPID> names);

    /// Raises 7.
    void writeBack();

private:
    /// What an argument owns or points to, and the variable that it stands for, if any.
    struct Shadow {
        Variant value{};
        Variant* variant = nullptr;
        StringDescr* text = nullptr;
        ObjectSlot* object = nullptr;
    };

    Shadow& nextShadow() { return shadows_[count_]; }
    void push(const Variant& argument) { arguments_[arguments_.size() - ++count_] = argument; }
    const Variant& copyOf(const Variant& value);

    Context& context_;
    std::vector<Variant> arguments_;  ///< Filled from the end, since IDispatch wants the last one first.
    std::vector<Shadow> shadows_;
    size_t count_ = 0;
};

}  // namespace kx::automation
