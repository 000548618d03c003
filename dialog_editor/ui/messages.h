// How the editor asks, warns and helps.
#pragma once

#include <QMessageBox>
#include <string>

namespace kx::dialog_editor {

inline constexpr const char* kApplicationTitle = "Varnel Dialog Editor";

QMessageBox::StandardButton Ask(QWidget* parent, const QString& question, QMessageBox::StandardButtons answers);
void Warn(QWidget* parent, const QString& text);

/// Opens the help at a keyword, or says that it cannot.
void OpenHelp(QWidget* parent, const std::string& helpFile, const QString& keyword);

}  // namespace kx::dialog_editor
