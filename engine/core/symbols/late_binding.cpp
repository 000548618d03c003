// The walk along a member chain. An object may refuse any step, and the walk then tries what the script could also
// have meant: the member without its arguments, or the same step on the value of the default member.
// Every value that the walk produces is released on the way back, unless it is handed to the caller.
#include "engine/core/symbols/late_binding.h"

#include <algorithm>
#include <array>

#include "engine/core/instance/instance.h"
#include "engine/core/symbols/class_registry.h"

namespace kx {
namespace {

using namespace chain_element;

constexpr uint8_t kEmptyChain[] = {0};
constexpr int kMaxExpansions = 10;

bool IsEnd(const uint8_t* element) {
    return *element == 0;
}

bool IsArguments(const uint8_t* element) {
    return (*element & kArguments) != 0;
}

bool IsName(const uint8_t* element) {
    return !IsEnd(element) && !IsArguments(element);
}

int CountOf(const uint8_t* element) {
    return element ? *element & kCountMask : 0;
}

const char* NameOf(const uint8_t* element) {
    return element ? reinterpret_cast<const char*>(element + 1) : nullptr;
}

const uint8_t* SkipName(const uint8_t* element) {
    return element + 1 + CountOf(element);
}

using ArgumentNames = std::array<const char*, kCountMask>;

int CollectArgumentNames(const uint8_t* element, ArgumentNames& names) {
    if (!element || !(*element & kNamedArguments)) return 0;
    const int count = CountOf(element + 1);
    const uint8_t* name = element + 2;
    for (int index = 0; index < count; ++index, name = SkipName(name)) names[index] = NameOf(name);
    return count;
}

/// One member as the chain names it. Either element may be null.
struct Member {
    const uint8_t* name = nullptr;
    const uint8_t* argumentElement = nullptr;
    Variant* arguments = nullptr;
};

/// An object with the routine that late-binds it.
class Receiver {
public:
    Receiver(MOXCONTEXT& context, const Variant& object) : context_(context), object_(object) {
        if (object.is(VarType::Object) && object.value.object && context.instance()) {
            routine_ = FindDynamicInvoke(*context.instance(), object.classWord, object.value.object);
        }
    }

    bool isLateBound() const { return routine_ != nullptr; }
    const Variant& object() const { return object_; }

    int16_t call(const Member& member, uint16_t invokeKinds, Variant* result) const {
        return invoke(member, CountOf(member.argumentElement), member.arguments, invokeKinds, result);
    }

    int16_t StoreThroughMember(const Member& member, const Variant& value, uint16_t invokeKind) const {
        const int count = CountOf(member.argumentElement);
        std::array<Variant, kCountMask + 1> values;
        values[0] = value;
        std::copy_n(member.arguments, count, values.begin() + 1);
        return invoke(member, count + 1, values.data(), invokeKind, nullptr);
    }

private:
    int16_t invoke(const Member& member, int count, Variant* values, uint16_t invokeKinds, Variant* result) const {
        ArgumentNames names;
        const int nameCount = CollectArgumentNames(member.argumentElement, names);
        const bool bang = member.name && (*member.name & kBang);
        return routine_(object_.value.object, object_.classWord, NameOf(member.name), static_cast<int16_t>(count),
                        count ? values : nullptr, static_cast<int16_t>(nameCount), nameCount ? names.data() : nullptr,
                        invokeKinds, result, bang, context_.handle());
    }

    MOXCONTEXT& context_;
    Variant object_;
    MOXDYNAMICINVOKEPROC routine_ = nullptr;
};

class ChainWalk {
public:
    ChainWalk(MOXCONTEXT& context, Variant& value, uint16_t access, MemberBinding* binding)
        : context_(context), value_(value), access_(access), binding_(binding) {}

    /// True when the walk is over, be it with an error; false when this way leads nowhere.
    /// `produced` is `start` itself if the walk owns it, and null for the caller's object.
    bool walk(const Variant& start, ScopedVariant* produced, const uint8_t* element, Variant* arguments) {
        ScopedVariant expanded{context_};
        const Variant* current = &start;
        for (int expansions = 0;; ++expansions) {
            if (IsEnd(element) && finishes(*current, produced)) return true;
            if (current->is(VarType::Object) && !current->value.object) {
                SetContextError(context_, Error::ObjectNotAssigned);
                return true;
            }
            Step step{Receiver{context_, *current}, produced != nullptr};
            if (!step.receiver.isLateBound()) return false;
            if (takes(step, element, arguments)) return true;
            if (step.memberExists || expansions == kMaxExpansions) return false;

            ScopedVariant defaultValue{context_};
            const int16_t answer = step.receiver.call({}, MOX_INVOKE_METHOD | MOX_INVOKE_GET, &defaultValue);
            if (context_.hasPendingError()) return true;
            if (answer != MOX_INVOKE_DONE) return false;
            if (IsEnd(element)) bind(step, {});
            ReplaceVariant(context_, expanded, defaultValue.release());
            if (context_.hasPendingError()) return true;
            current = produced = &expanded;
        }
    }

private:
    /// What has been learnt of one object on the way.
    struct Step {
        Receiver receiver;
        bool nested;  ///< The walk produced the object.
        bool memberExists = false;
        bool memberUnknown = false;
    };

    bool wants(uint16_t access) const { return (access_ & access) != 0; }

