/*
 * Asks for search and replacement text, then runs the search while keeping the windows alive.
 * SearchDialog stores its entries in the FindContext and closes only when the pattern compiles;
 * FindAgain or ReplaceMatches then works with a Search object, through which it asks for verdicts
 * and polls for cancellation. Cancellation has a single state, the Done verdict of VerifyDialog,
 * which Escape, closing that dialog and interrupt() all set. The Finder points to the Search for
 * just as long as that object lives.
 */
#include "editor/ui/finder.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "editor/model/characters.h"
#include "editor/ui/dialog_kit.h"

namespace kx::editor {
namespace {

// The current text is spelled the way the document stores text, as are the listed entries.
// takeEntries() relies on finding the current text at the front of the result.
std::vector<std::string> HistoryOf(const QComboBox& box, const Ledit& edit) {
    std::vector<std::string> listed;
    for (int i = 0; i < box.count(); ++i) listed.push_back(edit.spell(box.itemText(i).toStdString()));
    return WithNewest(edit.spell(box.currentText().toStdString()), std::move(listed));
}

/// The Find dialog, and the Replace dialog. It stays open until the context has a pattern.
class SearchDialog : public EditorDialog {
public:
    enum class Kind { Find, Replace };

    SearchDialog(EditControl& control, FindContext& context, EditorSettings& settings, Kind kind)
        : EditorDialog(&control, kind == Kind::Find ? "Find" : "Replace"),
          control_(control),
          context_(context),
          settings_(settings) {
        const bool replaces = kind == Kind::Replace;
        const LeditRange selection = control.edit().LEM_GETSEL();
        std::vector<std::string> offered = context.findHistory;
        // A selection within one line is offered first. It joins a local copy, so cancelling the
        // dialog leaves the stored history as it was.
        if (!selection.isEmpty() && !selection.spansLines()) {
            offered = WithNewest(control.edit().selectedText(), offered);
        }

        findText_ = addHistoryBox("Fi&nd What:", offered);
        if (replaces) replaceText_ = addHistoryBox("Replace Wi&th:", context.replaceHistory);
        const SearchOptions options = settings.search;
        wholeWords_ = addCheckBox("Match &Whole Words Only", options.wholeWords);
        matchesCase_ = addCheckBox("Match &Case", options.matchesCase);
        usesPatterns_ = addCheckBox("Use &Pattern Matching", options.usesPatterns);
        wraps_ = addCheckBox(replaces ? "Wrap Around &End Of File" : "Wrap Around &End of File", options.wraps);

        QPushButton* confirm = buttons_->button(QDialogButtonBox::Ok);
        confirm->setText(replaces ? "&Replace" : "&Find");
        requireFindText(confirm);
        // For Find, `replaceText_` and `inSelection_` stay null, and takeEntries() tests them for
        // that reason.
        if (!replaces) return;

        inSelection_ = addCheckBox("Replace in &Selected Region Only", false);
        inSelection_->setEnabled(!selection.isEmpty());
        QPushButton* replaceAll = buttons_->addButton("Replace &All", QDialogButtonBox::ActionRole);
        requireFindText(replaceAll);
        connect(replaceAll, &QPushButton::clicked, this, [this] { takeEntries(false); });
    }

    // True after Replace, which asks at each match, and false after Replace All. It has meaning
    // only once the dialog was accepted.
    bool verifies() const { return verifies_; }
    void accept() override { takeEntries(true); }

private:
    QComboBox* addHistoryBox(const QString& label, const std::vector<std::string>& entries) {
        auto* box = new QComboBox;
        box->setEditable(true);
        // The default completer ignores case and would finish typed text with an old entry, so
        // "foo" could turn into "Foobar".
        box->setCompleter(nullptr);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(28);
        box->lineEdit()->setMaxLength(FindContext::kLongestText);
        // The first item added to an empty box becomes its current one, so the newest entry is
        // shown and then selected, ready to be typed over.
        for (const std::string& entry : entries) {
            box->addItem(QString::fromStdString(ToDisplayUtf8(entry, control_.edit().reading())));
        }
        box->lineEdit()->selectAll();
        form_->addRow(label, box);
        return box;
    }

    void requireFindText(QPushButton* button) {
        const auto update = [button](const QString& text) { button->setEnabled(!text.isEmpty()); };
        connect(findText_, &QComboBox::currentTextChanged, button, update);
        // The signal comes only with a change, so the initial state has to be set by hand.
        update(findText_->currentText());
    }

