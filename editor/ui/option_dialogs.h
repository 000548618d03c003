// The dialogs of the Options menu, the list of breakpoints, and the About box. Each changes what it is given only when
// the user confirms it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor/model/breakpoints.h"
#include "editor/model/editor_settings.h"

class QWidget;

namespace kx::editor {

void ShowCompilerOptions(QWidget* parent, EditorSettings& settings);
void ShowRuntimeOptions(QWidget* parent, EditorSettings& settings, std::string& scriptArguments);
void ShowGeneralOptions(QWidget* parent, EditorSettings& settings);
void ShowFontDialog(QWidget* parent, EditorSettings& settings);

/// The scopes that the variables window is to show.
std::optional<uint16_t> ShowDebuggerOptions(QWidget* parent, uint16_t scopes);

/// The breakpoints that the user has deleted.
std::vector<BreakpointRecord> BreakpointsDlgProc(QWidget* parent, const std::vector<BreakpointRecord>& records);

void ShowAboutBox(QWidget* parent);

}  // namespace kx::editor
