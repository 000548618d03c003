/*
 * Runs a host's file search with all of its state in the host's own record. FINDFIRST stores the
 * full pattern and the attributes there, and FINDNEXT starts a new search from them and skips past
 * the name found last. Between calls the host must therefore leave the pattern, the state and the
 * long name as they are.
 */
#include "engine/runtime/files/find_record.h"

#include <kx/find.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/core/exports/entries.h"
#include "engine/core/values/error_sink.h"
#include "engine/core/values/text_routines.h"
#include "platform/files/directory_search.h"
#include "platform/files/paths.h"

namespace kx::runtime {
namespace {

// Hosts fill and read this record by its layout, so a field that moves has to stop the build.
static_assert(offsetof(MOX_FINDRECORD, attributes) == 21 && offsetof(MOX_FINDRECORD, longName) == 43);

constexpr int kFirstYear = 1980;
// The date word has seven bits left for the year above the month and day, hence 127.
constexpr int kLastYear = kFirstYear + 127;

template <size_t kSize>
std::string_view TextIn(const char (&field)[kSize]) {
    // A field that is full has no NUL, so the scan stops at its size.
    return {field, strnlen(field, kSize)};
}

/// Finds the first entry of the record's search whose name comes after `after`, or the very first.
int16_t FindEntry(MOX_FINDRECORD& record, std::optional<std::string_view> after) {
    platform::DirectorySearch search(TextIn(record.pattern), record.state[0], platform::ScriptEncoding::Utf8);
    if (!search.hasFolder()) return MOX_FIND_PATH_NOT_FOUND;
    if (after) search.skipPast(*after);
    const auto entry = search.next();
    if (!entry) return MOX_FIND_NO_MORE_FILES;

    const DateFields time = FileTimeOf(entry->status.modified);
    record.attributes = entry->status.attributes;
    // 13:45:30 gives 13 << 11 | 45 << 5 | 15 = 28079. Halving the seconds makes them fit five
    // bits.
    record.time = static_cast<uint16_t>(time.hour << 11 | time.minute << 5 | time.second / 2);
    // 15 March 2024 gives 44 << 9 | 3 << 5 | 15 = 22639. FileTimeOf has already limited the year,
    // so the difference is never negative.
    record.date = static_cast<uint16_t>((time.year - kFirstYear) << 9 | time.month << 5 | time.day);
    // A file too large for 32 bits reports the largest value instead of a wrapped one.
    record.size = static_cast<uint32_t>(std::min<int64_t>(entry->status.size, UINT32_MAX));
    CopyTextBounded(record.name, sizeof record.name, entry->name, platform::kHostEncoding);
    CopyTextBounded(record.longName, sizeof record.longName, entry->name, platform::kHostEncoding);
    return 0;
}

int16_t StartSearch(MOX_FINDRECORD& record, std::string_view pattern, uint16_t attributes) {
    // Clearing first leaves the long name empty if the search fails, and FINDNEXT then answers
    // that there are no more files.
    record = {};
    // From the root, so that the search goes on in the same folder after a ChDir.
    const platform::NativePath folder = platform::ResolveFullHostPath(platform::DirectoryOf(pattern));
    // Native, so that the search reads it as it stands.
    const std::string whole = folder.text + '/' + platform::ToUtf8(platform::FileNameOf(pattern));
    // A pattern that would not fit with its NUL is refused, since a shortened one would match
    // other files.
    if (!folder || whole.size() >= sizeof record.pattern) return MOX_FIND_PATH_NOT_FOUND;
    if (platform::FileNameOf(pattern).empty()) return MOX_FIND_NO_MORE_FILES;

    CopyTextBounded(record.pattern, sizeof record.pattern, whole, platform::kHostEncoding);
    record.state[0] = static_cast<uint8_t>(attributes);
    return FindEntry(record, std::nullopt);
}

}  // namespace

DateFields FileTimeOf(int64_t modified) {
    DateFields time = LocalDateAndTime(modified);
    if (time.year < kFirstYear) return {kFirstYear, 1, 1};
    // 58 is the last even second that a minute has.
    if (time.year > kLastYear) return {kLastYear, 12, 31, 23, 59, 58};
    time.second -= time.second % 2;
    return time;
}

}  // namespace kx::runtime

int16_t kx::host::entries::FINDFIRST(MOX_HCONTEXT /*context*/, const char* pattern, uint16_t attributes,
                                     MOX_FINDRECORD* record) {
    if (!pattern || !record) return MOX_FIND_PATH_NOT_FOUND;
    return kx::runtime::StartSearch(*record, pattern, attributes);
}

int16_t kx::host::entries::FINDNEXT(MOX_HCONTEXT /*context*/, MOX_FINDRECORD* record) {
    if (!record || record->longName[0] == '\0') return MOX_FIND_NO_MORE_FILES;
    return kx::runtime::FindEntry(*record, kx::runtime::TextIn(record->longName));
}
