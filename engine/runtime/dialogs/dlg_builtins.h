// The Dlg functions and statements, with which a dialog function looks at its dialog and changes it. A control is given
// by its identifier, its caption if it has none, or its position; an option group stands for all its buttons.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kx {
class moxThread;
struct ArrayDescr;
struct Variant;
}  // namespace kx

namespace kx::runtime {

struct ControlName;
struct DialogDescription;
struct DialogItem;

/// The control that an entry of the name list stands for: its own, or an option group's first button. Else null.
const DialogItem* ItemOfEntry(const DialogDescription& description, const ControlName& entry);

int16_t dlgControlId(moxThread& thread, const Variant& control);

bool dlgEnabled(moxThread& thread, const Variant& control);
void dlgEnable(moxThread& thread, const Variant& control, int16_t enabled);
void dlgToggleEnabled(moxThread& thread, const Variant& control);

bool dlgVisible(moxThread& thread, const Variant& control);
void dlgShow(moxThread& thread, const Variant& control, int16_t visible);
void dlgToggleVisible(moxThread& thread, const Variant& control);

std::string_view dlgFocus(moxThread& thread);
void dlgSetFocus(moxThread& thread, const Variant& control);

std::string dlgText(moxThread& thread, const Variant& control);
void dlgSetText(moxThread& thread, const Variant& control, std::string_view text);

int16_t dlgValue(moxThread& thread, const Variant& control);
void dlgSetValue(moxThread& thread, const Variant& control, int16_t value);

int16_t dlgListCount(moxThread& thread, const Variant& control);
/// A dynamic array is made to fit, and keeps its lower bound.
int16_t dlgGetList(moxThread& thread, const Variant& control, ArrayDescr& entries);
void dlgSetList(moxThread& thread, const Variant& control, ArrayDescr& entries);

void dlgSetPicture(moxThread& thread, const Variant& control, std::string_view file, int16_t kind);

/// Ends the dialog function and its dialog, which reads its values back and returns `result`.
void dlgEnd(moxThread& thread, int16_t result);

}  // namespace kx::runtime
