// Between our values and the body of a message.
#pragma once

#include <systemd/sd-bus.h>

#include <vector>

#include "platform/bus/message.h"

namespace kx::platform {

/// False for what the bus cannot carry, such as an ill-formed text or path.
bool AppendValues(sd_bus_message* message, const std::vector<BusValue>& values);

/// Reads to the end of the message, or of the container that has been entered.
bool ReadValues(sd_bus_message* message, std::vector<BusValue>& values);

}  // namespace kx::platform
