/*
 * Paints the script text and passes Qt's keyboard, mouse and input method events to edit_, which
 * holds the text, the caret and the selection. edit_ answers through the callbacks in the last
 * part, such as notify and repaintLines, and these update the scroll bars and the caret, ask for
 * repaints and emit the signals. Painting, hit testing and scrolling take their positions from the
 * one layout in edit_. What is kept here is short-lived: the caret's blinking, a drag under way
 * and a composition not yet committed.
 */
#include "editor/ui/edit_control.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <cmath>

#include "editor/model/characters.h"
#include "editor/ui/dialog_kit.h"
#include "editor/ui/text_painting.h"

namespace kx::editor {
namespace {

constexpr int kCaretWidth = 2;
// Milliseconds. When a drag leaves the text, scrolling waits half a second and then goes on at 25
// steps a second.
constexpr int kDragDelay = 500;
constexpr int kDragInterval = 40;

std::optional<Key> EditingKey(int key) {
    switch (key) {
        case Qt::Key_Left: return Key::Left;
        case Qt::Key_Right: return Key::Right;
        case Qt::Key_Up: return Key::Up;
        case Qt::Key_Down: return Key::Down;
        case Qt::Key_Home: return Key::Home;
        case Qt::Key_End: return Key::End;
        case Qt::Key_PageUp: return Key::PageUp;
        case Qt::Key_PageDown: return Key::PageDown;
        case Qt::Key_Insert: return Key::Insert;
        case Qt::Key_Delete: return Key::Delete;
        case Qt::Key_Backspace: return Key::Backspace;
        // Qt reports Shift+Tab as Backtab. Both become Tab here, and keyPressEvent adds the shift.
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return Key::Tab;
        default: return std::nullopt;
    }
}

}  // namespace

EditControl::EditControl(const EditorSettings& settings, QWidget* parent)
    : QAbstractScrollArea(parent), settings_(settings), edit_(*this) {
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    // Both bars stay visible, so the viewport does not change its size when the text outgrows it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setCursor(Qt::IBeamCursor);
    // Qt no longer clears the background, so paintLine has to fill the full width of each row it
    // paints.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);

    connect(&blinkTimer_, &QTimer::timeout, this, [this] {
        isCaretLit_ = !isCaretLit_;
        viewport()->update(caretRectangle());
    });
    connect(&dragTimer_, &QTimer::timeout, this, [this] {
        dragTimer_.setInterval(kDragInterval);
        if (dragPoint_) edit_.dragOutside(dragPoint_->x(), dragPoint_->y());
    });
    setDisplayFont(FontOf(std::nullopt));
}

void EditControl::setDisplayFont(const QFont& font) {
    font_ = font;
    // Measured for the viewport, the surface that the text is painted on, so that the columns fit
    // the glyphs.
    edit_.setFont(MeasureFont(font, *viewport()));
}

QRect EditControl::caretRectangle() const {
    const LeditLayout& layout = edit_.layout();
    const auto [line, column] = edit_.caret();
    const double x = layout.origin() + layout.offsetOf(edit_.LEM_GETLINE(line), column);
    // The caret straddles the boundary between two characters: at x = 100 it covers the pixels 99
    // and 100.
    return {qRound(x) - kCaretWidth / 2, layout.yOf(line), kCaretWidth, layout.font.lineHeight};
}

double EditControl::baseLine() const {
    // Rounded down to a whole pixel: a line height of 20 with a descent of 4.3 puts the base line
    // at 15.
    return std::floor(edit_.layout().font.lineHeight - QFontMetricsF{font_, viewport()}.descent());
}

void EditControl::paintEvent(QPaintEvent* event) {
    QPainter painter{viewport()};
    painter.setFont(font_);
    const LeditLayout& layout = edit_.layout();
    for (int line = layout.lineAt(event->rect().top()); line <= layout.lineAt(event->rect().bottom()); ++line) {
        paintLine(painter, line);
        // Once scrolled sideways, the text begins left of the margin, so the margin is painted
        // over in the line's own background.
        if (layout.firstColumn > 0) {  // The margin does not scroll.
            painter.fillRect(0, layout.yOf(line), LeditLayout::kLeftMargin, layout.font.lineHeight,
                             QColor{ItemBackground(settings_.colors, edit_.LEM_GETMARK(line))});
        }
    }
    // While a composition is shown, it takes the caret's place.
    if (!composition_.isEmpty()) {
        paintComposition(painter);
    } else if (isCaretLit_) {
        painter.fillRect(caretRectangle(), QColor{ItemForeground(settings_.colors, edit_.LEM_GETMARK(kCaretLine))});
    }
}

void EditControl::paintLine(QPainter& painter, int line) const {
    const LeditLayout& layout = edit_.layout();
    const std::string_view text = edit_.LEM_GETLINE(line);
    const double top = layout.yOf(line);
    // Draws the whole line from its origin and clips it to the area. A selected part thus lies
    // exactly over the same glyphs in their normal colours.
    const auto paintBetween = [&](double left, double right, LineMark item) {
        const QRectF area{left, top, right - left, static_cast<double>(layout.font.lineHeight)};
        painter.save();
        painter.setClipRect(area);
        painter.fillRect(area, QColor{ItemBackground(settings_.colors, item)});
        painter.setPen(QColor{ItemForeground(settings_.colors, item)});
        DrawLine(painter, layout, {layout.origin(), top + baseLine()}, text);
        painter.restore();
    };
    paintBetween(0, viewport()->width(), edit_.LEM_GETMARK(line));

    const auto [start, end] = edit_.LEM_GETSEL();
    if (start == end || line < start.line || line > end.line) return;
    paintBetween(layout.origin() + layout.offsetOf(text, line == start.line ? start.column : 0),
                 layout.origin() + layout.offsetOf(text, line == end.line ? end.column : LengthOf(text)),
                 LineMark::Selected);
}

void EditControl::paintComposition(QPainter& painter) const {
    QFont underlined = font_;
    underlined.setUnderline(true);
    painter.setFont(underlined);
    // The composition is not part of the text yet. It is drawn over whatever follows the caret,
    // without moving it.
    QRect area = caretRectangle();
    area.setWidth(painter.fontMetrics().horizontalAdvance(composition_));
    painter.fillRect(area, QColor{ItemBackground(settings_.colors, LineMark::Normal)});
    painter.setPen(QColor{ItemForeground(settings_.colors, LineMark::Normal)});
    painter.drawText(QPointF(area.left(), area.top() + baseLine()), composition_);
}

void EditControl::resizeEvent(QResizeEvent*) {
    // edit_ learns the new size first, because the page steps of the scroll bars are computed from
    // its layout.
    edit_.resize(viewport()->width(), viewport()->height());
    updateScrollBars();
}

void EditControl::updateScrollBars() {
    // Setting a range or value calls scrollContentsBy. Without the guard, that would scroll edit_
    // to a mixture of new and old values halfway through.
    const QScopedValueRollback guard{isSettingScrollBars_, true};
    const LeditLayout& layout = edit_.layout();
    verticalScrollBar()->setRange(0, edit_.lineCount());
    verticalScrollBar()->setPageStep(std::max(layout.pageLines(), 1));
    verticalScrollBar()->setValue(layout.topLine);
    horizontalScrollBar()->setRange(0, edit_.horizontalRange());
    horizontalScrollBar()->setPageStep(std::max(layout.pageColumns(), 1));
    horizontalScrollBar()->setValue(layout.firstColumn);
    // The input method places its window by the caret, which may have moved on the screen.
    if (hasFocus()) QApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

void EditControl::scrollContentsBy(int, int) {
    // The distances that Qt passes are not used; edit_ takes the absolute positions of both bars.
    if (!isSettingScrollBars_) edit_.scrollTo(verticalScrollBar()->value(), horizontalScrollBar()->value());
}

void EditControl::keyPressEvent(QKeyEvent* event) try {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Combinations with Alt go on to the parent, so that they can reach the menus.
    if (modifiers & Qt::AltModifier) return event->ignore();

    if (const auto key = EditingKey(event->key())) {
        edit_.pressKey(*key, {.shift = modifiers.testFlag(Qt::ShiftModifier) || event->key() == Qt::Key_Backtab,
                              .control = modifiers.testFlag(Qt::ControlModifier)});
        if (key == Key::Insert) emit insertModeToggled();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        edit_.typeCharacter("\r");
    } else if (!event->text().isEmpty() && !modifiers.testFlag(Qt::ControlModifier)) {
        type(event->text());
    } else {
        event->ignore();
    }
} catch (const std::bad_alloc&) {
    // Running out of memory during a key press is reported by a signal and does not leave the
    // event handler as an exception.
    emit LEN_ERRSPACE();
}

void EditControl::type(const QString& text) {
    edit_.typeText(text.toStdString());
}

void EditControl::inputMethodEvent(QInputMethodEvent* event) {
    // Text that may not be edited shows no composition.
    composition_ = edit_.state().isEditable ? event->preeditString() : QString{};
    type(event->commitString());
    // The composition can change without any change to the text, so its line is repainted here.
    repaintLines(edit_.caret().line, edit_.caret().line);
}

QVariant EditControl::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
        // Qt expects coordinates of the whole widget, while the caret is reckoned from the
        // viewport's corner.
        case Qt::ImCursorRectangle: return caretRectangle().translated(viewport()->pos());
        case Qt::ImFont: return font_;
        case Qt::ImHints: return static_cast<int>(Qt::ImhMultiLine | Qt::ImhNoAutoUppercase);
        default: return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void EditControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // A drag is under way for as long as this point is set; the move handler and the timer both
    // depend on it.
    dragPoint_ = event->pos();
    edit_.LeditSetSelection(edit_.positionAt(event->position().x(), event->pos().y()),
                            event->modifiers().testFlag(Qt::ShiftModifier));
}

void EditControl::mouseMoveEvent(QMouseEvent* event) {
    if (!dragPoint_) return;
    dragPoint_ = event->pos();
    if (viewport()->rect().contains(event->pos())) {
        dragTimer_.stop();
        edit_.LeditSetSelection(edit_.positionAt(event->position().x(), event->pos().y()), true);
    } else if (!dragTimer_.isActive()) {
        dragTimer_.start(kDragDelay);
    }
}

void EditControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragPoint_.reset();
    dragTimer_.stop();
}