    /// At the end of the chain: whether `current` is what was asked for.
    bool finishes(const Variant& current, ScopedVariant* produced) {
        if (wants(member_access::kNoResult)) return true;
        if (wants(member_access::kStore)) return false;
        if (current.is(VarType::Object) != wants(member_access::kByReference) &&
            !wants(member_access::kNoDefaultMember))
            return false;
        if (produced) {
            value_ = produced->release();
        } else if (const Error error = _MOXVARIANTCOPY(context_, value_, current); Failed(error)) {
            if (!context_.hasPendingError()) SetContextError(context_, error);
        }
        return true;
    }

    /// Tries the readings of the chain's next member on one object, best first.
    bool takes(Step& step, const uint8_t* element, Variant* arguments) {
        const uint8_t* name = IsName(element) ? element : nullptr;
        const uint8_t* afterName = name ? SkipName(name) : element;
        const uint8_t* argumentElement = IsArguments(afterName) ? afterName : nullptr;
        const uint8_t* rest = argumentElement ? SkipChainElement(argumentElement) : afterName;
        const Member whole{name, argumentElement, arguments};

        if (wants(member_access::kStore) && IsEnd(rest)) {
            const uint16_t invokeKind = wants(member_access::kByReference) ? MOX_INVOKE_PUTREF : MOX_INVOKE_PUT;
            if (succeeded(step, step.receiver.StoreThroughMember(whole, value_, invokeKind))) return true;
            if (context_.hasPendingError()) return true;
        }
        if (argumentElement && !step.memberUnknown && reads(step, whole, rest, arguments + CountOf(argumentElement))) {
            return true;
        }
        // The arguments, if any, are then for the default member of the value.
        return name && !step.memberUnknown && reads(step, {name}, afterName, arguments);
    }

    /// Reads one member and walks on from its value.
    bool reads(Step& step, const Member& member, const uint8_t* rest, Variant* restArguments) {
        ScopedVariant result{context_};
        const int16_t answer = IsEnd(rest) && wants(member_access::kNoResult)
                                   ? step.receiver.call(member, MOX_INVOKE_METHOD, nullptr)
                                   : step.receiver.call(member, MOX_INVOKE_METHOD | MOX_INVOKE_GET, &result);
        if (context_.hasPendingError()) return true;
        if (!succeeded(step, answer)) return false;
        if (IsEnd(rest)) bind(step, member);
        return walk(result, &result, rest, restArguments) || context_.hasPendingError();
    }

    static bool succeeded(Step& step, int16_t answer) {
        if (answer == MOX_INVOKE_DONE) return true;
        step.memberExists |= (answer & MOX_INVOKE_MEMBER_EXISTS) != 0;
        step.memberUnknown |= (answer & MOX_INVOKE_UNKNOWN_MEMBER) != 0;
        return false;
    }

    void bind(const Step& step, const Member& member) {
        if (!binding_) return;
        const ScopedVariant previous{context_, binding_->nested ? binding_->object : Variant{}};
        *binding_ = {member.name, member.argumentElement, member.arguments, {}, step.nested};
        if (step.nested) {
            _MOXVARIANTCOPY(context_, binding_->object, step.receiver.object());
        } else {
            binding_->object = step.receiver.object();
        }
    }

    MOXCONTEXT& context_;
    Variant& value_;
    uint16_t access_;
    MemberBinding* binding_;
};

}  // namespace

const uint8_t* SkipChainElement(const uint8_t* element) {
    if (IsEnd(element)) return element;
    if (IsName(element)) return SkipName(element);
    if (!(*element & kNamedArguments)) return element + 1;
    const uint8_t* next = element + 2;
    for (int names = CountOf(element + 1); names > 0; --names) next = SkipName(next);
    return next;
}

MOXDYNAMICINVOKEPROC FindDynamicInvoke(const Instance& instance, uint16_t classNumber, const void* object) {
    return reinterpret_cast<MOXDYNAMICINVOKEPROC>(
        GetSpecialRoutine(instance, classNumber, SpecialMember::DynamicInvoke, object));
}

void AccessMemberChain(MOXCONTEXT& context, const Variant& object, const uint8_t* chain, Variant* arguments,
                       Variant& value, uint16_t access, MemberBinding* binding) {
    if (binding) *binding = {};
    const bool over =
        ChainWalk{context, value, access, binding}.walk(object, nullptr, chain ? chain : kEmptyChain, arguments);
    if (access & member_access::kNoResult) _MOXVARIANTCLEAR(context, value);
    if (!over && !context.hasPendingError()) SetContextError(context, Error::NoSuchMember);
}

void StoreThroughBinding(MOXCONTEXT& context, const MemberBinding& binding, const Variant& value) {
    const Receiver receiver{context, binding.object};
    if (value.is(VarType::Object) || !receiver.isLateBound()) return;
    const Member member{binding.nameElement, binding.argumentElement, binding.arguments};
    const bool refused = receiver.StoreThroughMember(member, value, MOX_INVOKE_PUT) != MOX_INVOKE_DONE;
    // A read-only member is no fault of the script's; a halt that was posted meanwhile must stand.
    if (refused && context.pending.priority <= 0) ResetContextError(context);
}

int16_t GetObjectDefaultValue(MOXCONTEXT& context, const Variant& object, Variant& result) {
    if (!object.is(VarType::Object)) return MOX_INVOKE_FAILED;
    const Receiver receiver{context, object};
    return receiver.isLateBound() ? receiver.call({}, MOX_INVOKE_GET, &result) : int16_t{MOX_INVOKE_MEMBER_EXISTS};
}

}  // namespace kx
