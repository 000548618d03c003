/*
 * Adds to the common control what differs by kind: the measured part of the window, the
 * statement's layout and the fitting to content. The base class does the conversions and calls
 * back into measuredPart and windowAround, which the dialog box overrides to leave out its frame
 * and caption bar. Drop-down kinds instead report two rectangles, one for the closed box and one
 * that also covers the list.
 */
#include "dialog_editor/model/controls.h"

namespace kx::dialog_editor {

namespace {

constexpr Size kNewDialogPixels{250, 200};
constexpr int kDialogInset = kSizingFrame + 2;  ///< from the view's corner to the dialog box's
constexpr int kSide = kDialogFrame + kBorder;

int TopOf(const Metrics& metrics) {
    return kDialogFrame + metrics.captionHeight;
}

/// The lines before the first empty one, with tabs between them.
std::string TabbedItems(std::string_view lines) {
    std::string items;
    // A line that starts with CR is empty and ends the list: "Red", "Green", an empty line and
    // "Blue" give Red and Green with a tab between.
    while (!lines.empty() && lines.front() != '\r') {
        const std::string_view item = lines.substr(0, lines.find('\r'));
        items.append(items.empty() ? "" : "\t").append(item);
        // Takes the item and its CR; the last item may have none, hence the limit.
        lines.remove_prefix(std::min(item.size() + 1, lines.size()));
        if (lines.starts_with('\n')) lines.remove_prefix(1);
    }
    return items;
}

}  // namespace

Point ClientOrigin(const Metrics& metrics) {
    return {kDialogInset + kSide, kDialogInset + TopOf(metrics)};
}

CDlgBox::CDlgBox(const Metrics& metrics) : CDlgControl(ControlKind::Dialog, 0, metrics) {
    // The frame lies at negative pixels so that the client area starts at 0, 0, from where the
    // controls are measured. This call belongs in this constructor: during the base class's, the
    // override of measuredPart would not yet be in effect.
    setPixels(Rect::At({-kSide, -TopOf(metrics)}, kNewDialogPixels));
}

CDlgControl::HandleSet CDlgBox::handleSet() const {
    constexpr HandleSet kRightBottomAndTheirCorner = 0b1010'0010;
    // With no handle on the left or top, resizing leaves the client area's origin where it is.
    return kRightBottomAndTheirCorner;
}

Size CDlgBox::minimumSize() const {
    return windowAround(Rect::At({}, CDlgControl::minimumSize())).size();
}

Rect CDlgBox::measuredPart(const Rect& pixels) const {
    // Must stay the exact reverse of windowAround, or the units would drift from the pixels.
    return {pixels.left + kSide, pixels.top + TopOf(metrics()), pixels.right - kSide, pixels.bottom - kSide};
}

Rect CDlgBox::windowAround(const Rect& measured) const {
    return {measured.left - kSide, measured.top - TopOf(metrics()), measured.right + kSide, measured.bottom + kSide};
}

void CDlgBox::WriteStatement(std::string& text) const {
    text.append("\t").append(DefaultsOf(kind()).keyword);
    // The header gives a size but no position, and the name stands bare, without the dot that
    // controls have.
    text += " " + name + " " + std::to_string(units().width()) + ", " + std::to_string(units().height());
    if (!function.empty()) text += ", ." + function;
    if (!caption.Text().empty()) text += "\r\n\t\tCaption " + SourceOf(caption);
}

bool CButtonCtrl::SizeToContent() {
    fitCaption({metrics().checkMarkWidth + metrics().character.width, metrics().externalLeading});
    return true;
}

void CPushButtonCtrl::SetButtonType(ControlKind type) {
    // Without this, choosing OK for a button that is already OK would discard an edited caption
    // and name.
    if (type == kind()) return;
    setKind(type);
    // Going back to a plain button keeps the caption and name it has, so a former Cancel button
    // still reads "Cancel".
    if (type == ControlKind::Button) return;
    caption.LoadText(DefaultsOf(type).caption);
    name = DefaultsOf(type).name;
}

void CPushButtonCtrl::WriteStatement(std::string& text) const {
    writeHead(text);
    if (kind() == ControlKind::Button) writeCaption(text);
    writeName(text);
}

bool CPushButtonCtrl::SizeToContent() {
    constexpr int kBevel = 4;
    fitCaption({metrics().character.width + kBevel, metrics().externalLeading + kBevel});
    return true;
}

bool CTextCtrl::SizeToContent() {
    fitCaption({metrics().character.width / 2, metrics().externalLeading});
    return true;
}

void CEditCtrl::WriteStatement(std::string& text) const {
    // NoEcho stands between the keyword and the position, so writeHead cannot be used here.
    text.append(DefaultsOf(kind()).keyword).append(noEcho ? " NoEcho " : " ");
    writePosition(text);
    writeName(text);
}

Size CListBoxCtrl::minimumSize() const {
    return {2 * (kScrollBar + kBorder), 2 * (kScrollBar + kBorder)};
}

void CListBoxCtrl::WriteStatement(std::string& text) const {
    writeHead(text);
    // Quoted turns each tab between items into a call, as in "Red"+Chr$(9)+"Green". An expression
    // is written as it stands.
    text += ", " + (caption.isExpression() ? SourceOf(caption) : Quoted(TabbedItems(caption.Text())));
    writeName(text);
}

Rect CDropListBoxCtrl::windowRect() const {
    const Rect designed = CListBoxCtrl::windowRect();
    return Rect::At(designed.corner(), {designed.width(), metrics().closedComboHeight});
}

Rect CDropListBoxCtrl::GetScreenRect() const {
    // The union matters when the designed height is less than that of the closed box, which would
    // otherwise stick out.
    return CListBoxCtrl::GetScreenRect().unitedWith(windowRect());
}

void CPictureCtrl::WriteStatement(std::string& text) const {
    writeHead(text);
    writeCaption(text);
    text += ", " + std::to_string(type);
    writeName(text);
}

bool CPictureCtrl::SizeToContent() {
    // Without a window or a picture the size stays as it is, but the result is still true, since
    // pictures are a kind that can be fitted.
    if (const auto size = window ? window->contentSize() : std::nullopt) {
        setPixels(Rect::At(windowRect().corner(), *size));
    }
    return true;
}

}  // namespace kx::dialog_editor
