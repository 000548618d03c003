// The text that Input statements read: a file opened For Input, or a line typed at the console.
// A file is read ahead, but its position is only ever that of the first character not yet consumed, and what has
// been read ahead is trusted no longer than the file's lease. Ctrl+Z ends a file's text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/values/context.h"
#include "platform/files/shared_file.h"

namespace kx::runtime {

/// CR LF always ends a line. A lone LF is data, except in a file that was written with nothing else.
enum class LineEnds { CrLf, Lf };

class TextReader {
public:
    /// Some text, and what ended it.
    struct Field {
        std::string_view text;  ///< Valid until the reader next looks ahead.
        size_t endLength = 0;   ///< 0 when the data ended.
        char end = '\0';        ///< The last character of what ended it.

        size_t wholeLength() const { return text.size() + endLength; }
    };

    TextReader(platform::SharedFile& file, LineEnds lineEnds) : file_(&file), lineEnds_(lineEnds) {}
    explicit TextReader(std::string line) : buffer_(std::move(line)), textEnd_(buffer_.size()), end_(buffer_.size()) {}

    bool isConsole() const { return file_ == nullptr; }
    int64_t position() const { return position_; }
    void seek(int64_t position);

    /// To be called before each item: notices what others have locked or written meanwhile.
    void refresh();

    // These look ahead and consume nothing. They raise 71 when the file cannot be read, and 901 for a field that no
    // string could hold.

    /// The next `count` characters, or as many as there are.
    std::string_view peek(Context& context, size_t count);
    bool atEnd(Context& context) { return peek(context, 1).empty(); }
    /// The same, with Ctrl+Z a byte like any other.
    std::string_view peekBytes(Context& context, size_t count);
    /// The text up to the first of `stops`, looking from `from` on. An LF among them stands for a line end.
    Field peekField(Context& context, std::string_view stops, size_t from = 0);
    /// The length of the line end that comes next; 0 when something else does.
    size_t peekLineEnd(Context& context);

    /// Moves on over characters that have been looked at. Raises 70 when someone else has locked any of them.
    void consume(Context& context, size_t count);

private:
    std::string_view text() const { return {buffer_.data() + begin_, textEnd_ - begin_}; }
    std::string_view bytes() const { return {buffer_.data() + begin_, end_ - begin_}; }

    /// These read ahead, and are false when there is no more.
    bool readText(Context& context) { return textEnd_ == end_ && readBytes(context); }
    bool readBytes(Context& context);
    void findTextEnd(size_t from);

    platform::SharedFile* file_ = nullptr;
    LineEnds lineEnds_ = LineEnds::CrLf;
    int64_t position_ = 0;  ///< Of buffer_[begin_], in the file.
    bool othersHoldLocks_ = false;

    std::string buffer_;
    size_t begin_ = 0;
    size_t textEnd_ = 0;  ///< At the first Ctrl+Z, or at end_.
    size_t end_ = 0;
};

}  // namespace kx::runtime
