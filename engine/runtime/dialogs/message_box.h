// The message box. It is a dialog like any other, so it waits as they do and has the engine's texts and font.
#pragma once

#include <functional>

#include "engine/core/values/variant.h"
#include "engine/runtime/dialogs/dialog_run.h"

namespace kx::runtime {

/// A message as its label shows it: the lines, with a line feed between each two, and their size in pixels and lines.
struct MessageLines {
    std::string text;
    platform::Size size;
};

/// Breaks `text` between words at `wrapWidth`, which a long word may exceed. A line wider than `longestLine`, which is
/// a long word or one that ends before a line break, makes it be broken at `longestLine` instead: between words where
/// it can, else inside a word.
MessageLines BreakMessageText(std::string_view text, int wrapWidth, int longestLine,
                              const std::function<int(std::string_view)>& widthOf);

/// Gives the button: 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No. Suspends like RunUserDialog.
int16_t RunMessageBox(moxThread& thread, std::string_view text, uint16_t buttons, std::string_view title,
                      Waiting waiting);

/// Tells the user of a failure when no script is running, or even no instance exists. False if no box can be shown.
bool ShowFailure(std::string_view text, std::string_view title) noexcept;

int16_t msgBox(moxThread& thread, std::string_view prompt, const Variant& buttons, std::string_view title);
int16_t msgBoxPromptOnly(moxThread& thread, std::string_view prompt);

}  // namespace kx::runtime
