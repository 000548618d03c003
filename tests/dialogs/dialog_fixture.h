// An instance in a Qt host without a screen. The host creates the dialogs, and so knows their windows.
#pragma once

#include "tests/support/engine_fixture.h"

namespace kx::test {

class DialogTest : public EngineTest {
protected:
    static constexpr MOXSTATUS kSuspended = -1083;

    DialogTest();

    /// Runs a script until it waits for the user, with the instance set to suspend it then.
    MOXSTATUS start(std::string_view source, uint32_t moreFlags = 0);
    /// Gives the newest dialog a command, and resumes the thread.
    MOXSTATUS command(uint16_t id, uint16_t message = MOX_DIALOG_COMMAND);
    MOXSTATUS resume() { return MOXRESUMETHREAD(thread(), MOX_RESUME_RETRY); }

    /// How many windows are on the screen.
    static int shownWindows();

    static inline std::vector<HMOXDIALOG> windows;
    /// If set, it is given each template first, and may change it.
    static inline std::function<void(std::string&)> onTemplate;
    /// What scripts have printed since `start`.
    static inline std::string output;
};

}  // namespace kx::test
