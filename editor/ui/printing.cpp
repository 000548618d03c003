/*
 * Prints a script through one QPrinter, which is created on first use and kept, so that choices
 * made in the setup dialog still hold when printing. print() prepares the painter, has a Printout
 * break the text into rows, and then picks the pages and their order. Printout measures in device
 * pixels from the painter's font, so the font has to be set before it is built, and layOut() has
 * to run before pages are counted or drawn.
 */
#include "editor/ui/printing.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <span>
#include <utility>

#include "editor/model/print_layout.h"
#include "editor/ui/dialog_kit.h"
#include "editor/ui/text_painting.h"

namespace kx::editor {
namespace {

// The upper limit for the page fields of the dialog, as the real count is known only after the
// layout. Pages past the end are simply not reached in print().
constexpr int kLastPage = 65535;

class CEditorPrintDialog : public QPrintDialog {
public:
    CEditorPrintDialog(QWidget* parent, QPrinter& printer, EditorSettings& settings, bool hasSelection)
        : QPrintDialog(&printer, parent) {
        setWindowTitle("Print");
        setMinMax(1, kLastPage);
        setOption(PrintSelection, hasSelection);
        // Set anew for each dialog, because the printer outlives it and would otherwise keep the
        // range of the last job.
        setPrintRange(hasSelection ? Selection : AllPages);

        auto* layout = new QWidget;
        layout->setWindowTitle("Page Layout");
        auto* form = new QFormLayout{layout};
        addFormatField(*form, "Hea&der:", settings.headerFormat);
        addFormatField(*form, "Foo&ter:", settings.footerFormat);
        auto* numbers = new QCheckBox{"&Line Numbers"};
        numbers->setChecked(settings.printsLineNumbers);
        form->addRow(numbers);
        connect(this, &QDialog::accepted, [numbers, &settings] { settings.printsLineNumbers = numbers->isChecked(); });
        // The window title of the widget serves as the title of its tab. The dialog takes over the
        // widget.
        setOptionTabs({layout});
        AddHelpButton(*this);
    }

private:
    void addFormatField(QFormLayout& form, const QString& label, std::string& format) {
        auto* field = new QLineEdit{Shown(format)};
        field->setMaxLength(80);
        form.addRow(label, field);
        // `format` refers to a string in the settings, which changes only when the dialog is
        // accepted.
        connect(this, &QDialog::accepted, [field, &format] { format = Typed(field->text()); });
    }
};

/// One printout: the rows of the text, and where things lie on its pages.
class Printout {
public:
    Printout(QPainter& painter, const EditorSettings& settings, QSize pageSize, std::string name)
        : painter_(painter),
          settings_(settings),
          size_(pageSize),
          name_(std::move(name)),
          date_(QDateTime::currentDateTime().toString("MM/dd/yy HH:mm:ss").toStdString()),
          body_{.font = MeasureFont(painter.font(), *painter.device()), .tabSize = settings.tabSize} {
        // Numbers get a column five digits wide, followed by a gap of two average characters
        // before the text.
        numberWidth_ = body_.offsetOf("99999", 5);
        if (settings.printsLineNumbers) textLeft_ = numberWidth_ + 2 * body_.font.averageWidth;
        // With rows 100 pixels high the gap is 25 and a band 150. The header's text takes 0 to
        // 100, its rule lies at 125 and the first row starts at 150; the footer mirrors this from
        // the bottom. A band with an empty format takes no room.
        const int band = rowHeight() + 2 * gap();
        top_ = settings.headerFormat.empty() ? 0 : band;
        body_.width = size_.width() - static_cast<int>(textLeft_);
        body_.height = size_.height() - top_ - (settings.footerFormat.empty() ? 0 : band);
    }

    void layOut(const Ledit& edit, int firstLine, int lastLine) {
        // The reading has to be set before the rows are laid out, since LayOutRows() gets it as
        // part of `body_`.
        body_.reading = edit.reading();
        rows_ = LayOutRows(edit, firstLine, lastLine, body_);
    }
    // Rounds up: at 50 rows a page, 100 rows make 2 pages and 101 make 3. No rows make no pages.
    int pageCount() const { return static_cast<int>((rows_.size() + rowsPerPage() - 1) / rowsPerPage()); }

