/*
 * Owns the objects of a design in tab order and creates new controls to suit those already there.
 * CreateControl reads the list for a free number and the current option group but does not add the
 * control; the caller places it and hands it to append. Objects are found by address, and their
 * positions shift when an entry is removed or moved.
 */
#include "dialog_editor/model/control_list.h"

#include <unordered_set>

#include "platform/text/code_page.h"

namespace kx::dialog_editor {

int CControlList::indexOf(const CDlgControl& object) const {
    // An object that is not in the list gives size(), which is no valid index.
    return static_cast<int>(std::find_if(begin(), end(), [&](auto& each) { return each.get() == &object; }) - begin());
}

CDlgControl& CControlList::neighbourOf(const CDlgControl& object, int step) const {
    // Adding size() keeps the remainder from going negative: with 5 objects, a step of -1 from
    // element 0 gives (0 - 1 + 5) % 5 = 4.
    return *objects_[(indexOf(object) + step + size()) % size()];
}

CDlgControl& CControlList::append(std::unique_ptr<CDlgControl> object) {
    // The list holds pointers, so this reference stays valid when the vector grows, until the
    // object is removed.
    return *objects_.emplace_back(std::move(object));
}

void CControlList::remove(const CDlgControl& object) {
    // Destroys the object, so the caller's reference is dead afterwards. The object must be in the
    // list.
    objects_.erase(begin() + indexOf(object));
}

void CControlList::MoveEntry(int from, int to) {
    if (std::min(from, to) < 0 || std::max(from, to) >= size()) return;
    std::unique_ptr<CDlgControl> moved = std::move(objects_[from]);
    objects_.erase(begin() + from);
    // The target index counts after the removal, so the entry ends up exactly at it: moving 1 to 3
    // turns A B C D E into A C D B E.
    objects_.insert(begin() + to, std::move(moved));
}

void CControlList::Reset() {
    objects_.clear();
    optionGroup_ = kDefaultOptionGroup;
}

int CControlList::NextInstanceNumber(ControlKind kind) const {
    const std::string_view stem = DefaultsOf(kind).name;
    std::unordered_set<std::string> taken;
    for (const auto& object : objects_) {
        if (object->kind() == kind) taken.insert(std::to_string(object->instanceNumber()));
        const std::string_view name = object->name;
        // Names count whatever the kind of their object. With buttons numbered 1 and 2 and a label
        // renamed "Button3", the next button gets 4. A suffix that is no plain number, such as
        // "03", blocks nothing.
        if (platform::EqualsIgnoringCase(name.substr(0, stem.size()), stem)) taken.emplace(name.substr(stem.size()));
    }
    int number = 1;
    while (taken.contains(std::to_string(number))) ++number;
    return number;
}

int CControlList::ControlAt(Point point) const {
    int found = -1;
    // Starts after the dialog box, which would otherwise be hit nearly everywhere.
    for (int index = 1; index < size(); ++index) {
        if (!objects_[index]->HitTest(point)) continue;
        found = index;
        // A hit on a group box is only remembered, so that a control drawn within it can still
        // win; of overlapping group boxes the last one counts. Any other control ends the search.
        if (!objects_[index]->isContainer()) break;
    }
    return found;
}

std::unique_ptr<CDlgControl> CreateControl(ControlKind kind, const CControlList& list, const Metrics& metrics) {
    // Zero tells the constructor to leave the name without a number.
    const int number = DefaultsOf(kind).isNumbered ? list.NextInstanceNumber(kind) : 0;
    switch (kind) {
        case ControlKind::Dialog: break;
        case ControlKind::Button:
        case ControlKind::OkButton:
        case ControlKind::CancelButton: return std::make_unique<CPushButtonCtrl>(kind, number, metrics);
        case ControlKind::OptionButton: {
            auto option = std::make_unique<COptionButtonCtrl>(kind, number, metrics);
            option->group = list.optionGroup();
            return option;
        }
        case ControlKind::CheckBox: return std::make_unique<CCheckBoxCtrl>(kind, number, metrics);
        case ControlKind::GroupBox: return std::make_unique<CGroupCtrl>(kind, number, metrics);
        case ControlKind::Text: return std::make_unique<CTextCtrl>(kind, number, metrics);
        case ControlKind::TextBox: return std::make_unique<CEditCtrl>(kind, number, metrics);
        case ControlKind::ListBox: return std::make_unique<CListBoxCtrl>(kind, number, metrics);
        case ControlKind::StaticComboBox: return std::make_unique<CComboBoxCtrl>(kind, number, metrics);
        case ControlKind::DropComboBox: return std::make_unique<CDropComboBoxCtrl>(kind, number, metrics);
        case ControlKind::DropListBox: return std::make_unique<CDropListBoxCtrl>(kind, number, metrics);
        case ControlKind::Picture: return std::make_unique<CPictureCtrl>(kind, number, metrics);
    }
    return nullptr;
}

}  // namespace kx::dialog_editor
