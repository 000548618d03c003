/*
 * Finds the encoding of the module a thread is running and converts text from outside by it; the
 * overloads all end in the lookup that takes a thread.
 */
#include "engine/core/instance/incoming_text.h"

#include "engine/core/instance/thread.h"
#include "engine/core/modules/module.h"

namespace kx {

platform::ScriptEncoding RunningEncoding(const moxThread* thread) {
    // The machine has a module to ask only while it has a frame.
    if (thread == nullptr || !thread->machine.hasFrame()) return platform::ScriptEncoding::Utf8;
    return thread->machine.module().encoding;
}

platform::ScriptEncoding moxThread::textEncoding() const {
    return RunningEncoding(this);
}

platform::ScriptEncoding RunningEncoding() {
    return RunningEncoding(CurrentThread());
}

std::string IncomingText(const moxThread* thread, std::string_view text) {
    return platform::IncomingText(text, RunningEncoding(thread));
}

}  // namespace kx
