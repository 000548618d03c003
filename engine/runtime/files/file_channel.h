// Open files, and the table that maps file numbers to them. The table belongs to the instance, so all its threads
// see the same files and a channel outlives the run that opened it. No output waits in a channel between statements.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/values/context.h"
#include "engine/runtime/files/text_reader.h"
#include "platform/files/shared_file.h"

namespace kx::runtime {

/// The values are those of the first two nibbles of Open's mode word.
enum class FileMode : uint8_t { Input = 1, Output, Append, Binary, Random };
enum class FileAccess : uint8_t { Unstated, Read, Write, ReadWrite };

struct FileChannel {
    /// `recordLength` counts for a Random file only. An Append channel starts at the end.
    FileChannel(platform::SharedFile opened, FileMode mode, FileAccess access, size_t recordLength);
    FileChannel(const FileChannel&) = delete;
    FileChannel& operator=(const FileChannel&) = delete;

    bool writesText() const { return mode == FileMode::Output || mode == FileMode::Append; }
    bool holdsRecords() const { return mode == FileMode::Binary || mode == FileMode::Random; }

    /// In bytes, from 0.
    int64_t position() const { return reader ? reader->position() : file.position(); }
    void seek(int64_t position) { reader ? reader->seek(position) : file.seek(position); }
    /// The bytes in one step of Seek, Loc and Lock: a record in a Random file, else 1.
    int64_t unit() const { return mode == FileMode::Random ? static_cast<int64_t>(record.size()) : 1; }

    platform::SharedFile file;
    const FileMode mode;
    const FileAccess access;
    const LineEnds lineEnds;

    std::optional<TextReader> reader;  ///< Of an Input channel.

    size_t column = 0;  ///< Characters printed since the last line end.
    size_t width = 0;   ///< 0 for lines of any length.

    /// A Random file's record. A Put does not clear it, so its unused tail keeps the bytes it had.
    std::string record;
    size_t recordPosition = 0;
    bool recordLoaded = false;  ///< From the first item of a Get or Put to its end.
};

class ChannelTable {
public:
    static constexpr int16_t kFirstNumber = 1;
    static constexpr int16_t kLastNumber = 255;

    static ChannelTable& of(Context& context);
    static bool isValid(int16_t number) { return number >= kFirstNumber && number <= kLastNumber; }

    /// Null for a number that is not open.
    FileChannel* find(int16_t number) const { return isValid(number) ? channels_[number].get() : nullptr; }
    /// One of the channels that have this file open; null when there is none.
    FileChannel* find(platform::FileIdentity file) const;

    void add(int16_t number, std::unique_ptr<FileChannel> channel) { channels_[number] = std::move(channel); }

    /// False when the system reports a failure; the number is free all the same.
    bool close(int16_t number);
    bool CloseAllChannels();

private:
    std::array<std::unique_ptr<FileChannel>, kLastNumber + 1> channels_;
};

/// Raises 52 for a number that is not open.
FileChannel& ChannelOf(Context& context, int16_t number);

/// Closes the instance's channels, ignoring failures.
void CloseAllFiles(Instance& instance);

}  // namespace kx::runtime
