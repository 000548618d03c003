#include "editor/ui/watch_window.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>

#include "editor/ui/dialog_kit.h"
#include "platform/desktop/shell/placement.h"
#include "platform/text/utf8.h"

namespace kx::editor {
namespace {

enum Column { kScopeColumn, kVariableColumn, kColumnCount };

constexpr std::array kLevelTags{TextId::ArgumentTag, TextId::LocalTag, TextId::ModuleTag, TextId::GlobalTag};
constexpr std::array kLevelCommands{TextId::ShowArguments, TextId::ShowLocals, TextId::ShowModuleVariables,
                                    TextId::ShowGlobals};
constexpr int kIndent = 16;
constexpr int kPanelWidth = 320;

/// Paints a row: the scope's tag where a group begins, and then the arrow, the name and the value.
class RowPainter : public QStyledItemDelegate {
public:
    RowPainter(const WatchTree& tree, QObject* parent) : QStyledItemDelegate(parent), tree_(tree) {}

    QFont valueFont;

    int widthOf(const WatchNode& node, const QFontMetrics& metrics) const {
        const WatchRowText text = FormatWatchRow(node);
        return NameLeft(node) + metrics.horizontalAdvance(Shown(text.name)) +
               QFontMetrics{valueFont}.horizontalAdvance(Shown(text.value)) + kIndent;
    }

    static QRect ArrowArea(const WatchNode& node, const QRect& cell) {
        return {cell.left() + NameLeft(node) - kIndent, cell.top(), kIndent, cell.height()};
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {0, std::max(option.fontMetrics.height(), QFontMetrics{valueFont}.height()) + 6};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!(option.state & QStyle::State_Enabled)) return;
        const WatchNode& node = *tree_.rows()[index.row()];
        const bool beginsGroup = index.row() > 0 && tree_.rows()[index.row() - 1]->level != node.level;
        const bool isSelected = option.state & QStyle::State_Selected;
        const QRect cell = option.rect;

        painter->save();
        option.widget->style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, option.widget);
        painter->setPen(option.palette.color(QPalette::Midlight));
        if (beginsGroup) painter->drawLine(cell.topLeft(), cell.topRight());
        if (index.column() == kScopeColumn) painter->drawLine(cell.topRight(), cell.bottomRight());

        painter->setPen(option.palette.color(isSelected ? QPalette::HighlightedText : QPalette::Text));
        if (index.column() == kVariableColumn) {
            paintVariable(*painter, option, node);
        } else if (beginsGroup || cell.top() <= 0) {
            if (!isSelected) painter->setOpacity(0.6);
            painter->drawText(cell.adjusted(6, 0, 0, 0), kTextFlags, index.data().toString());
        }
        painter->restore();
    }

private:
    static constexpr int kTextFlags = int{Qt::AlignVCenter} | Qt::TextSingleLine;

    static int NameLeft(const WatchNode& node) { return static_cast<int>(node.steps.size() + 1) * kIndent + 2; }

    void paintVariable(QPainter& painter, const QStyleOptionViewItem& option, const WatchNode& node) const {
        QRect area = option.rect.adjusted(NameLeft(node), 0, 0, 0);
        if (node.isExpandable()) {
            QStyleOption arrow = option;
            arrow.rect = ArrowArea(node, option.rect);
            arrow.state = QStyle::State_Enabled | QStyle::State_Children;
            arrow.state.setFlag(QStyle::State_Open, node.isExpanded);
            option.widget->style()->drawPrimitive(QStyle::PE_IndicatorBranch, &arrow, &painter, option.widget);
        }
        const WatchRowText text = FormatWatchRow(node);
        painter.drawText(area, kTextFlags, Shown(text.name));
        area.setLeft(area.left() + option.fontMetrics.horizontalAdvance(Shown(text.name)));
        painter.setFont(valueFont);
        painter.drawText(area, kTextFlags, Shown(text.value));
    }

    const WatchTree& tree_;
};

}  // namespace

class WatchWindow::Rows : public QAbstractTableModel {
public:
    Rows(const WatchTree& tree, QObject* parent) : QAbstractTableModel(parent), tree_(tree) {}

