// The objects of a design. Element 0 is the dialog box; the controls follow in tab order.
#pragma once

#include <vector>

#include "dialog_editor/model/controls.h"

namespace kx::dialog_editor {

class CControlList {
public:
    using Objects = std::vector<std::unique_ptr<CDlgControl>>;

    int size() const { return static_cast<int>(objects_.size()); }
    CDlgControl& operator[](int index) const { return *objects_[index]; }
    Objects::const_iterator begin() const { return objects_.begin(); }
    Objects::const_iterator end() const { return objects_.end(); }
    int indexOf(const CDlgControl& object) const;

    /// The element that Tab leads to from `object`, or Shift+Tab with a step of -1. The ends wrap around.
    CDlgControl& neighbourOf(const CDlgControl& object, int step = 1) const;

    CDlgControl& append(std::unique_ptr<CDlgControl> object);
    void remove(const CDlgControl& object);
    void MoveEntry(int from, int to);
    void Reset();

    /// The smallest number that no control of this kind has, and that gives a name no object has.
    int NextInstanceNumber(ControlKind kind) const;

    /// The index of the control under a point, or -1. A group box counts only if no later control is there.
    int ControlAt(Point point) const;

    /// The group that a new option button joins.
    const std::string& optionGroup() const { return optionGroup_; }
    void SetOptionGroup(std::string_view name) { optionGroup_ = name; }

private:
    Objects objects_;
    std::string optionGroup_{kDefaultOptionGroup};
};

/// A control that is ready to join `list`, but has no place yet. None for `ControlKind::Dialog`.
std::unique_ptr<CDlgControl> CreateControl(ControlKind kind, const CControlList& list, const Metrics& metrics);

}  // namespace kx::dialog_editor
