// Grid Settings: the grid's spacing, in dialog units.
#pragma once

#include <QSpinBox>

#include "dialog_editor/model/geometry.h"
#include "dialog_editor/ui/form_dialog.h"

namespace kx::dialog_editor {

// Asks for the horizontal and vertical spacing, and gives them back through grid() after the
// dialog is accepted. X is initialized first, as across_ is declared before down_, so its row
// comes first and has the focus.
class CGridDlg : public FormDialog {
public:
    CGridDlg(QWidget* parent, const std::string& helpFile, Size grid)
        : FormDialog(parent, "Grid Settings", helpFile),
          across_(addSpacing("&X:", grid.width)),
          down_(addSpacing("&Y:", grid.height)) {}

    Size grid() const { return {across_->value(), down_->value()}; }

private:
    QSpinBox* addSpacing(const QString& label, int units) {
        constexpr int kWidestSpacing = 99;
        auto* field = new QSpinBox;
        field->setRange(1, kWidestSpacing);
        field->setSuffix(" Dialog Units");
        // The range bounds it: 0 becomes 1, and 120 becomes 99.
        field->setValue(units);
        return addRow(label, field);
    }

    QSpinBox* across_;
    QSpinBox* down_;
};

}  // namespace kx::dialog_editor
