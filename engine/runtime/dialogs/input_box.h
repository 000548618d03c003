// The box that asks for one line of text: for InputBox and PasswordBox, for the console, and for hosts.
#pragma once

#include "engine/core/values/variant.h"
#include "engine/runtime/dialogs/dialog_run.h"

namespace kx::runtime {

struct InputRequest {
    std::string_view prompt;
    std::string_view title;
    std::string_view defaultText;
    platform::Point position{kNotGiven, kNotGiven};  ///< In dialog units, on the screen.
    bool hidesText = false;
};

/// Gives what was entered; nothing after Cancel. Suspends like RunUserDialog.
std::string RunInputBox(moxThread& thread, const InputRequest& request, Waiting waiting);

std::string inputBox(moxThread& thread, const Variant& prompt, const Variant& title, const Variant& defaultText,
                     const Variant& x, const Variant& y);
std::string passwordBox(moxThread& thread, const Variant& prompt, const Variant& title, const Variant& defaultText,
                        const Variant& x, const Variant& y);

}  // namespace kx::runtime