void EditControl::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Qt sends the double click in place of a second press, so the caret is set here first. Ending
    // the drag then keeps a small movement of the mouse from changing the selected word.
    mousePressEvent(event);
    dragPoint_.reset();
    edit_.selectWord(event->modifiers().testFlag(Qt::ShiftModifier));
}

void EditControl::focusInEvent(QFocusEvent*) {
    restartCaret();
    emit LEN_SETFOCUS();
}

void EditControl::focusOutEvent(QFocusEvent*) {
    // The button may be released over another window, so the drag ends here.
    dragPoint_.reset();
    dragTimer_.stop();
    edit_.closeTypingGroup();
    restartCaret();
    emit LEN_KILLFOCUS();
}

void EditControl::restartCaret() {
    // Lit again at every call, so the caret can be seen while it moves and does not vanish in
    // mid-typing.
    isCaretLit_ = hasFocus();
    blinkTimer_.stop();
    viewport()->update(caretRectangle());
    if (!hasFocus()) return;
    // The flash time covers one lit and one dark phase: 1000 ms gives a timer of 500. At zero or
    // less the caret stays lit.
    if (const int period = QApplication::cursorFlashTime(); period > 0) blinkTimer_.start(period / 2);
    QApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImFont);
}

void EditControl::notify(LeditNotification notification) {
    switch (notification) {
        case LeditNotification::Change: return emit LEN_CHANGE();
        case LeditNotification::LineCommitted: return emit LEN_LINECOMMITTED();
        case LeditNotification::LineCount: return emit LEN_LINECOUNT();
        // The scroll bars are set before the signal, so its receivers find them up to date.
        case LeditNotification::HorizontalScroll: updateScrollBars(); return emit LEN_HSCROLL();
        case LeditNotification::VerticalScroll: updateScrollBars(); return emit LEN_VSCROLL();
        case LeditNotification::CaretMoved: restartCaret(); return emit LEN_CARETMOVED();
    }
}

