#include "platform/docfile/gsf/directory_check.h"

#include <cstdint>
#include <initializer_list>

#include "platform/memory/unaligned.h"

namespace kx::platform {

namespace {

// The header. Its list of the allocation table's sectors goes on in a chain of sectors of its own.
constexpr size_t kSectorShiftAt = 30;
constexpr size_t kDirectorySectorAt = 48;
constexpr size_t kListSectorAt = 68;
constexpr size_t kListAt = 76;
constexpr size_t kListedInHeader = 109;
constexpr size_t kHeaderSize = 512;
constexpr unsigned kSmallShift = 9, kLargeShift = 12;

// A directory entry. Its name is UTF-16, and its length counts the bytes of the terminating zero as well.
constexpr size_t kNameLengthAt = 64;
constexpr size_t kLongestNameLength = 64;
constexpr size_t kTypeAt = 66;
constexpr uint8_t kUnused = 0;
constexpr char16_t kFirstHighSurrogate = 0xD800, kFirstLowSurrogate = 0xDC00, kPastSurrogates = 0xE000;
constexpr size_t kLeftSiblingAt = 68;
constexpr size_t kRightSiblingAt = 72;
constexpr size_t kEntrySize = 128;

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kNothing = 0xFFFFFFFF;
constexpr size_t kWordSize = sizeof(uint32_t);

struct Sectors {
    std::string_view file;
    uint64_t size;

    /// kNothing beyond the end of the file.
    uint32_t wordAt(uint64_t offset) const {
        return offset + kWordSize <= file.size() ? Load<uint32_t>(&file[offset]) : kNothing;
    }
    uint64_t startOf(uint32_t sector) const { return (sector + uint64_t{1}) * size; }

    uint32_t tableSector(size_t index) const {
        if (index < kListedInHeader) return wordAt(kListAt + index * kWordSize);
        const size_t listed = size / kWordSize - 1;
        uint32_t list = wordAt(kListSectorAt);
        for (index -= kListedInHeader; index >= listed; index -= listed)
            list = wordAt(startOf(list) + listed * kWordSize);
        return wordAt(startOf(list) + index * kWordSize);
    }

    uint32_t after(uint32_t sector) const {
        const uint64_t place = uint64_t{sector} * kWordSize;
        return wordAt(startOf(tableSector(place / size)) + place % size);
    }
};

/// Whether a name cannot be converted: it is empty, does not fit, or has a surrogate without its partner.
bool IsUnnamed(std::string_view entry) {
    const size_t length = Load<uint16_t>(&entry[kNameLengthAt]);
    if (length <= sizeof(char16_t) || length > kLongestNameLength || length % sizeof(char16_t) != 0) return true;
    bool awaitsLow = false;
    for (size_t at = 0; at + sizeof(char16_t) < length; at += sizeof(char16_t)) {
        const char16_t unit = Load<char16_t>(&entry[at]);
        const bool isHigh = unit >= kFirstHighSurrogate && unit < kFirstLowSurrogate;
        const bool isLow = unit >= kFirstLowSurrogate && unit < kPastSurrogates;
        if (unit == 0 || isLow != awaitsLow) return true;
        awaitsLow = isHigh;
    }
    return awaitsLow;
}

}  // namespace

bool HasUnnamedEntry(std::string_view file) {
    const unsigned shift = file.size() >= kHeaderSize ? Load<uint16_t>(&file[kSectorShiftAt]) : 0;
    if (shift != kSmallShift && shift != kLargeShift) return false;
    const Sectors sectors{file, uint64_t{1} << shift};
    uint32_t sector = sectors.wordAt(kDirectorySectorAt);
    for (size_t entries = 0; sector != kEndOfChain; sector = sectors.after(sector)) {
        const uint64_t start = sectors.startOf(sector);
        if (entries >= kMostDirectoryEntries || start + sectors.size > file.size()) return false;
        for (uint64_t at = start; at < start + sectors.size; at += kEntrySize, ++entries) {
            const std::string_view entry = file.substr(at, kEntrySize);
            if (static_cast<uint8_t>(entry[kTypeAt]) != kUnused && IsUnnamed(entry)) return true;
        }
    }
    return false;
}

bool HasSafeDirectory(std::string_view file) {
    const unsigned shift = file.size() >= kHeaderSize ? Load<uint16_t>(&file[kSectorShiftAt]) : 0;
    if (shift != kSmallShift && shift != kLargeShift) return false;
    const Sectors sectors{file, uint64_t{1} << shift};

    uint32_t sector = sectors.wordAt(kDirectorySectorAt);
    for (const size_t sibling : {kLeftSiblingAt, kRightSiblingAt}) {
        if (sectors.wordAt(sectors.startOf(sector) + sibling) != kNothing) return false;
    }
    for (size_t entries = 0; sector != kEndOfChain; entries += sectors.size / kEntrySize) {
        if (entries >= kMostDirectoryEntries || sectors.startOf(sector) >= file.size()) return false;
        sector = sectors.after(sector);
    }
    return true;
}

}  // namespace kx::platform
