/*
 * Makes the widgets that stand for a design's controls, and measures the fonts and style that the
 * design is laid out with. CreateControlWindow picks the window's class by the class of the
 * control. From then on the view calls refresh() whenever the design has changed, and the window
 * reads place and caption afresh from its control; nothing flows back.
 */
#include "dialog_editor/ui/control_windows.h"

#include <QStyle>

#include "dialog_editor/model/controls.h"
#include "platform/desktop/shell/qt_text.h"
#include "platform/desktop/widgets/controls.h"
#include "platform/desktop/widgets/dialog_font.h"
#include "platform/desktop/widgets/picture_view.h"

namespace kx::dialog_editor {

namespace {

platform::ControlKind WidgetKindOf(ControlKind kind) {
    using Widget = platform::ControlKind;
    switch (kind) {
        case ControlKind::OptionButton: return Widget::OptionButton;
        case ControlKind::CheckBox: return Widget::CheckBox;
        case ControlKind::GroupBox: return Widget::GroupBox;
        case ControlKind::Text: return Widget::Text;
        case ControlKind::TextBox: return Widget::TextBox;
        case ControlKind::ListBox: return Widget::ListBox;
        case ControlKind::StaticComboBox: return Widget::StaticComboBox;
        case ControlKind::DropComboBox: return Widget::DropComboBox;
        case ControlKind::DropListBox: return Widget::DropListBox;
        case ControlKind::Picture: return Widget::Picture;
        // Any kind without a case of its own is shown as a push button, so a new kind needs a line
        // here to look different.
        default: return Widget::PushButton;
    }
}

class WidgetWindow : public ControlWindow {
public:
    WidgetWindow(const CDlgControl& control, QWidget* parent)
        : control_(control), widget_(platform::CreateControlWidget(WidgetKindOf(control.kind()), parent)) {
        widget_->setFocusPolicy(Qt::NoFocus);
        // A compound widget has children with focus policies of their own. One of them taking the
        // focus would keep the keys from the design view, which handles them itself.
        for (QWidget* part : widget_->findChildren<QWidget*>()) part->setFocusPolicy(Qt::NoFocus);
        // A control's own face hides the grid, whose dots would otherwise spoil its caption; inside a group box the
        // grid stays in view for what is placed there.
        if (!control.isContainer()) widget_->setAutoFillBackground(true);
        // A child made after its parent has been shown stays hidden until it is shown itself.
        widget_->show();
    }

    void refresh() override {
        const Rect rect = control_.GetScreenRect();
        platform::PlaceControl(widget(), {rect.left, rect.top, rect.width(), rect.height()});
        if (!dynamic_cast<const CListBoxCtrl*>(&control_)) platform::SetControlText(widget(), caption());
        // Refreshed in tab order, the controls end up stacked as those of the running dialog.
        if (control_.isContainer()) {
            // A container goes beneath its siblings, so that it cannot cover the controls placed
            // inside it.
            widget_->lower();
        } else {
            widget_->raise();
        }
    }

    std::optional<Size> contentSize() const override {
        // Without Qt::TextSingleLine the line breaks count: a caption of two lines measures as
        // wide as the longer one and two lines high.
        const QSize size = widget_->fontMetrics().size(0, caption());
        return Size{size.width(), size.height()};
    }

protected:
    QWidget* widget() const { return widget_.get(); }

private:
    QString caption() const { return platform::ToQString(control_.caption.DisplayText()); }

    // Not owned. The control must live as long as this window, which reads it at every refresh.
    const CDlgControl& control_;
    std::unique_ptr<QWidget> widget_;
};

class CPictureImage : public WidgetWindow {
public:
    CPictureImage(const CPictureCtrl& picture, QWidget* parent) : WidgetWindow(picture, parent) {
        // Covering the grid's dots shows how far the control reaches.
        view().setAutoFillBackground(true);
        view().setPlaceholder("No Picture!", false);
        SetImage(picture.isFromClipboard(), picture.caption.Text());
    }

    std::optional<Size> contentSize() const override {
        // No size at all, rather than one of 0 by 0, tells the caller that there is no picture to
        // fit.
        return view().image().isNull() ? std::nullopt : std::optional{GetImageSize()};
    }

private:
    void SetImage(bool fromClipboard, std::string_view fileName) {
        view().setImage(fromClipboard ? platform::CopyClipboardBitmap() : platform::ReadPictureFile(fileName));
    }

    Size GetImageSize() const { return {view().image().width(), view().image().height()}; }
    // The cast holds only while a picture control's kind maps to Widget::Picture and the widget
    // made for that is a PictureView.
    platform::PictureView& view() const { return static_cast<platform::PictureView&>(*widget()); }
};

}  // namespace

// Two fonts are at work. Units, leading and combo box height come from the dialog font, the
// caption height from the view's own, in which the caption bar is painted: a font 16 pixels high
// gives a caption of 24.
Metrics MeasureMetrics(const QWidget& view) {
    constexpr int kCaptionPadding = 8;
    const QFont font = platform::DialogFont();
    const platform::BaseUnits character = platform::BaseUnitsOf(font);
    return {.character = character,
            .externalLeading = character.height - QFontMetrics{font}.height(),
            .checkMarkWidth = view.style()->pixelMetric(QStyle::PM_IndicatorWidth),
            .captionHeight = view.fontMetrics().height() + kCaptionPadding,
            .closedComboHeight = platform::ClosedBoxHeight(font)};
}

std::unique_ptr<ControlWindow> CreateControlWindow(const CDlgControl& control, QWidget* parent) {
    // Tested first, because WidgetWindow accepts a picture control too but would never load its
    // image.
    if (auto* picture = dynamic_cast<const CPictureCtrl*>(&control)) {
        return std::make_unique<CPictureImage>(*picture, parent);
    }
    return std::make_unique<WidgetWindow>(control, parent);
}

}  // namespace kx::dialog_editor
