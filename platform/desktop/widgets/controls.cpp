#include "platform/desktop/widgets/controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTextOption>

#include "platform/desktop/widgets/dialog_font.h"
#include "platform/desktop/widgets/picture_view.h"

namespace kx::platform {

namespace {

constexpr int kClosedBoxUnits = 12;
constexpr int kIconSide = 32;
constexpr int kLongestText = 32767;

/// Its line runs through its title. Some styles put it below, where dialogs have their first control. The title stands
/// on the face of the window, whatever is drawn under the box (the dialog editor's grid, say).
class GroupFrame final : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

private:
    void paintEvent(QPaintEvent*) override {
        constexpr int kTitleIndent = 6, kTitlePadding = 4, kCornerRadius = 2;
        const QSize text = fontMetrics().size(Qt::TextShowMnemonic, title());
        const QRect titleArea{kTitleIndent, 0, title().isEmpty() ? 0 : text.width() + kTitlePadding, text.height()};
        QPainter painter{this};
        painter.fillRect(titleArea, palette().window());
        style()->drawItemText(&painter, titleArea, Qt::TextShowMnemonic | int{Qt::AlignCenter}, palette(), isEnabled(),
                              title(), QPalette::WindowText);
        painter.setClipRegion(QRegion{rect()} - titleArea);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRoundedRect(QRectF{rect()}.adjusted(0.5, text.height() / 2 + 0.5, -0.5, -0.5), kCornerRadius,
                                kCornerRadius);
    }
};

/// Text as it stands, `&` and all, in the lines it is given. A message box breaks its text where it measured it, and
/// a label that broke the lines again by rules of its own could need more of them than the box has room for.
class LiteralLabel final : public QLabel {
public:
    using QLabel::QLabel;

private:
    void paintEvent(QPaintEvent*) override {
        QTextOption layout{alignment()};
        layout.setWrapMode(QTextOption::NoWrap);
        QPainter painter{this};
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
        painter.drawText(QRectF{contentsRect()}, text(), layout);
    }
};

QLabel* MakeLabel(QWidget* parent, bool hasMnemonic) {
    auto* label = hasMnemonic ? new QLabel{parent} : new LiteralLabel{parent};
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(hasMnemonic);
    // Only a label with a buddy reads `&` as a mnemonic.
    if (hasMnemonic) label->setBuddy(label);
    return label;
}

QLabel* MakeIcon(QWidget* parent, QStyle::StandardPixmap icon) {
    auto* label = new QLabel{parent};
    label->setPixmap(label->style()->standardIcon(icon).pixmap(QSize{kIconSide, kIconSide}, label->devicePixelRatio()));
    label->setFixedSize(kIconSide, kIconSide);
    return label;
}

QLineEdit* MakeEdit(QWidget* parent, QLineEdit::EchoMode echo) {
    auto* edit = new QLineEdit{parent};
    edit->setEchoMode(echo);
    edit->setMaxLength(kLongestText);
    return edit;
}

QListWidget* MakeList(QWidget* parent) {
    auto* list = new QListWidget{parent};
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setUniformItemSizes(true);
    return list;
}

QComboBox* MakeDropBox(QWidget* parent, bool editable) {
    auto* box = new QComboBox{parent};
    box->setEditable(editable);
    box->setInsertPolicy(QComboBox::NoInsert);
    if (editable) {
        box->setCompleter(nullptr);
        // Qt would choose the entry that equals the typed text once the editing ends, and so the focus merely
        // leaving would change the box's selection. Only the list, and the keys that step through it, choose.
        QObject::disconnect(box->lineEdit(), &QLineEdit::editingFinished, box, nullptr);
    }
    // Else Return would choose the entry that happens to equal the typed text.
    box->setDuplicatesEnabled(true);
    return box;
}

}  // namespace

StaticComboBox::StaticComboBox(QWidget* parent)
    : QWidget(parent), edit_(MakeEdit(this, QLineEdit::Normal)), list_(MakeList(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(edit_);
    list_->setFocusPolicy(Qt::NoFocus);
    edit_->installEventFilter(this);
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        if (const QListWidgetItem* chosen = list_->selectedItems().value(0)) {
            edit_->setText(chosen->text());
            edit_->selectAll();
        }
    });
    // Else the entry could not be chosen again after the text has been typed over.
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QListWidgetItem* chosen = list_->selectedItems().value(0);
        if (!chosen || chosen->text() == text) return;
        const QSignalBlocker quiet{list_};
        list_->clearSelection();
    });
}

