// Driving other programs: SendKeys types into whatever window has the keyboard, and AppActivate chooses that window.
#pragma once

#include <cstdint>
#include <string_view>

namespace kx {
class Instance;
class moxThread;
}  // namespace kx

namespace kx::runtime {

void sendKeys(moxThread& thread, std::string_view keys, int16_t wait);

/// Discards the keys that are waiting, if this instance sent the last of them.
void StopSendingKeys(Instance& instance);

/// `title` is a whole caption, in any case. A window that shows a modal dialog gives way to that dialog.
void appActivate(moxThread& thread, std::string_view title);

}  // namespace kx::runtime
