// What every object of a design has: a kind, a caption, a name and a place.
//
// The place is kept twice. The user works in pixels, but the definition is in dialog units, and converting there and
// back is not exact. So the units change only for the edges that were moved.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dialog_editor/model/caption_value.h"
#include "dialog_editor/model/control_kinds.h"
#include "dialog_editor/model/metrics.h"

namespace kx::dialog_editor {

/// The window that shows a control. The view supplies it, and it dies with the control.
class ControlWindow {
public:
    virtual ~ControlWindow() = default;

    /// Brings the window's place and text up to date.
    virtual void refresh() = 0;

    /// The pixels that the caption or the picture takes; nothing when there is no picture.
    virtual std::optional<Size> contentSize() const = 0;
};

class CDlgControl {
public:
    /// Bit i stands for the selection tracker's handle i.
    using HandleSet = uint8_t;

    CDlgControl(ControlKind kind, int instanceNumber, const Metrics& metrics);
    virtual ~CDlgControl() = default;

    ControlKind kind() const { return kind_; }
    int instanceNumber() const { return instanceNumber_; }
    bool isDialog() const { return kind_ == ControlKind::Dialog; }
    bool isMovable() const { return !isDialog(); }
    bool isContainer() const { return isDialog() || kind_ == ControlKind::GroupBox; }
    virtual bool dropsDown() const { return false; }
    virtual HandleSet handleSet() const { return 0xFF; }
    virtual Size minimumSize() const;
    Size GetDefaultSize() const { return DefaultsOf(kind_).size; }

    /// The pixels of the window itself, and of all that the object can cover, a dropped list included.
    virtual Rect windowRect() const { return pixels_; }
    virtual Rect GetScreenRect() const { return pixels_; }
    bool HitTest(Point point) const { return windowRect().contains(point); }

    /// The place in dialog units, as the definition gives it.
    Rect units() const { return keptInside(units_, pixels_); }
    void setUnits(const Rect& units);
    void setPixels(const Rect& pixels);
    void moveBy(int x, int y) { setPixels(pixels_.movedBy(x, y)); }

    /// What `units` would be if `GetScreenRect` were `pixels`.
    Rect unitsAt(const Rect& pixels) const { return keptInside(followedTo(pixels), pixels); }

    /// The dialog box that a control lies in.
    void setParent(const CDlgControl& dialog) { parent_ = &dialog; }

    /// Appends the definition statement, without indentation or line end.
    virtual void WriteStatement(std::string& text) const;

    /// Fits the window to its caption. False for a kind that has nothing to fit.
    virtual bool SizeToContent() { return false; }

    CCaptionValue caption;
    std::string name;
    std::unique_ptr<ControlWindow> window;

protected:
    const Metrics& metrics() const { return metrics_; }
    void setKind(ControlKind kind) { kind_ = kind; }

    /// The part of a window that the definition measures, and the reverse.
    virtual Rect measuredPart(const Rect& pixels) const { return pixels; }
    virtual Rect windowAround(const Rect& measured) const { return measured; }

    void fitCaption(Size margin);

    void writePosition(std::string& text) const;
    void writeCaption(std::string& text) const;
    void writeName(std::string& text) const;

    /// Appends the keyword and `writePosition`.
    void writeHead(std::string& text) const;

private:
    Rect followedTo(const Rect& pixels) const;

    /// A script gets an error for a control that sticks out of its dialog box, so mere rounding must not make one.
    Rect keptInside(Rect units, const Rect& pixels) const;

    ControlKind kind_;
    int instanceNumber_;
    const Metrics& metrics_;
    const CDlgControl* parent_ = nullptr;
    Rect pixels_;
    Rect units_;
    bool isPlaced_ = false;
};

/// Script source for `text`. Quotes, backslashes and control characters become calls of Chr$, which mean the same
/// whether or not the reader decodes backslash escapes.
std::string Quoted(std::string_view text);

/// Script source for a caption: the expression itself, or the quoted text.
std::string SourceOf(const CCaptionValue& caption);

}  // namespace kx::dialog_editor