bool EditControl::parentAllowsEdit() {
    bool isForbidden = false;
    // The receiver answers through the pointer, so it must be connected directly and answer before
    // emit returns. With no receiver, editing is allowed.
    emit LEN_QUERYEDIT(&isForbidden);
    return !isForbidden;
}

void EditControl::repaintLines(int first, int last) {
    const LeditLayout& layout = edit_.layout();
    first = std::max(first, layout.topLine);
    last = std::min(last, layout.topLine + layout.fullRows());
    if (first > last) return;
    viewport()->update(0, layout.yOf(first), viewport()->width(), layout.yOf(last + 1) - layout.yOf(first));
}

void EditControl::beep() {
    QApplication::beep();
}

void EditControl::LeditMessageBox(const std::string& warning) {
    Warn(this, Shown(warning));
}

bool EditControl::mayConvertToUtf8() {
    return AskYesOrNo(this, Shown(TextId::ConvertToUtf8));
}

std::optional<std::string> EditControl::clipboardText() {
    QString text = QApplication::clipboard()->text();
    if (text.isEmpty()) return std::nullopt;
    // Gives each line the same end, whatever the source used: "a\r\nb\nc" becomes "a\r\nb\r\nc".
    return text.remove('\r').replace('\n', "\r\n").toStdString();
}

void EditControl::setClipboardText(std::string_view text) {
    // Other programs get plain line feeds; clipboardText puts the carriage returns back.
    QApplication::clipboard()->setText(QString::fromStdString(ToDisplayUtf8(text, edit_.reading())).remove('\r'));
}

}  // namespace kx::editor
