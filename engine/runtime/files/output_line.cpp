/*
 * Collects the text of one Print or Write statement and sends it in one piece, to a file or to the
 * host. After start, the item calls append to the text, and for a file they also advance the
 * column kept in its channel, which carries over to the next statement. FlushOutputLine sends the
 * finished text; abandon sends what there is when the statement is cut short. The two share a flag
 * that keeps the same text from going out twice.
 */
#include "engine/runtime/files/output_line.h"

#include "engine/core/instance/instance.h"
#include "engine/core/instance/thread.h"
#include "engine/runtime/files/file_names.h"
#include "engine/runtime/system/console.h"

namespace kx::runtime {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr size_t kZoneWidth = 14;
constexpr size_t kLongestLine = 65535;

}  // namespace

void OutputLine::start(moxThread& thread, int16_t channel) {
    thread_ = &thread;
    channels_ = &ChannelTable::of(thread);
    channel_ = channel;
    text_.clear();
    items_ = Items::None;
    handedOver_ = false;
}

void OutputLine::printText(std::string_view text) {
    WrapCheck(text.size());
    AppendOutput(text);
}

void OutputLine::printNumber(std::string_view number) {
    // A number without a minus gets a blank in the sign's place, so both "5" and "-5" take three
    // columns with the blank that follows. The wrap check counts them all, which keeps a number on
    // one line.
    const size_t signPlace = number.starts_with('-') ? 0 : 1;
    WrapCheck(signPlace + number.size() + 1);
    appendSpaces(signPlace);
    AppendOutput(number);
    appendSpaces(1);
}

void OutputLine::separate(PrintSeparator separator) {
    items_ = Items::Print;
    if (separator == PrintSeparator::LineEnd) breakLine();
    if (separator != PrintSeparator::NextZone) return;
    // From column 5 this is 9 blanks, up to 14; from column 14 it is a whole zone of 14. After a
    // wrap no padding is needed, as the new line starts at a zone.
    const size_t padding = kZoneWidth - column() % kZoneWidth;
    if (!WrapCheck(padding)) appendSpaces(padding);
}

void OutputLine::skipColumns(int16_t count) {
    items_ = Items::Print;
    if (count <= 0) return;
    size_t spaces = count;
    // With width 80 and column 70, a count of 185 is first cut to 25. That passes the edge by 15,
    // so the line breaks and 15 blanks start the next one.
    if (width() > 0 && spaces > width()) spaces %= width();
    if (width() > 0 && column() + spaces > width()) {
        spaces = column() + spaces - width();
        breakLine();
    }
    appendSpaces(spaces);
}

void OutputLine::moveToColumn(int16_t target) {
    items_ = Items::Print;
    size_t wanted = std::max<int16_t>(target, 1);
    // With width 80, target 170 becomes 10, and 160 leaves 0, which is raised to 1.
    if (width() > 0 && wanted > width()) wanted = std::max<size_t>(wanted % width(), 1);
    // Targets count from 1 and column() from 0: at column 9 target 10 needs no blank, at column 10
    // it is behind. The answer is kept because breakLine changes column().
    const bool passed = column() >= wanted;
    if (passed) breakLine();
    appendSpaces(wanted - 1 - (passed ? 0 : column()));
}

void OutputLine::writeItem(std::string_view text, std::string_view quote) {
    // The exchange marks the statement as a Write and tells whether an item came before, so the
    // first one gets no comma.
    if (std::exchange(items_, Items::Write) == Items::Write) AppendOutput(",");
    AppendOutput(quote);
    AppendOutput(text);
    AppendOutput(quote);
}

void OutputLine::FlushOutputLine(uint16_t flags) {
    if (channel_ <= kConsole) return handToHost(flags & user_io::kStatementFlags);
    // Print brings its own line end. A statement without any item is a Write.
    if (items_ != Items::Print) breakLine();
    writeToFile();
}

void OutputLine::abandon(moxThread&) noexcept {
    // A Write with an empty text still goes on, because its line end is due.
    if (handedOver_ || (text_.empty() && items_ != Items::Write)) return;
    // An error is on its way already, so one more is dropped.
    ExportStatus([this] {
        if (channel_ <= kConsole) return handToHost(user_io::kCannotWait);
        // Appended without makeRoom, which could raise on a full line. writeToFile sets the column
        // back to 0.
        if (items_ == Items::Write) text_ += lineEnd();
        writeToFile();
    });
}

size_t OutputLine::column() const {
    return file() ? file()->column : text_.size();
}

size_t OutputLine::width() const {
    return file() ? file()->width : 0;
}

std::string_view OutputLine::lineEnd() const {
    return file() && file()->lineEnds == LineEnds::Lf ? "\n" : kCrLf;
}

void OutputLine::makeRoom(size_t count) {
    // Subtracting avoids a sum that could overflow, and raising first leaves the column untouched.
    if (count > kLongestLine - text_.size()) thread_->raise(Error::OutOfMemory);
    if (FileChannel* channel = file()) channel->column += count;
}

void OutputLine::AppendOutput(std::string_view text) {
    makeRoom(text.size());
    text_ += text;
}

void OutputLine::appendSpaces(size_t count) {
    makeRoom(count);
    text_.append(count, ' ');
}

void OutputLine::breakLine() {
    AppendOutput(lineEnd());
    if (FileChannel* channel = file()) channel->column = 0;
}

bool OutputLine::WrapCheck(size_t count) {
    // At column 0 nothing wraps: a text wider than the line runs over the edge, as a break would
    // only add an empty line.
    if (width() == 0 || column() == 0 || column() + count <= width()) return false;
    breakLine();
    return true;
}

void OutputLine::writeToFile() {
    // Set before anything here can raise, so that abandon does not try the same text again.
    handedOver_ = true;
    FileChannel* channel = file();
    if (!channel || !channel->writesText()) thread_->raise(Error::BadFileNumber);
    // A printed text may itself end in a line end, which makeRoom has counted as columns.
    if (text_.ends_with(lineEnd())) channel->column = 0;
    if (!channel->file.write(text_)) thread_->raise(WriteError());
}

void OutputLine::handToHost(uint16_t request) {
    handedOver_ = true;
    const Instance& instance = thread_->owner();
    std::string_view text = text_;
    const bool keepsLineEnd = instance.hooks.userIo && instance.has(MOX_INSTANCE_LINE_ENDS);
    // The final CR LF stays only for a host that has a hook and the instance flag for line ends.
    if (!keepsLineEnd && text.ends_with(kCrLf)) text.remove_suffix(kCrLf.size());
    EmitUserIo(*thread_, channel_ == kEmitRoutine ? request | user_io::kEmit : request, text);
}

}  // namespace kx::runtime