    void takeEntries(bool verifies) {
        // What the code page cannot spell is stored in UTF-8, and so the document becomes UTF-8 first.
        if (replaceText_ && !control_.edit().admit(replaceText_->currentText().toStdString())) return;
        // Must follow admit(), because spelling depends on the document's encoding at that moment.
        // From here on the history and options are kept even if the pattern turns out to be
        // faulty.
        context_.findHistory = HistoryOf(*findText_, control_.edit());
        if (replaceText_) {
            context_.replaceHistory = HistoryOf(*replaceText_, control_.edit());
            context_.replaceText = context_.replaceHistory.front();
        }
        const SearchOptions options{.usesPatterns = usesPatterns_->isChecked(),
                                    .wholeWords = wholeWords_->isChecked(),
                                    .matchesCase = matchesCase_->isChecked(),
                                    .wraps = wraps_->isChecked(),
                                    .inSelection = inSelection_ && inSelection_->isChecked()};
        settings_.saveSearchOptions(options);
        verifies_ = verifies;

        // Only a usable pattern closes the dialog. After an error it stays open with the entries
        // in place, to be corrected.
        switch (context_.prepare(context_.findHistory.front(), options)) {
            case PatternError::None: return QDialog::accept();
            case PatternError::UnclosedClass: return Warn(this, Shown(TextId::MissingBracket));
            case PatternError::TooComplex: return Warn(this, Shown(TextId::PatternTooComplex));
            case PatternError::UnbalancedGroup: return Warn(this, Shown(TextId::MissingGroupEnd));
            case PatternError::OutOfMemory: return emit control_.LEN_ERRSPACE();
        }
    }

    EditControl& control_;
    FindContext& context_;
    EditorSettings& settings_;
    QComboBox* findText_;
    QComboBox* replaceText_ = nullptr;
    QCheckBox* wholeWords_;
    QCheckBox* matchesCase_;
    QCheckBox* usesPatterns_;
    QCheckBox* wraps_;
    QCheckBox* inSelection_ = nullptr;
    bool verifies_ = true;
};

/// Stays up, below the text, from the first match to the last.
class VerifyDialog : public QDialog {
public:
    explicit VerifyDialog(QWidget& control) : QDialog(&control) {
        setWindowTitle("Replace Verify");
        setModal(true);
        auto* row = new QHBoxLayout{this};
        row->setSizeConstraint(QLayout::SetFixedSize);
        for (const auto& [label, verdict] : {std::pair{"&Change", Verdict::Change},
                                             {"&Skip", Verdict::Skip},
                                             {"Change &All", Verdict::ChangeAll},
                                             {"&Done", Verdict::Done}}) {
            auto* button = new QPushButton{label};
            row->addWidget(button);
            // Done is left out of `choices_`, so it can still stop the work after Change All has
            // disabled the others.
            if (verdict != Verdict::Done) choices_.push_back(button);
            connect(button, &QPushButton::clicked, this, [this, chosen = verdict] { answer(chosen); });
        }
        // The size must be settled before it is used for centring. With a control 800 wide and a
        // dialog 300 wide, the left edge lies 250 from the control's. The top is held at least two
        // dialog heights above the bottom of the screen's usable area.
        adjustSize();
        const QPoint below = control.mapToGlobal(QPoint{(control.width() - width()) / 2, control.height()});
        const int lowestTop = control.screen()->availableGeometry().bottom() - 2 * height();
        move(below.x(), std::min(below.y(), lowestTop));
    }

    bool isDone() const { return verdict_ == Verdict::Done; }
    // Escape and the window's close button end up here. The dialog is not hidden, but the search
    // learns of the wish to stop.
    void reject() override { answer(Verdict::Done); }

    // Waits in its own event loop instead of exec(), which would hide the dialog after each
    // answer. A Done given between two matches is returned at once, so it must be tested before
    // the reset. If the loop ends without an answer, that counts as Done.
    Verdict awaitVerdict() {
        if (isDone()) return Verdict::Done;
        verdict_.reset();
        show();
        waiting_.exec();
        for (QPushButton* button : choices_) button->setEnabled(verdict_ != Verdict::ChangeAll);
        return verdict_.value_or(Verdict::Done);
    }

private:
    // Done is final: a later click cannot replace it. Between questions the loop is not running,
    // and quit() has no effect.
    void answer(Verdict verdict) {
        if (!isDone()) verdict_ = verdict;
        waiting_.quit();
    }

