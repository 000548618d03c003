// Shows a dialog and waits until it closes: in the pump, or by suspending the thread if the host wants that.
#pragma once

#include "engine/runtime/dialogs/running_dialog.h"

namespace kx::runtime {

enum class Waiting {
    MaySuspend,
    Blocks,  ///< The caller cannot be called again.
};

/// Whether the thread is back from a suspension that RunUserDialog asked for.
bool IsResumingDialog(const moxThread& thread);

/// Gives nothing when the thread is to be suspended; the caller then calls again when it resumes, and the description
/// and record of the first call still apply. Raises every failure but Cancel.
std::optional<RunningDialog::Outcome> RunUserDialog(moxThread& thread,
                                                    std::shared_ptr<const DialogDescription> description,
                                                    DialogRecord record, Waiting waiting);

/// The Dialog statement, which raises 102 for Cancel, and the Dialog function.
void dialogStatement(moxThread& thread, void* record, StringDescr& handle);
int16_t dialogFunction(moxThread& thread, void* record, StringDescr& handle);

}  // namespace kx::runtime
