// The variables window: a panel beside the text, which can be pulled off into a window of its own.
//
// It paints only what the tree has already fetched. The host is asked after a stop, a scroll or an expansion.
#pragma once

#include <QDockWidget>

#include "editor/model/editor_settings.h"
#include "editor/model/watch_tree.h"

class QMainWindow;

namespace kx::editor {

class WatchWindow : public QDockWidget {
public:
    WatchWindow(QMainWindow& owner, HKXCLIENT client, EditorSettings& settings);

    /// It is open from `CreateWatchWindow` until the run ends or the user closes it. Hiding it keeps its tree.
    bool isOpen() const { return isOpen_; }
    /// Opens it if need be, and shows it without taking the focus.
    void CreateWatchWindow();
    void DestroyWatchWindow();
    void RefreshWatchWindow(bool rebuild);
    /// A list that is not enabled is blank.
    void EnableWatchList(bool isEnabled);

    uint16_t scopeFilter() const { return scopeFilter_; }
    void ApplyScopeFilter(uint16_t filter);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class Rows;
    class List;

    void changeTree(const std::function<void()>& change);
    void fetchVisibleValues();
    void toggleRow(int row);
    void ShowWatchMenu(QPoint place);
    void SaveWatchPlacement();
    void restorePlacement();
    QFont askForValueFont() const;

    QMainWindow& owner_;
    HKXCLIENT client_;
    EditorSettings& settings_;
    WatchTree tree_;
    Rows* rows_;
    List* list_;
    uint16_t scopeFilter_ = kAllScopes;
    bool isOpen_ = false;
    bool hasBeenDocked_ = false;
};

}  // namespace kx::editor
