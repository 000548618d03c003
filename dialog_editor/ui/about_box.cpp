#include "dialog_editor/ui/about_box.h"

#include "dialog_editor/ui/messages.h"

namespace kx::dialog_editor {

void ShowAboutBox(QWidget* parent) {
    QMessageBox::about(parent, QString{"About %1"}.arg(kApplicationTitle),
                       QString{"<h3>%1</h3><p>Version %2</p>"
                               "<p>Copyright &copy; the Varnel Basic authors<br>All Rights Reserved</p>"}
                           .arg(kApplicationTitle, KX_VERSION));
}

}  // namespace kx::dialog_editor
