// The Find, Find Next and Replace commands of an edit control, with their dialogs.
#pragma once

#include <functional>

#include "editor/model/find.h"
#include "editor/ui/edit_control.h"

namespace kx::editor {

class Finder {
public:
    Finder(EditControl& control, EditorSettings& settings);

    /// These are false when the user has to be told that nothing was found.
    bool LEM_FIND(bool again) { return again ? findAgain() : FindWithDialog(); }
    bool LEM_REPLACE() { return ReplaceWithDialog(); }
    bool LEM_CANFINDNEXT() const { return CanFindNext(context_); }

    /// A search handles events while it waits or works, and nothing else may touch the text until it is over.
    bool isSearching() const { return search_ != nullptr; }
    /// Ends the search that is under way. `afterwards` is called from the event loop once it has.
    void interrupt(std::function<void()> afterwards);

private:
    class Search;

    bool FindWithDialog();
    bool ReplaceWithDialog();
    bool findAgain();

    EditControl& control_;
    EditorSettings& settings_;
    FindContext context_;
    Search* search_ = nullptr;
};

}  // namespace kx::editor