void StaticComboBox::resizeEvent(QResizeEvent*) {
    const int editHeight = std::min(height(), ClosedBoxHeight(font()));
    edit_->setGeometry(0, 0, width(), editHeight);
    list_->setGeometry(0, editHeight, width(), height() - editHeight);
}

bool StaticComboBox::eventFilter(QObject*, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_PageUp && key != Qt::Key_PageDown) return false;
    QApplication::sendEvent(list_, event);
    return true;
}

QWidget* CreateControlWidget(ControlKind kind, QWidget* parent) {
    switch (kind) {
        case ControlKind::Text: return MakeLabel(parent, true);
        case ControlKind::LiteralText: return MakeLabel(parent, false);
        case ControlKind::TextBox: return MakeEdit(parent, QLineEdit::Normal);
        case ControlKind::PasswordBox: return MakeEdit(parent, QLineEdit::Password);
        case ControlKind::OptionButton: {
            auto* button = new QRadioButton{parent};
            button->setAutoExclusive(false);
            return button;
        }
        case ControlKind::CheckBox: return new QCheckBox{parent};
        case ControlKind::GroupBox: {
            auto* frame = new GroupFrame{parent};
            frame->setAttribute(Qt::WA_TransparentForMouseEvents);
            frame->lower();
            return frame;
        }
        case ControlKind::ListBox: return MakeList(parent);
        case ControlKind::StaticComboBox: return new StaticComboBox{parent};
        case ControlKind::DropComboBox: return MakeDropBox(parent, true);
        case ControlKind::DropListBox: return MakeDropBox(parent, false);
        case ControlKind::PushButton: return new QPushButton{parent};
        case ControlKind::Picture: return new PictureView{parent};
        case ControlKind::StopIcon: return MakeIcon(parent, QStyle::SP_MessageBoxCritical);
        case ControlKind::QuestionIcon: return MakeIcon(parent, QStyle::SP_MessageBoxQuestion);
        case ControlKind::ExclamationIcon: return MakeIcon(parent, QStyle::SP_MessageBoxWarning);
        case ControlKind::InformationIcon: return MakeIcon(parent, QStyle::SP_MessageBoxInformation);
    }
    return nullptr;
}

int ClosedBoxHeight(const QFont& font) {
    return BaseUnitsOf(font).pixelsY(kClosedBoxUnits);
}

void PlaceControl(QWidget* control, const Rect& pixels) {
    int height = pixels.height;
    if (auto* box = qobject_cast<QComboBox*>(control)) {
        height = ClosedBoxHeight(box->font());
        const int rows = (pixels.height - height) / BaseUnitsOf(box->font()).height;
        if (rows > 0) box->setMaxVisibleItems(rows);
    }
    control->setGeometry(pixels.x, pixels.y, pixels.width, height);
}

QLineEdit* EditOf(QWidget* control) {
    if (auto* box = qobject_cast<QComboBox*>(control)) return box->lineEdit();
    if (auto* box = dynamic_cast<StaticComboBox*>(control)) return box->edit();
    return qobject_cast<QLineEdit*>(control);
}

QListWidget* ListOf(QWidget* control) {
    if (auto* box = dynamic_cast<StaticComboBox*>(control)) return box->list();
    return qobject_cast<QListWidget*>(control);
}

void SetControlText(QWidget* control, const QString& text) {
    if (QLineEdit* edit = EditOf(control)) {
        edit->setText(text);
        edit->setCursorPosition(0);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
    } else if (auto* frame = qobject_cast<QGroupBox*>(control)) {
        frame->setTitle(text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(QString{text}.replace("\r\n", "\n").replace("\n\r", "\n").replace('\r', '\n'));
    }
}

void SetControlItems(QWidget* control, const QStringList& items) {
    if (QListWidget* list = ListOf(control)) {
        list->clear();
        list->addItems(items);
    } else if (auto* box = qobject_cast<QComboBox*>(control)) {
        box->clear();
        box->addItems(items);
        box->setCurrentIndex(-1);
    }
}

}  // namespace kx::platform
