/*
 * Shows the properties of one object of the design in a form that suits its class, and writes them
 * back on OK. EditProperties lets DialogFor choose the form, whose constructor adds rows filled
 * from the object. On OK, CPropertyDlg::accept first checks every limit, then stores the name and
 * caption, and then calls the derived apply for the rest. Until then the object keeps its old
 * values, which the forms also use to restore fields when a choice is changed back.
 */
#include "dialog_editor/ui/property_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "dialog_editor/ui/form_dialog.h"
#include "dialog_editor/ui/messages.h"
#include "platform/desktop/shell/qt_text.h"
#include "platform/files/paths.h"
#include "platform/text/utf8.h"

namespace kx::dialog_editor {

namespace {

using platform::FromQString;
using platform::ToQString;

constexpr int kLongestName = 40;
constexpr int kLongestFileName = 260;
constexpr int kLongestText = static_cast<int>(kLongestCaption);

// Holds a reference to the path, so it is meant for the constructors alone. None of the dialogs
// keeps it.
struct Owner {
    QWidget* window;
    const std::string& helpFile;
};

/// What all of them share. A derived class adds its rows in the order in which they are shown.
class CPropertyDlg : public FormDialog {
public:
    // Checks all fields before it stores any, so a refused OK leaves the object as it was and the
    // form open. Every derived class must have called addName, because the name is read without a
    // test.
    void accept() override {
        for (const auto& [field, limit] : limits_) {
            if (length(field) <= limit) continue;
            Warn(this, QString{"Please enter no more than %1 characters."}.arg(limit));
            return field->setFocus();
        }
        object_.name = FromQString(name->text());
        // Null in a form that never called addExpression, such as the text box's. The object's
        // caption then stays untouched.
        if (isExpression) {
            using Kind = CCaptionValue::Kind;
            object_.caption.Set(captionText(), isExpression->isChecked() ? Kind::Expression : Kind::Literal);
        }
        apply();
        FormDialog::accept();
    }

protected:
    CPropertyDlg(const Owner& owner, CDlgControl& object)
        : FormDialog(owner.window, ToQString(DefaultsOf(object.kind()).propertyTitle), owner.helpFile),
          object_(object) {
        constexpr int kWidthInCharacters = 56;
        setMinimumWidth(kWidthInCharacters * fontMetrics().averageCharWidth());
    }

    /// Stores what the derived class has added. The name and the caption have been stored.
    virtual void apply() {}
    // Must be overridden by a form that has an expression box but no caption field, as the list
    // box has.
    virtual std::string captionText() const { return FromQString(caption->text()); }

    QLineEdit* addText(const QString& label, std::string_view text, int limit) {
        auto* field = new QLineEdit{ToQString(text)};
        // Pasted text can be longer than the limit. It is not cut behind the user's back, but refused at OK.
        field->setMaxLength(std::max(limit, length(field)));
        // With a limit of 40, a name of 55 characters is shown whole and cannot grow past 55, but
        // OK refuses it until it is down to 40.
        addLimit(field, limit);
        return addRow(label, field);
    }

    // The text belongs to the box itself, so the row gets no label of its own.
    QCheckBox* addCheck(const QString& label, bool checked) {
        auto* box = new QCheckBox{label};
        box->setChecked(checked);
        return addRow("", box);
    }

    // An index of -1 leaves nothing chosen.
    QComboBox* addChoice(const QString& label, const QStringList& items, int chosen) {
        auto* box = new QComboBox;
        box->addItems(items);
        box->setCurrentIndex(chosen);
        return addRow(label, box);
    }

    // Limits are checked in the order in which they were added, so the first field that is too
    // long gets the warning and the focus.
    void addLimit(QWidget* field, int limit) { limits_.emplace_back(field, limit); }
    void addCaption() { caption = addText("C&aption:", object_.caption.Text(), kLongestText); }
    void addName() { name = addText("&Name:", object_.name, kLongestName); }
    void addExpression(const QString& subject = "Caption") {
        isExpression = addCheck(subject + " is an &Expression", object_.caption.isExpression());
    }