    using QAbstractTableModel::beginResetModel;
    using QAbstractTableModel::endResetModel;

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(tree_.rows().size());
    }
    int columnCount(const QModelIndex&) const override { return kColumnCount; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole) return {};
        const WatchNode& node = *tree_.rows()[index.row()];
        if (index.column() == kScopeColumn) return Shown(kLevelTags[node.level]);
        const WatchRowText text = FormatWatchRow(node);
        return Shown(text.name + text.value);
    }

    QVariant headerData(int column, Qt::Orientation, int role) const override {
        if (role != Qt::DisplayRole) return {};
        return Shown(column == kScopeColumn ? TextId::ScopeHeading : TextId::VariableHeading);
    }

private:
    const WatchTree& tree_;
};

class WatchWindow::List : public QTreeView {
public:
    explicit List(WatchWindow& window) : rowPainter(new RowPainter{window.tree_, this}), window_(window) {
        setModel(window.rows_);
        setItemDelegate(rowPainter);
        setFrameShape(NoFrame);
        setRootIsDecorated(false);
        setItemsExpandable(false);
        setUniformRowHeights(true);
        setAllColumnsShowFocus(true);
        header()->setSectionsMovable(false);
        header()->setSectionResizeMode(QHeaderView::Fixed);
        header()->setStretchLastSection(false);
        setColumnWidth(kScopeColumn, header()->sectionSizeHint(kScopeColumn) + 8);
    }

    RowPainter* rowPainter;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return QTreeView::keyPressEvent(event);
        window_.toggleRow(currentIndex().row());
    }

    void mousePressEvent(QMouseEvent* event) override {
        QTreeView::mousePressEvent(event);
        if (event->button() == Qt::LeftButton && isOnArrow(event->pos())) window_.toggleRow(currentIndex().row());
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override {
        // On the arrow, the first click has done it.
        if (!isOnArrow(event->pos())) window_.toggleRow(indexAt(event->pos()).row());
    }

    void contextMenuEvent(QContextMenuEvent* event) override { window_.ShowWatchMenu(event->globalPos()); }

    void resizeEvent(QResizeEvent* event) override {
        QTreeView::resizeEvent(event);
        QTimer::singleShot(0, this, [this] { window_.fetchVisibleValues(); });
    }

private:
    bool isOnArrow(QPoint place) const {
        const QModelIndex index = indexAt(place);
        return index.column() == kVariableColumn &&
               RowPainter::ArrowArea(*window_.tree_.rows()[index.row()], visualRect(index)).contains(place);
    }

    WatchWindow& window_;
};

WatchWindow::WatchWindow(QMainWindow& owner, HKXCLIENT client, EditorSettings& settings)
    : QDockWidget("Variables", &owner),
      owner_(owner),
      client_(client),
      settings_(settings),
      tree_(client),
      rows_(new Rows{tree_, this}),
      list_(new List{*this}) {
    setWidget(list_);
    setAttribute(Qt::WA_ShowWithoutActivating);
    owner.addDockWidget(Qt::RightDockWidgetArea, this);
    hide();
    connect(
        list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fetchVisibleValues(); },
        Qt::QueuedConnection);
}

void WatchWindow::CreateWatchWindow() {
    if (std::exchange(isOpen_, true)) return show();
    list_->rowPainter->valueFont = askForValueFont();
    restorePlacement();
}

QFont WatchWindow::askForValueFont() const {
    QFont font = list_->font();
    KXFONT described{.points = static_cast<int16_t>(font.pointSize()), .weight = QFont::Normal};
    platform::CopyTextBounded(described.face, sizeof described.face, Typed(font.family()), platform::kHostEncoding);
    _KXGETCLIENTFONT(client_, &described);

    font.setFamilies({Shown({described.face, strnlen(described.face, sizeof described.face)})});
    if (described.points > 0) font.setPointSize(described.points);
    font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(described.weight, QFont::Thin, QFont::Black)));
    font.setItalic(described.italic);
    return font;
}

void WatchWindow::restorePlacement() {
    const auto placement = platform::ParsePlacement(settings_.watchPlacement);
    setFloating(placement.has_value());
    if (placement) setGeometry(placement->normal);
    show();
    // Only once: the width that the user gives the panel lasts from run to run.
    if (!placement && !std::exchange(hasBeenDocked_, true)) {
        owner_.resizeDocks({this}, {std::min(kPanelWidth, owner_.width() / 2)}, Qt::Horizontal);
    }
}

