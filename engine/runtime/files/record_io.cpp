/*
 * Moves single pieces of a Get or Put between variables and a channel, with a short-lived Transfer
 * for each call. Its constructor checks mode and access and, for the first piece of a Random
 * record, prepares the record. Whatever must last from one call to the next is kept in the
 * channel: the record, the position in it and whether it is loaded. The end call clears the loaded
 * mark, and without it the next statement would carry on in the old record.
 */
#include "engine/runtime/files/record_io.h"

#include <algorithm>

#include "engine/core/values/string_descriptor.h"
#include "engine/runtime/files/file_channel.h"
#include "engine/runtime/files/file_names.h"

namespace kx::runtime {
namespace {

/// One piece of a Get or Put. Every failure drops the record, so that the next statement starts afresh.
class Transfer {
public:
    enum class Direction { Get, Put };

    Transfer(Context& context, int16_t number, Direction direction)
        : context_(context), channel_(ChannelOf(context, number)) {
        // Only the opposite access is refused, so a channel open for both directions passes either
        // way.
        const FileAccess opposite = direction == Direction::Get ? FileAccess::Write : FileAccess::Read;
        if (!channel_.holdsRecords() || channel_.access == opposite) fail(Error::BadFileMode);
        // Later pieces of the same Random statement find the record loaded and carry on at its
        // position. Binary channels have no record to prepare.
        if (!isRandom() || channel_.recordLoaded) return;
        // Only Get fills the record from the file; Put just starts again at position 0. The record
        // counts as loaded only once the read has succeeded.
        if (direction == Direction::Get) readFile(channel_.record);
        channel_.recordLoaded = true;
        channel_.recordPosition = 0;
    }

    bool isCounted(uint16_t flags) const { return isRandom() || (flags & kCountedString) != 0; }

    [[noreturn]] void fail(Error error) {
        channel_.recordLoaded = false;
        context_.raise(error);
    }

    void check(Error status) {
        if (Failed(status)) fail(status);
    }

    void get(std::span<char> bytes) {
        if (!isRandom()) return readFile(bytes);
        // nextInRecord checks the length before anything is copied, so a piece that does not fit
        // leaves the target untouched.
        std::copy_n(nextInRecord(bytes.size()), bytes.size(), bytes.begin());
    }

    uint16_t getWord() {
        char word[sizeof(uint16_t)];
        get(word);
        return Load<uint16_t>(word);
    }

    std::string getCountedText() {
        // The length word is read first and sizes the string, at most 65535 characters. "abc"
        // takes 5 bytes: 2 for the length and 3 for the text.
        std::string text(getWord(), '\0');
        get(text);
        return text;
    }

    void put(std::string_view bytes) {
        if (isRandom()) {
            std::copy(bytes.begin(), bytes.end(), nextInRecord(bytes.size()));
        } else if (!channel_.file.write(bytes)) {
            fail(WriteError());
        }
    }

    void putWord(uint16_t word) { put({reinterpret_cast<const char*>(&word), sizeof word}); }

    void putCountedText(std::string_view text) {
        putWord(static_cast<uint16_t>(text.size()));
        put(text);
    }

private:
    bool isRandom() const { return channel_.mode == FileMode::Random; }

    void readFile(std::span<char> bytes) {
        const auto count = channel_.file.read(bytes);
        // A count of zero is no failure: it means the end of the file, and the whole piece becomes
        // zeros.
        if (!count) fail(ReadError());
        std::fill(bytes.begin() + *count, bytes.end(), '\0');
    }

    char* nextInRecord(size_t count) {
        // The position never passes the record's size, so the subtraction cannot wrap. In a record
        // of 10 bytes at position 8, a word fits and moves it to 10; one more byte then raises the
        // error.
        if (count > channel_.record.size() - channel_.recordPosition) fail(Error::BadRecordLength);
        return channel_.record.data() + std::exchange(channel_.recordPosition, channel_.recordPosition + count);
    }

    Context& context_;
    FileChannel& channel_;
};

/// The bytes of a Variant's value in a file; 0 for a String, and for a type that cannot be stored.
size_t StoredSize(VarType type) {
    constexpr auto kBoolean = static_cast<VarType>(11);  // of other programs' files and of automation
    if (type == VarType::Integer || type == kBoolean) return sizeof(int16_t);
    if (type == VarType::Long || type == VarType::Single || type == VarType::Missing) return sizeof(int32_t);
    return IsNumeric(type) ? sizeof(double) : 0;
}

bool CanBeStored(VarType type) {
    return type == VarType::String || StoredSize(type) > 0;
}

}  // namespace

void GetBytes(Context& context, int16_t number, std::span<char> bytes) {
    Transfer(context, number, Transfer::Direction::Get).get(bytes);
}

void GetString(Context& context, int16_t number, StringDescr& target, uint16_t flags) {
    Transfer transfer(context, number, Transfer::Direction::Get);
    // Without a length word, the string keeps its length and its characters are overwritten in
    // place.
    if (!transfer.isCounted(flags)) return transfer.get({CharsOf(target), target.length});
    // A failed assignment goes through check rather than straight to the context, so that the
    // record is dropped too.
    transfer.check(SetStringDescr(context.heap(), target, transfer.getCountedText()));
}

void GetVariant(Context& context, int16_t number, Variant& target) {
    Transfer transfer(context, number, Transfer::Direction::Get);
    Variant value = Variant::ofType(static_cast<VarType>(transfer.getWord()));
    // The type comes from the file and decides how many bytes are read into the value, so it must
    // be checked before they are.
    if (!CanBeStored(value.varType())) transfer.fail(Error::Internal);

    if (value.is(VarType::String)) {
        value.value.string = MakeScriptString(transfer.getCountedText());
        if (!value.value.string) transfer.fail(Error::OutOfMemory);
    } else {
        transfer.get({reinterpret_cast<char*>(&value.value), StoredSize(value.varType())});
    }
    // The target is replaced last, so a failed read leaves its old value intact.
    ReplaceVariant(context, target, value);
}

void EndGet(Context& context, int16_t number) {
    ChannelOf(context, number).recordLoaded = false;
}

void PutBytes(Context& context, int16_t number, std::string_view bytes) {
    Transfer(context, number, Transfer::Direction::Put).put(bytes);
}

void PutString(Context& context, int16_t number, std::string_view text, uint16_t flags) {
    Transfer transfer(context, number, Transfer::Direction::Put);
    transfer.isCounted(flags) ? transfer.putCountedText(text) : transfer.put(text);
}

void PutVariant(Context& context, int16_t number, const Variant& source) {
    Transfer transfer(context, number, Transfer::Direction::Put);
    // The value itself is stored, not a reference to it. An Integer takes 4 bytes with its type
    // word; the String "abc" takes 7.
    const Variant value = Dereferenced(source);
    // Refusing the type before the first word goes out keeps half a Variant from reaching a Binary
    // file.
    if (!CanBeStored(value.varType())) transfer.fail(Error::Internal);

    transfer.putWord(value.type);
    if (value.is(VarType::String)) return transfer.putCountedText(value.text());
    transfer.put({reinterpret_cast<const char*>(&value.value), StoredSize(value.varType())});
}

void EndPut(Context& context, int16_t number) {
    FileChannel& channel = ChannelOf(context, number);
    // The mark is cleared before the write, so a failed write also leaves the next statement to
    // start afresh.
    channel.recordLoaded = false;
    if (channel.mode == FileMode::Random && !channel.file.write(channel.record)) context.raise(WriteError());
}

}  // namespace kx::runtime
