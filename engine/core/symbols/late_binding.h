// Late-bound access: walks a chain such as a.b(1, 2).c through the _dynamicInvoke members of the objects on the way.
// Nothing here throws. A failure is an error posted on the context, which the caller raises.
#pragma once

#include <kx/classes.h>

#include <cstdint>

#include "engine/core/values/variant.h"

namespace kx {

class Instance;
class MOXCONTEXT;

/// A member chain is a string of elements ended by a zero byte. A name element is its length (the NUL included)
/// and the lower-case name. An argument element is a count; with kNamedArguments, a count of names and the names,
/// written like name elements, follow.
namespace chain_element {
inline constexpr uint8_t kCountMask = 0x3F;
inline constexpr uint8_t kArguments = 0x40;
inline constexpr uint8_t kBang = 0x80;            ///< On a name: it was written after "!".
inline constexpr uint8_t kNamedArguments = 0x80;  ///< On an argument element.
}  // namespace chain_element

/// What is wanted of the last member; none of them is a plain read.
namespace member_access {
inline constexpr uint16_t kStore = 1;
inline constexpr uint16_t kByReference = 2;  ///< Set, or a read that wants an object.
inline constexpr uint16_t kNoResult = 4;
inline constexpr uint16_t kNoDefaultMember = 8;  ///< An object at the end is handed back as it is.
}  // namespace member_access

/// Where a walk found its last member, so that a by-reference argument can be written back to it.
struct MemberBinding {
    const uint8_t* nameElement = nullptr;  ///< Null for the default member.
    const uint8_t* argumentElement = nullptr;
    Variant* arguments = nullptr;  ///< Points into the values given to the walk.
    Variant object{};              ///< Empty when the walk reached no member.
    bool nested = false;  ///< The walk produced `object`: the owner of the binding must release that reference.
};

/// Walks `chain` (null for an empty one) from `object`. Each argument element takes its count of `arguments`, in
/// chain order. `value` is the value to store, which stays the caller's, or an Empty variant for the result, which
/// the caller then owns; with kNoResult it comes back Empty. Posts 438 for a member that does not exist.
void AccessMemberChain(MOXCONTEXT& context, const Variant& object, const uint8_t* chain, Variant* arguments,
                       Variant& value, uint16_t access, MemberBinding* binding);

/// Puts `value` back into the member that `binding` remembers. An object is not put, and a refusal is no error.
void StoreThroughBinding(MOXCONTEXT& context, const MemberBinding& binding, const Variant& value);

/// Reads the default member of `object` into `result`. MOX_INVOKE_DONE, or the bits of a refusal.
int16_t GetObjectDefaultValue(MOXCONTEXT& context, const Variant& object, Variant& result);

/// The routine through which objects of the class are late-bound, or null.
MOXDYNAMICINVOKEPROC FindDynamicInvoke(const Instance& instance, uint16_t classNumber, const void* object);

/// The element after `element`; the end byte is its own successor.
const uint8_t* SkipChainElement(const uint8_t* element);

}  // namespace kx