    /// In script text, where a line end takes two characters.
    static int length(QWidget* field) {
        // Handles the two kinds of field that are given limits; anything that is not a line edit
        // is taken for a QPlainTextEdit. There, "a", a line end and "b" are three characters on
        // screen but count as four.
        if (auto* line = qobject_cast<QLineEdit*>(field)) return static_cast<int>(line->text().size());
        return static_cast<int>(platform::LinesFromQString(static_cast<QPlainTextEdit*>(field)->toPlainText()).size());
    }

    QLineEdit* caption = nullptr;
    QLineEdit* name = nullptr;
    QCheckBox* isExpression = nullptr;

private:
    CDlgControl& object_;
    std::vector<std::pair<QWidget*, int>> limits_;
};

/// For labels, group boxes and check boxes.
class CaptionPropertyDlg : public CPropertyDlg {
public:
    CaptionPropertyDlg(const Owner& owner, CDlgControl& control) : CPropertyDlg(owner, control) {
        addCaption();
        addName();
        addExpression();
    }
};

class CTextBoxPropertyDlg : public CPropertyDlg {
public:
    CTextBoxPropertyDlg(const Owner& owner, CEditCtrl& box) : CPropertyDlg(owner, box), box_(box) {
        addName();
        password_ = addCheck("&Password", box.noEcho);
    }

private:
    void apply() override { box_.noEcho = password_->isChecked(); }

    CEditCtrl& box_;
    QCheckBox* password_;
};

class CPushButtonPropertyDlg : public CPropertyDlg {
public:
    CPushButtonPropertyDlg(const Owner& owner, CPushButtonCtrl& button) : CPropertyDlg(owner, button), button_(button) {
        // The position in kTypes is also the index in the list of choices, so the two must keep
        // the same order. An OK button is found at 1, which selects "OK".
        const auto index = std::find(kTypes.begin(), kTypes.end(), button.kind()) - kTypes.begin();
        type_ = addChoice("Button &Type:", {"Standard", "OK", "Cancel"}, static_cast<int>(index));
        addCaption();
        addName();
        addExpression();
        enableCaption();
        // Connected last, so that filling the form does not count as choosing a type.
        connect(type_, &QComboBox::currentIndexChanged, this, [this] { typeChosen(); });
    }

private:
    static constexpr std::array kTypes{ControlKind::Button, ControlKind::OkButton, ControlKind::CancelButton};

    ControlKind type() const { return kTypes[type_->currentIndex()]; }
    bool isStandard() const { return type() == ControlKind::Button; }
    void apply() override { button_.SetButtonType(type()); }

    // OK and Cancel buttons show their default caption, which cannot be edited. The name stays
    // open to change for all three types.
    void enableCaption() {
        enableRow(caption, isStandard());
        enableRow(isExpression, isStandard());
    }

    // Fills the fields with the defaults of the new type or, for Standard, with what the button
    // still holds. Text typed before the change is lost. OK stores the fields even while they are
    // disabled, so they must hold the right values here.
    void typeChosen() {
        enableCaption();
        caption->setText(ToQString(isStandard() ? button_.caption.Text() : DefaultsOf(type()).caption));
        name->setText(ToQString(isStandard() ? button_.name : DefaultsOf(type()).name));
        isExpression->setChecked(isStandard() && button_.caption.isExpression());
    }

    CPushButtonCtrl& button_;
    QComboBox* type_;
};

class CListBoxPropertyDlg : public CPropertyDlg {
public:
    CListBoxPropertyDlg(const Owner& owner, CListBoxCtrl& list) : CPropertyDlg(owner, list) {
        addName();
        contents_ = addRow("&Contents:", new QPlainTextEdit{platform::LinesToQString(list.caption.Text())});
        // Tab moves on to the next field, as in the rest of the form, instead of entering a tab.
        contents_->setTabChangesFocus(true);
        contents_->setLineWrapMode(QPlainTextEdit::NoWrap);
        addLimit(contents_, kLongestText);
        addExpression("Contents");
        // Measured once, on opening: contents that are already too long are not cut, but cannot
        // grow either. OK still holds them to kLongestText.
        const int limit = std::max(kLongestText, length(contents_));
        connect(contents_, &QPlainTextEdit::textChanged, this, [this, limit] { dropExcess(limit); });
    }

private:
    std::string captionText() const override { return platform::LinesFromQString(contents_->toPlainText()); }