void WatchWindow::SaveWatchPlacement() {
    settings_.watchPlacement = isFloating() ? platform::FormatPlacement({.normal = geometry()}) : "";
}

void WatchWindow::DestroyWatchWindow() {
    if (!std::exchange(isOpen_, false)) return;
    SaveWatchPlacement();
    hide();
    changeTree([this] { tree_.ResetWatchTree(); });
}

void WatchWindow::closeEvent(QCloseEvent* event) {
    // A floating panel is also closed as the program ends, which is not the user's word that it should stay away.
    if (owner_.isVisible()) settings_.wantsWatchWindow = false;
    DestroyWatchWindow();
    QDockWidget::closeEvent(event);
}

void WatchWindow::EnableWatchList(bool isEnabled) {
    list_->setEnabled(isEnabled);
    if (!isEnabled) list_->clearSelection();
}

void WatchWindow::RefreshWatchWindow(bool rebuild) {
    changeTree([&] { tree_.EnumScopeVariables(scopeFilter_, rebuild ? EnumMode::Rebuild : EnumMode::Refresh); });
}

void WatchWindow::ApplyScopeFilter(uint16_t filter) {
    const uint16_t added = filter & ~std::exchange(scopeFilter_, filter);
    if (!isOpen_) return;
    changeTree([&] {
        for (size_t level = 0; level < kLevelScopes.size(); ++level) {
            if (!(filter & kLevelScopes[level])) tree_.RemoveWatchLevel(static_cast<int>(level));
        }
        if (added) tree_.EnumScopeVariables(added, EnumMode::Add);
    });
    list_->scrollToTop();
    list_->setCurrentIndex({});
}

void WatchWindow::changeTree(const std::function<void()>& change) {
    const int topRow = list_->verticalScrollBar()->value();
    const int focusRow = list_->currentIndex().row();
    rows_->beginResetModel();
    change();
    rows_->endResetModel();

    list_->doItemsLayout();
    list_->setCurrentIndex(rows_->index(focusRow, kScopeColumn));
    list_->verticalScrollBar()->setValue(topRow);
    fetchVisibleValues();
}

void WatchWindow::fetchVisibleValues() {
    const auto rows = tree_.rows();
    const size_t first = std::min<size_t>(list_->verticalScrollBar()->value(), rows.size());
    const size_t room = list_->viewport()->height() / list_->fontMetrics().height() + 1;
    const auto visible = rows.subspan(first, std::min(room, rows.size() - first));
    if (list_->isEnabled()) tree_.fetchValues(visible);

    int width = list_->viewport()->width() - list_->columnWidth(kScopeColumn);
    for (const WatchNode* node : visible)
        width = std::max(width, list_->rowPainter->widthOf(*node, list_->fontMetrics()));
    list_->setColumnWidth(kVariableColumn, width);
    list_->viewport()->update();
}

void WatchWindow::toggleRow(int row) {
    if (row < 0) return;
    std::optional<TextId> warning;
    changeTree([&] {
        const WaitCursor wait;
        WatchNode& node = *tree_.rows()[row];
        if (node.isExpanded) return tree_.CollapseWatchNode(node);
        warning = tree_.ExpandWatchNode(node);
    });
    if (warning) Ask(&owner_, Shown(*warning), QMessageBox::Ok, QMessageBox::Warning, TextId::Product);
}

void WatchWindow::ShowWatchMenu(QPoint place) {
    auto* menu = new QMenu{this};
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (size_t level = 0; level < kLevelScopes.size(); ++level) {
        const uint16_t scope = kLevelScopes[level];
        QAction* action = menu->addAction(Shown(kLevelCommands[level]), this,
                                          [this, scope] { ApplyScopeFilter(scopeFilter_ ^ scope); });
        action->setCheckable(true);
        action->setChecked(scopeFilter_ & scope);
    }
    menu->addSeparator();
    menu->addAction(Shown(TextId::HideVariables), this, &QWidget::hide);
    menu->popup(place);
}

}  // namespace kx::editor
