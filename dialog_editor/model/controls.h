// The dialog box and the thirteen kinds of control: what each adds to `CDlgControl`.
#pragma once

#include "dialog_editor/model/control.h"

namespace kx::dialog_editor {

inline constexpr std::string_view kDefaultButtonGroup = "buttons";
inline constexpr std::string_view kDefaultOptionGroup = "optionGroup1";

/// Its pixels include the frame and the caption bar; its units are those of the client area.
class CDlgBox : public CDlgControl {
public:
    explicit CDlgBox(const Metrics& metrics);

    Rect clientRect() const { return measuredPart(windowRect()); }

    HandleSet handleSet() const override;
    Size minimumSize() const override;

    /// The header, and the Caption statement on a line of its own.
    void WriteStatement(std::string& text) const override;

    std::string buttonGroup{kDefaultButtonGroup};
    std::string function;

protected:
    Rect measuredPart(const Rect& pixels) const override;
    Rect windowAround(const Rect& measured) const override;
};

/// Where the dialog box's client area starts in the view.
Point ClientOrigin(const Metrics& metrics);

class CButtonCtrl : public CDlgControl {
public:
    using CDlgControl::CDlgControl;

    /// Leaves room for the mark of a check box or an option button.
    bool SizeToContent() override;
};

class CPushButtonCtrl : public CButtonCtrl {
public:
    using CButtonCtrl::CButtonCtrl;

    /// Becoming an OK or a Cancel button brings that kind's caption and name with it.
    void SetButtonType(ControlKind type);

    void WriteStatement(std::string& text) const override;
    bool SizeToContent() override;
};

class COptionButtonCtrl : public CButtonCtrl {
public:
    using CButtonCtrl::CButtonCtrl;

    std::string group;
};

class CCheckBoxCtrl : public CButtonCtrl {
public:
    using CButtonCtrl::CButtonCtrl;
};

class CGroupCtrl : public CDlgControl {
public:
    using CDlgControl::CDlgControl;
};

class CTextCtrl : public CDlgControl {
public:
    using CDlgControl::CDlgControl;

    bool SizeToContent() override;
};

class CEditCtrl : public CDlgControl {
public:
    using CDlgControl::CDlgControl;

    void WriteStatement(std::string& text) const override;

    bool noEcho = false;
};

/// The caption holds the items, with CR LF between them.
class CListBoxCtrl : public CDlgControl {
public:
    using CDlgControl::CDlgControl;

    Size minimumSize() const override;
    void WriteStatement(std::string& text) const override;
};

class CComboBoxCtrl : public CListBoxCtrl {
public:
    using CListBoxCtrl::CListBoxCtrl;
};

/// The designed height includes the dropped list; the window is only the closed box.
class CDropListBoxCtrl : public CListBoxCtrl {
public:
    using CListBoxCtrl::CListBoxCtrl;

    bool dropsDown() const override { return true; }
    Rect windowRect() const override;
    Rect GetScreenRect() const override;
};

class CDropComboBoxCtrl : public CDropListBoxCtrl {
public:
    using CDropListBoxCtrl::CDropListBoxCtrl;
};

/// The caption is the file name.
class CPictureCtrl : public CDlgControl {
public:
    static constexpr int16_t kFromClipboard = 3;
    static constexpr int16_t kErrorIfMissing = 16;

    using CDlgControl::CDlgControl;

    bool isFromClipboard() const { return (type & kFromClipboard) == kFromClipboard; }

    void WriteStatement(std::string& text) const override;
    bool SizeToContent() override;

    int16_t type = 0;
};

}  // namespace kx::dialog_editor