    /// Pages count from 1.
    void OnPrint(int page) {
        drawBand(settings_.headerFormat, page, 0, rowHeight() + gap());
        drawBand(settings_.footerFormat, page, size_.height() - rowHeight(), size_.height() - rowHeight() - gap());

        // `page` must lie between 1 and pageCount(), or the span would start past the end of the
        // rows. At 50 rows a page, page 3 starts at row index 100, and a short last page ends with
        // the rows.
        const auto rest = std::span{rows_}.subspan((page - 1) * rowsPerPage());
        int top = top_;
        for (const PrintedRow& row : rest.first(std::min(rest.size(), rowsPerPage()))) {
            if (settings_.printsLineNumbers && row.number != 0) {
                const std::string number = std::to_string(row.number);
                // Aligns the number to the right of its column: with digits 50 pixels wide, "42"
                // starts at 250 - 100 = 150.
                drawText(numberWidth_ - body_.offsetOf(number, static_cast<int>(number.size())), top, number);
            }
            drawText(textLeft_, top, row.text);
            top += rowHeight();
        }
    }

private:
    int rowHeight() const { return body_.font.lineHeight; }
    int gap() const { return rowHeight() / 4; }
    // At least 1 even if the page is too low for a full row, since pageCount() divides by it.
    size_t rowsPerPage() const { return std::max(body_.fullRows(), 1); }

    void drawText(double left, int top, std::string_view text) {
        DrawLine(painter_, body_, QPointF(left, top + painter_.fontMetrics().ascent()), text);
    }

    void drawBand(const std::string& format, int page, int textTop, int ruleY) {
        if (format.empty()) return;
        const std::string text = ExpandPageFormat(format, name_, page, date_);
        // The band is text of its own, and not of the document.
        const platform::TextReading documentReading = std::exchange(body_.reading, platform::ReadingOf(text));
        drawText(0, textTop, text);
        body_.reading = documentReading;
        painter_.drawLine(0, ruleY, size_.width(), ruleY);
    }

    QPainter& painter_;
    const EditorSettings& settings_;
    QSize size_;
    std::string name_;
    std::string date_;
    LeditLayout body_;
    std::vector<PrintedRow> rows_;
    double numberWidth_ = 0;
    double textLeft_ = 0;
    int top_ = 0;
};

}  // namespace

ScriptPrinter::ScriptPrinter(const Ledit& edit, EditorSettings& settings) : edit_(edit), settings_(settings) {}

// Defined here, where QPrinter is a complete type, as deleting the printer requires.
ScriptPrinter::~ScriptPrinter() = default;

QPrinter& ScriptPrinter::printer() {
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // The margins are set once, at creation, so that they do not overwrite what the user later
        // chooses.
        printer_->setPageMargins({15, 15, 15, 15}, QPageLayout::Millimeter);
    }
    return *printer_;
}

void ScriptPrinter::showSetup(QWidget* parent) {
    QPageSetupDialog dialog{&printer(), parent};
    dialog.setWindowTitle("Print Setup");
    dialog.exec();
}

void ScriptPrinter::printWithDialog(QWidget* parent, const std::string& name) {
    printer().setDocName(QFileInfo{Shown(name)}.fileName());
    // The dialog writes the formats to the settings as it is accepted, before print() reads them.
    if (CEditorPrintDialog{parent, printer(), settings_, !edit_.LEM_GETSEL().isEmpty()}.exec() != QDialog::Accepted)
        return;
    if (!print(name)) Warn(parent, Shown(TextId::PrintFailed));
}

bool ScriptPrinter::print(const std::string& name) {
    const WaitCursor wait;
    QPrinter& device = printer();
    QPainter painter;
    if (!painter.begin(&device)) return false;
    painter.setFont(FontOf(settings_.font));
    // A 144th of an inch, or half a point, at any resolution: at 1200 dots per inch the pen is
    // about 8.3 pixels wide.
    painter.setPen(QPen{Qt::black, device.resolution() / 144.0});

    Printout printout{painter, settings_, device.pageLayout().paintRectPixels(device.resolution()).size(), name};
    LeditRange lines{{}, {edit_.lineCount() - 1, 0}};
    // Only the lines of the selection are used and not its columns, so a line that is partly
    // selected prints whole.
    if (device.printRange() == QPrinter::Selection) lines = edit_.LEM_GETSEL();
    printout.layOut(edit_, lines.start.line, lines.end.line);

    std::vector<int> pages;
    for (int page = 1; page <= printout.pageCount(); ++page) {
        if (device.printRange() != QPrinter::PageRange || device.pageRanges().contains(page)) pages.push_back(page);
    }
    if (device.pageOrder() == QPrinter::LastPageFirst) std::reverse(pages.begin(), pages.end());
    // A device that makes copies by itself gets the pages once; otherwise the loop below repeats
    // them.
    const size_t copies = device.supportsMultipleCopies() ? 1 : device.copyCount();
    for (size_t sheet = 0; sheet < pages.size() * copies; ++sheet) {
        // painter.begin() has already started the first page, so a new one is needed only from the
        // second sheet on.
        if (sheet > 0 && !device.newPage()) return false;
        // For pages 1, 2, 3 and two copies, the remainder gives 1 2 3 1 2 3 when collating, and
        // the division gives 1 1 2 2 3 3 when not.
        printout.OnPrint(pages[device.collateCopies() ? sheet % pages.size() : sheet / copies]);
    }
    return painter.end();
}

}  // namespace kx::editor