    /// Takes back as much of what was just typed or pasted as does not fit.
    void dropExcess(int limit) {
        // Removing text would emit textChanged and call this function again from within itself.
        const QSignalBlocker notAgain{contents_};
        QTextCursor cursor = contents_->textCursor();
        // A document counts one final separator that is not part of the text, hence the 1. With a
        // limit of 100 and a count of 106, the excess is 5. Line ends count once here but twice in
        // length(), so this may be too few, and the loop at the end removes the rest one by one.
        const int excess = contents_->document()->characterCount() - 1 - limit;
        // Selects backwards from the cursor, since new text ends there. With the cursor at 20 and
        // an excess of 5, it covers 15 to 20. It stops at the start of the text if the excess is
        // larger than what precedes the cursor.
        cursor.setPosition(std::max(cursor.position() - std::max(excess, 0), 0), QTextCursor::KeepAnchor);
        if (excess > 0) cursor.removeSelectedText();
        while (length(contents_) > limit && !cursor.atStart()) cursor.deletePreviousChar();
    }

    QPlainTextEdit* contents_;
};

class COptionButtonPropertyDlg : public CPropertyDlg {
public:
    COptionButtonPropertyDlg(const Owner& owner, COptionButtonCtrl& option, CControlList& objects)
        : CPropertyDlg(owner, option), option_(option), objects_(objects) {
        addCaption();
        addName();
        // Nothing is chosen from the list, because the group is set as text below and the user may
        // type a new one.
        group_ = addChoice("&Group:", groupNames(), -1);
        group_->setEditable(true);
        // Without this, Qt would complete a new name to a similar one in the list while it is
        // being typed.
        group_->setCompleter(nullptr);
        group_->setEditText(ToQString(option.group));
        addExpression();
    }

private:
    // Collects each group once, whatever its case, in the spelling met first: "Size" followed by
    // "SIZE" gives "Size" alone.
    QStringList groupNames() const {
        QStringList names;
        for (const auto& object : objects_) {
            const auto* option = dynamic_cast<const COptionButtonCtrl*>(object.get());
            if (option && !names.contains(ToQString(option->group), Qt::CaseInsensitive)) {
                names.append(ToQString(option->group));
            }
        }
        names.sort(Qt::CaseInsensitive);
        return names;
    }

    void apply() override {
        option_.group = FromQString(group_->currentText());
        objects_.SetOptionGroup(option_.group);
    }

    COptionButtonCtrl& option_;
    CControlList& objects_;
    QComboBox* group_;
};

class CDialogPropertyDlg : public CPropertyDlg {
public:
    CDialogPropertyDlg(const Owner& owner, CDlgBox& box) : CPropertyDlg(owner, box), box_(box) {
        addCaption();
        addName();
        // Added through addText, so accept checks the length of this field and the next before
        // apply reads them.
        function_ = addText("&Function:", box.function, kLongestName);
        buttonGroup_ = addText("&Button Group:", box.buttonGroup, kLongestName);
        addExpression();
    }

private:
    void apply() override {
        box_.function = FromQString(function_->text());
        box_.buttonGroup = FromQString(buttonGroup_->text());
    }

    CDlgBox& box_;
    QLineEdit* function_;
    QLineEdit* buttonGroup_;
};

class CPicturePropertyDlg : public CPropertyDlg {
public:
    CPicturePropertyDlg(const Owner& owner, CPictureCtrl& picture)
        : CPropertyDlg(owner, picture), picture_(picture), fileName_(ToQString(picture.caption.Text())) {
        source_ = addChoice("Source:", {"File", "Clipboard"}, picture.isFromClipboard() ? 1 : 0);
        // Sets the caption field directly instead of through addCaption, for another label and the
        // limit for file names. The base class stores it as it does any caption.
        caption = addText("&File Name:", picture.caption.Text(), kLongestFileName);
        browse_ = addRow("", new QPushButton{"&Browse..."});
        // Keeps the button at its own size instead of letting it stretch across the column.
        browse_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        addName();
        isRequired_ = addCheck("Error if Picture Not Available", picture.type & CPictureCtrl::kErrorIfMissing);
        addExpression("Filename");
        enableFileName();
        connect(source_, &QComboBox::currentIndexChanged, this, [this] { sourceChosen(); });
        connect(browse_, &QPushButton::clicked, this, [this] { browse(); });
    }

private:
    bool isFile() const { return source_->currentIndex() == 0; }
    std::string captionText() const override { return platform::FromUtf8Losslessly(caption->text().toStdString()); }

