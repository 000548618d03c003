// The line that one Print or Write statement collects, and its layout: zones, Tab, Spc and wrapping at the width.
// A file's column carries over from statement to statement; the console starts each at column 0, and never wraps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/interpreter/builtin_call.h"
#include "engine/runtime/files/file_channel.h"

namespace kx::runtime {

enum class PrintSeparator : int16_t { None = 0, NextZone = 1, Semicolon = 2, LineEnd = 3 };

class OutputLine final : public StatementState {
public:
    // In place of a file number.
    static constexpr int16_t kConsole = 0;
    static constexpr int16_t kEmitRoutine = -1;

    void start(moxThread& thread, int16_t channel);

    void printText(std::string_view text);
    void printNumber(std::string_view number);
    void separate(PrintSeparator separator);
    void skipColumns(int16_t count);
    void moveToColumn(int16_t target);

    /// An item of Write, between two `quote`s.
    void writeItem(std::string_view text, std::string_view quote = {});

    /// Ends the statement. The console may ask for the thread to be suspended, and this is then to be called again.
    void FlushOutputLine(uint16_t flags);

    /// Hands over what was collected before an error cut the statement short.
    void abandon(moxThread& thread) noexcept override;

private:
    enum class Items { None, Print, Write };

    /// Null for the console, and when a function called for an item has closed the file.
    FileChannel* file() const { return channels_->find(channel_); }
    size_t column() const;
    size_t width() const;
    std::string_view lineEnd() const;

    void makeRoom(size_t count);
    void AppendOutput(std::string_view text);
    void appendSpaces(size_t count);
    void breakLine();
    /// Starts a new line when `count` more characters would pass the width, and says whether it did.
    bool WrapCheck(size_t count);

    void writeToFile();
    void handToHost(uint16_t request);

    moxThread* thread_ = nullptr;
    const ChannelTable* channels_ = nullptr;
    int16_t channel_ = kConsole;
    std::string text_;
    Items items_ = Items::None;
    bool handedOver_ = false;  ///< Whatever happens from here on, an error must not hand it over again.
};

}  // namespace kx::runtime
