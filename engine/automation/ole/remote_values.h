// Automation values on the bus, where each is a pair of its type number and its value: "(qv)".
// Nothing that a server sends is trusted to be of the type that it claims.
#pragma once

#include <optional>

#include "engine/automation/ole/remote_object.h"
#include "platform/bus/message.h"

namespace kx::automation {

/// The arguments first to last; nothing if one cannot travel.
std::optional<platform::BusValue> EncodeArguments(const RemoteServer& server, const DISPPARAMS& parameters);

/// Stores a call's result, unless `result` is null, and the new values of its by-reference arguments. After a failure
/// nothing has been stored. Either way, every object in the reply has been taken over or released.
HRESULT DecodeResults(const RemoteServer& server, const platform::BusValue& returned, const platform::BusValue& changed,
                      const DISPPARAMS& parameters, VARIANT* result);

}  // namespace kx::automation