    void enableFileName() {
        for (QWidget* field : std::array<QWidget*, 3>{caption, browse_, isExpression}) enableRow(field, isFile());
    }

    // For the clipboard the file name is emptied, and OK stores it so. Going back to File brings
    // back the name from opening or from the last browse, but not one typed since.
    void sourceChosen() {
        enableFileName();
        caption->setText(isFile() ? fileName_ : "");
        isExpression->setChecked(isFile() && picture_.caption.isExpression());
    }

    void browse() {
        const QString current = QString::fromStdString(platform::ResolveHostPath(captionText()).text);
        QFileDialog dialog{this, "Browse", current, "Bitmaps (*.bmp)"};
        dialog.setDefaultSuffix("bmp");
        if (dialog.exec() != QDialog::Accepted) return;
        // Kept as well as shown, so that it survives a change of source. value(0) gives an empty
        // string if nothing was selected.
        fileName_ = dialog.selectedFiles().value(0);
        // setText cuts at the maximum length. A path of 300 characters is thus shown whole, and
        // then refused at OK for exceeding 260.
        caption->setMaxLength(std::max(caption->maxLength(), static_cast<int>(fileName_.size())));
        caption->setText(fileName_);
    }

    void apply() override {
        // Built anew from the two fields, so no other bits of the old value remain.
        picture_.type = static_cast<int16_t>((isFile() ? 0 : CPictureCtrl::kFromClipboard) |
                                             (isRequired_->isChecked() ? CPictureCtrl::kErrorIfMissing : 0));
        // The view makes a new one, which reads the picture.
        picture_.window.reset();
    }

    CPictureCtrl& picture_;
    QString fileName_;  ///< What comes back when the source is set to File again.
    QComboBox* source_;
    QPushButton* browse_;
    QCheckBox* isRequired_;
};

// The first cast that succeeds decides. If one of these classes is derived from another, it has to
// be tried before its base. Objects that match none get the form with caption, name and
// expression.
std::unique_ptr<CPropertyDlg> DialogFor(const Owner& owner, CDlgControl& object, CControlList& objects) {
    if (auto* box = dynamic_cast<CDlgBox*>(&object)) return std::make_unique<CDialogPropertyDlg>(owner, *box);
    if (auto* box = dynamic_cast<CEditCtrl*>(&object)) return std::make_unique<CTextBoxPropertyDlg>(owner, *box);
    if (auto* list = dynamic_cast<CListBoxCtrl*>(&object)) return std::make_unique<CListBoxPropertyDlg>(owner, *list);
    if (auto* button = dynamic_cast<CPushButtonCtrl*>(&object)) {
        return std::make_unique<CPushButtonPropertyDlg>(owner, *button);
    }
    if (auto* option = dynamic_cast<COptionButtonCtrl*>(&object)) {
        return std::make_unique<COptionButtonPropertyDlg>(owner, *option, objects);
    }
    if (auto* picture = dynamic_cast<CPictureCtrl*>(&object)) {
        return std::make_unique<CPicturePropertyDlg>(owner, *picture);
    }
    return std::make_unique<CaptionPropertyDlg>(owner, object);
}

}  // namespace

bool EditProperties(QWidget* parent, const std::string& helpFile, CDlgControl& object, CControlList& objects) {
    // True means that the object has been changed in place, false that it was left alone. The
    // dialog lives until the end of this statement, and so does the Owner it is made from.
    return DialogFor({parent, helpFile}, object, objects)->exec() == QDialog::Accepted;
}

}  // namespace kx::dialog_editor
