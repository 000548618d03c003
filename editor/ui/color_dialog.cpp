/*
 * Lets the user give each kind of line a foreground and a background colour, by mouse or keyboard,
 * with a sample that shows the result. The dialog works on its own copy of the colours, which
 * ColorDlgProc hands back after a confirmed run. A choice in a grid goes through its callback into
 * the list's current item, and showColors then redraws the icons, both grids and the sample from
 * that copy. ColorGrid::select does not call the callback, so this refresh cannot set off another
 * choice.
 */
#include "editor/ui/color_dialog.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

#include "editor/ui/dialog_kit.h"

namespace kx::editor {
namespace {

// The height is reckoned from kColumns too, so the grid relies on a palette of 4 * 4 = 16 colours.
// With another size, cells would fall outside the widget or a click could give an index without a
// colour.
class ColorGrid : public QWidget {
public:
    /// `onChoice` hears of the user's choices only.
    explicit ColorGrid(std::function<void(int)> onChoice) : onChoice_(std::move(onChoice)) {
        setObjectName("kxcolorgrid");
        // Strong focus comes by Tab and by click; without it the keys below would not arrive.
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(kColumns * kCellSize, kColumns * kCellSize);
    }

    void select(int index) {
        selected_ = index;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter{this};
        painter.setRenderHint(QPainter::Antialiasing);
        for (int index = 0; index < kPaletteSize; ++index) {
            // Index 6 lies in column 6 % 4 = 2 and row 6 / 4 = 1, so its cell starts at x = 64, y
            // = 32.
            const QRectF cell(index % kColumns * kCellSize, index / kColumns * kCellSize, kCellSize, kCellSize);
            if (index == selected_) {
                painter.setPen(QPen{palette().color(hasFocus() ? QPalette::Highlight : QPalette::WindowText), 2});
                painter.setBrush(Qt::NoBrush);
                painter.drawRoundedRect(cell.adjusted(1, 1, -1, -1), 5, 5);
            }
            painter.setPen(palette().color(QPalette::Mid));
            painter.setBrush(QColor{PaletteColor(index)});
            painter.drawRoundedRect(cell.adjusted(4.5, 4.5, -4.5, -4.5), 3, 3);
        }
    }

    // Space, Right and Left wrap round, so Left from 0 gives (0 + 15) % 16 = 15. Up and Down stop
    // at the edge: from 13, Down would reach 17 and so stays at 13. A handled key reports its
    // choice even if the mark did not move. Other keys go to the base class, which leaves them for
    // the dialog.
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
            case Qt::Key_Space:
            case Qt::Key_Right: select((selected_ + 1) % kPaletteSize); break;
            case Qt::Key_Left: select((selected_ + kPaletteSize - 1) % kPaletteSize); break;
            case Qt::Key_Home: select(0); break;
            case Qt::Key_End: select(kPaletteSize - 1); break;
            case Qt::Key_Up: select(selected_ >= kColumns ? selected_ - kColumns : selected_); break;
            case Qt::Key_Down: select(selected_ + kColumns < kPaletteSize ? selected_ + kColumns : selected_); break;
            default: return QWidget::keyPressEvent(event);
        }
        onChoice_(selected_);
    }

    // Pressing and dragging only move the mark; the choice is reported once, on release.
    void mousePressEvent(QMouseEvent* event) override { mouseMoveEvent(event); }
    void mouseReleaseEvent(QMouseEvent*) override { onChoice_(selected_); }
    void mouseMoveEvent(QMouseEvent* event) override {
        // A drag can leave the widget, so the cell is held in range: at x = 140, 140 / 32 = 4
        // becomes column 3.
        const auto cellOf = [](int place) { return std::clamp(place / kCellSize, 0, kColumns - 1); };
        select(cellOf(event->pos().y()) * kColumns + cellOf(event->pos().x()));
    }

private:
    static constexpr int kColumns = 4;
    static constexpr int kCellSize = 32;

    std::function<void(int)> onChoice_;
    int selected_ = 0;
};

