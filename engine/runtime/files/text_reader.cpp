/*
 * Finds fields and line ends in a buffer that is filled from the file in blocks, and moves on only
 * when consume is called. The buffer keeps begin_ <= textEnd_ <= end_: text stops at textEnd_, raw
 * bytes at end_. The peek methods read more until they have enough or nothing is left, and any
 * such read may move the buffer and invalidate earlier views.
 */
#include "engine/runtime/files/text_reader.h"

#include <algorithm>

#include "engine/core/values/script_string.h"
#include "engine/runtime/files/file_names.h"

namespace kx::runtime {
namespace {

constexpr char kEndOfText = 26;
constexpr size_t kReadSize = 8192;
constexpr size_t kNotFound = std::string_view::npos;

size_t FindStop(std::string_view text, std::string_view stops, size_t from) {
    if (stops.size() == 1) return text.find(stops.front(), from);
    // Here `from` must not lie past the end of the text.
    const auto found = std::find_first_of(text.begin() + from, text.end(), stops.begin(), stops.end());
    return found == text.end() ? kNotFound : found - text.begin();
}

}  // namespace

void TextReader::seek(int64_t position) {
    // A file that is not regular keeps its position and what was read ahead.
    if (!file_->isRegular()) return;
    position_ = position;
    begin_ = textEnd_ = end_ = 0;
}

void TextReader::refresh() {
    if (isConsole()) return;
    const platform::SharedFile::Lease lease = file_->takeLease();
    othersHoldLocks_ = lease == platform::SharedFile::Lease::Refused;
    // Unless the lease was still held, the buffer may be stale; seeking to the current position
    // empties it and forces a new read.
    if (lease != platform::SharedFile::Lease::Held) seek(position_);
}

std::string_view TextReader::peek(Context& context, size_t count) {
    while (text().size() < count && readText(context)) continue;
    return text().substr(0, count);
}

std::string_view TextReader::peekBytes(Context& context, size_t count) {
    while (bytes().size() < count && readBytes(context)) continue;
    return bytes().substr(0, count);
}

TextReader::Field TextReader::peekField(Context& context, std::string_view stops, size_t from) {
    const auto checked = [&context](const Field& field) {
        if (field.text.size() > kMaxScriptStringLength) context.raise(Error::InputBufferTooLarge);
        return field;
    };
    for (;;) {
        const std::string_view known = text();
        const size_t at = FindStop(known, stops, from);
        if (at == kNotFound) {
            from = known.size();
            // The last character may yet turn out to be half a line end.
            if (known.size() > kMaxScriptStringLength + 1 || !readText(context)) return checked({text()});
        } else if (known[at] == '\n' && at > 0 && known[at - 1] == '\r') {
            // The CR may have come with an earlier read, as `known` starts at the first unconsumed
            // character. With "ab\r" read first and "\n" next, the field is "ab" and its end is 2
            // long.
            return checked({known.substr(0, at - 1), 2, '\n'});
        } else if (known[at] != '\n' || lineEnds_ == LineEnds::Lf) {
            return checked({known.substr(0, at), 1, known[at]});
        } else {
            // This LF is data, so the search goes on behind it and the LF stays in the field.
            from = at + 1;
        }
    }
}

size_t TextReader::peekLineEnd(Context& context) {
    const std::string_view next = peek(context, 1);
    if (next == "\n") return lineEnds_ == LineEnds::Lf ? 1 : 0;
    return next == "\r" && peek(context, 2) == "\r\n" ? 2 : 0;
}

void TextReader::consume(Context& context, size_t count) {
    const auto length = static_cast<int64_t>(count);
    // The lock check precedes every change, so a refused call consumes nothing.
    if (othersHoldLocks_ && file_->isLockedByOther({position_, length})) context.raise(Error::PermissionDenied);
    position_ += length;
    begin_ += count;
    // Passing a Ctrl+Z as a byte makes the text go on behind it, up to the next one. Standing
    // right before it does not.
    if (begin_ > textEnd_) findTextEnd(begin_);
}

bool TextReader::readBytes(Context& context) {
    if (isConsole()) return false;

    std::char_traits<char>::move(buffer_.data(), bytes().data(), bytes().size());
    textEnd_ -= begin_;
    end_ -= begin_;
    begin_ = 0;
    if (buffer_.size() < end_ + kReadSize) buffer_.resize(end_ + kReadSize);

    // With begin_ now 0, position_ plus end_ is the file offset of the first byte not yet read.
    const auto count = file_->readAhead(position_ + static_cast<int64_t>(end_), {buffer_.data() + end_, kReadSize});
    if (!count) context.raise(ReadError());
    end_ += *count;
    findTextEnd(textEnd_);
    return *count > 0;
}

void TextReader::findTextEnd(size_t from) {
    // When no Ctrl+Z is found, find gives the largest size_t, so the minimum is end_.
    textEnd_ = std::min(std::string_view(buffer_.data(), end_).find(kEndOfText, from), end_);
}

}  // namespace kx::runtime
