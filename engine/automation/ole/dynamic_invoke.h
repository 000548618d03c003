// Late-bound access to the members of automation objects.
#pragma once

#include <kx/classes.h>

namespace kx::automation {

/// The _DynamicInvoke member of the class `object`; a MOXDYNAMICINVOKEPROC.
int16_t DynamicInvoke(void* object, uint16_t classNumber, const char* name, int16_t argumentCount,
                      MOX_TAGVARIANT* arguments, int16_t nameCount, const char* const* names, uint16_t invokeKinds,
                      MOX_TAGVARIANT* result, int16_t bang, MOX_HCONTEXT context) noexcept;

}  // namespace kx::automation