class ColorDialog : public EditorDialog {
public:
    ColorDialog(QWidget* parent, const EditorColors& colors)
        : EditorDialog(parent, "Color"), colors_(colors), list_(new QListWidget), sample_(new QLabel) {
        auto* label = new QLabel{"&Item:"};
        label->setBuddy(list_);
        list_->setIconSize(kSwatchesSize);
        for (int item = 0; item < kColorItemCount; ++item) list_->addItem(Shown(ItemName(item)));
        list_->setFixedHeight(kColorItemCount * std::max(kSwatchesSize.height(), fontMetrics().height()) + 16);
        body_->addWidget(label);
        body_->addWidget(list_);

        auto* grids = new QHBoxLayout;
        body_->addLayout(grids);
        foreground_ = addGrid(*grids, "&Foreground (text)", &ColorItem::foreground);
        background_ = addGrid(*grids, "&Background", &ColorItem::background);

        sample_->setText(Shown(TextId::SampleText));
        sample_->setAlignment(Qt::AlignCenter);
        sample_->setFrameShape(QFrame::StyledPanel);
        sample_->setMargin(10);
        // A label does not paint its palette's Window colour by itself, so without this the sample
        // would not show the background.
        sample_->setAutoFillBackground(true);
        body_->addWidget(sample_);

        connect(buttons_->addButton("&Defaults", QDialogButtonBox::ResetRole), &QPushButton::clicked, this, [this] {
            colors_ = kDefaultColors;
            list_->setCurrentRow(0);
            // Called directly, since setCurrentRow(0) sends no signal when row 0 is already the
            // current one.
            showColors();
        });
        connect(list_, &QListWidget::currentRowChanged, this, [this] { showColors(); });
        // Stays last: going from no row to row 0 runs showColors, which needs both grids.
        list_->setCurrentRow(0);
    }

    const EditorColors& colors() const { return colors_; }

private:
    static constexpr QSize kSwatchesSize{28, 22};

    // currentRow() is -1 while no row is current; item 0 then stands in.
    ColorItem& current() { return colors_[std::max(list_->currentRow(), 0)]; }

    // `member` says which of the two colours the grid sets. The item is looked up at the time of
    // the choice, so one grid serves every row of the list.
    ColorGrid* addGrid(QBoxLayout& row, const QString& title, int ColorItem::*member) {
        auto* grid = new ColorGrid{[this, member](int index) {
            current().*member = index;
            showColors();
        }};
        auto* group = new QGroupBox{title};
        (new QHBoxLayout{group})->addWidget(grid);
        row.addWidget(group);
        return grid;
    }

    QIcon swatchesOf(ColorItem item) const {
        QPixmap picture{kSwatchesSize * devicePixelRatio()};
        picture.setDevicePixelRatio(devicePixelRatio());
        picture.fill(Qt::transparent);
        QPainter painter{&picture};
        painter.setPen(palette().color(QPalette::Dark));
        painter.setBrush(QColor{PaletteColor(item.background)});
        painter.drawRect(7, 7, 18, 12);
        painter.setBrush(QColor{PaletteColor(item.foreground)});
        painter.drawRect(2, 2, 18, 12);
        // Painting has to end before the picture is copied into the icon.
        painter.end();

        QIcon icon{picture};
        icon.addPixmap(picture, QIcon::Selected);  // Or the selection would tint it.
        return icon;
    }

    void showColors() {
        // Every icon is redrawn, not just the current one, because Defaults changes all the items
        // at once.
        for (int item = 0; item < kColorItemCount; ++item) list_->item(item)->setIcon(swatchesOf(colors_[item]));
        foreground_->select(current().foreground);
        background_->select(current().background);
        QPalette palette = sample_->palette();
        palette.setColor(QPalette::WindowText, QColor{PaletteColor(current().foreground)});
        palette.setColor(QPalette::Window, QColor{PaletteColor(current().background)});
        sample_->setPalette(palette);
    }

    EditorColors colors_;
    QListWidget* list_;
    QLabel* sample_;
    ColorGrid* foreground_;
    ColorGrid* background_;
};

}  // namespace

void ColorDlgProc(QWidget* parent, EditorColors& colors) {
    ColorDialog dialog{parent, colors};
    if (dialog.run()) colors = dialog.colors();
}

}  // namespace kx::editor