    std::vector<QPushButton*> choices_;
    std::optional<Verdict> verdict_;
    QEventLoop waiting_;
};

}  // namespace

/// One search under way. While it works it lets the windows paint, but of their input takes only Escape.
class Finder::Search final : public SearchDialogue, public QObject {
public:
    explicit Search(Finder& finder) : finder_(finder), verifyDialog_(finder.control_) {
        finder_.search_ = this;
        sinceLastPoll_.start();
    }

    // The callback is queued, not called, so it runs from the event loop after the search has
    // returned to its caller. It is dropped if the control is destroyed first.
    ~Search() override {
        finder_.search_ = nullptr;
        if (afterwards_) QTimer::singleShot(0, &finder_.control_, afterwards_);
    }

    // Only requests the end and returns; the search stops when it next asks. An open message box
    // is rejected first, since its nested loop would otherwise keep the search waiting.
    void interrupt(std::function<void()> afterwards) {
        afterwards_ = std::move(afterwards);
        if (auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) question->reject();
        verifyDialog_.reject();
    }

    // Called often, so it handles events only when more than 50 ms have passed: a search of 30 ms
    // shows no wait cursor. The filter is installed just for this call, which leaves the loops of
    // verify() and confirmTruncation() with normal input.
    bool isCancelled() override {
        constexpr int kPollInterval = 50;
        if (sinceLastPoll_.hasExpired(kPollInterval)) {
            if (!waitCursor_) waitCursor_.emplace();
            qApp->installEventFilter(this);
            QApplication::processEvents();
            qApp->removeEventFilter(this);
            sinceLastPoll_.start();
        }
        return verifyDialog_.isDone();
    }

    Verdict verify() override {
        waitCursor_.reset();
        const Verdict verdict = verifyDialog_.awaitVerdict();
        // The user's thinking time must not count as work, or the next poll would come at once and
        // bring back the wait cursor.
        sinceLastPoll_.start();
        return verdict;
    }

    Verdict confirmTruncation(int line) override {
        waitCursor_.reset();
        switch (Ask(&finder_.control_, Shown(TextId::ChangeTruncates, {std::to_string(line)}),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
            case QMessageBox::Yes: return Verdict::Change;
            case QMessageBox::No: return Verdict::Skip;
            default: return Verdict::Done;
        }
    }

private:
    // Escape is tested first, so it works in whichever window has the keyboard. VerifyDialog keeps
    // its input, since its Done button must work during a long replacement.
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            verifyDialog_.reject();
            return true;
        }
        const auto* widget = qobject_cast<QWidget*>(receiver);
        if (widget && widget->window() == &verifyDialog_) return false;
        // Swallowing a close event is not enough: it starts out accepted, and Qt would close the
        // window.
        if (event->type() == QEvent::Close) event->ignore();
        // Shortcut events can go to objects that are not widgets, and input method events are not
        // covered by isInputEvent(), so both are named. Other input is stopped only at widgets,
        // because Qt delivers it through window objects first, including that for VerifyDialog.
        return event->type() == QEvent::Close || event->type() == QEvent::Shortcut ||
               event->type() == QEvent::InputMethod || (widget && event->isInputEvent());
    }

    Finder& finder_;
    VerifyDialog verifyDialog_;
    QElapsedTimer sinceLastPoll_;
    std::optional<WaitCursor> waitCursor_;
    std::function<void()> afterwards_;
};

Finder::Finder(EditControl& control, EditorSettings& settings) : control_(control), settings_(settings) {}

// Valid only while a search is under way; otherwise `search_` is null.
void Finder::interrupt(std::function<void()> afterwards) {
    search_->interrupt(std::move(afterwards));
}

bool Finder::findAgain() {
    Search search{*this};
    return FindAgain(control_.edit(), context_, search);
}

bool Finder::FindWithDialog() {
    // The temporary dialog is destroyed before the search starts. Cancelling returns true, so a
    // caller does not take it for a failed search.
    if (!SearchDialog{control_, context_, settings_, SearchDialog::Kind::Find}.run()) return true;
    return findAgain();
}

bool Finder::ReplaceWithDialog() {
    // Named, unlike the Find dialog, because verifies() is read after run().
    SearchDialog dialog{control_, context_, settings_, SearchDialog::Kind::Replace};
    if (!dialog.run()) return true;
    Search search{*this};
    return ReplaceMatches(control_.edit(), context_, search, dialog.verifies());
}

}  // namespace kx::editor
