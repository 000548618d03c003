// A client's script editor, as the host sees it: starting it, telling it of runs, and carrying on without it.
#pragma once

#include <kx/editor.h>

#include <bitset>
#include <memory>
#include <string>

#include "engine/core/values/errors.h"

namespace kx::host {

struct ClientRecord;
class EditorLink;

struct Editor {
    std::shared_ptr<EditorLink> link;  ///< To the last one started, which may have gone.
    uintptr_t window = 0;
    bool isModal = false;
    std::bitset<MOX_BREAKPOINT_SLOTS> breakpoints;  ///< The slots that it has set.
};

/// Tells the host of the editor's window. With 0 the editor has gone, and leaves nothing behind that holds up a script.
/// The host may end the client meanwhile.
void SetEditorWindow(ClientRecord& client, uintptr_t window);

/// From its start until it closes or is lost.
bool HasEditor(const ClientRecord& client);

/// Whether the editor is waiting for something that is under way in the client.
bool IsServingEditor(const ClientRecord& client);

/// Closes the link and lets the editor live on.
void DropEditor(ClientRecord& client);

// These wait for the editor, and do nothing without one.

/// The editor's reason for refusing the run, if it does.
Error AnnounceRun(ClientRecord& client, const std::string& path);
void AnnounceRunEnd(ClientRecord& client, bool hasFailed);
void AnnounceRunState(ClientRecord& client, Error code);

/// An id is never used twice, as an address would be. Null and 0 stand for each other, and for what is gone.
KXTHREADID IdOfThread(HMOXTHREAD thread);
HMOXTHREAD ThreadOfId(const ClientRecord& client, KXTHREADID id);

}  // namespace kx::host
