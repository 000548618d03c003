/*
 * Finds the entries of a folder that fit a pattern and hands them out one at a time with their
 * status. The constructor collects the matching names at once, and next looks at each file's
 * attributes only when its turn comes. The names lie in descending order so that next and skipPast
 * can take them from the back; both depend on the order that ComesBefore defines.
 */
#include "platform/files/directory_search.h"

#include <dirent.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/files/paths.h"
#include "platform/text/code_page.h"
#include "platform/text/collation.h"
#include "platform/text/utf8.h"

namespace kx::platform {

namespace {

bool IsDotEntry(std::string_view name) {
    return name == "." || name == "..";
}

// Splits at the last dot: "a.tar.gz" gives "a.tar" and "gz", ".profile" gives an empty stem and
// "profile".
std::pair<std::string_view, std::string_view> NameAndExtension(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == name.npos || IsDotEntry(name)) return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

/// Matches each character of a name, ignoring case, and each "?" to one character.
bool MatchesPart(std::string_view text, TextReading textReading, std::string_view pattern, TextReading patternReading) {
    CharacterReader textReader{text, textReading}, patternReader{pattern, patternReading};
    size_t at = 0;
    size_t lastStar = pattern.npos;
    size_t starEnd = 0;  // where the text that the last star has taken ends
    for (size_t index = 0; index < text.size();) {
        // Both positions advance by whole characters, so the second byte of a longer character is
        // not mistaken for a star.
        if (at < pattern.size() && pattern[at] == '*') {
            lastStar = at++;
            starEnd = index;
            continue;
        }
        if (at < pattern.size()) {
            const TextCharacter character = textReader.front(text.substr(index));
            const TextCharacter wanted = patternReader.front(pattern.substr(at));
            if (pattern[at] == '?' || character.folded() == wanted.folded()) {
                at += wanted.length;
                index += character.length;
                continue;
            }
        }
        // Without a star to take up more text, a mismatch is final.
        if (lastStar == pattern.npos) return false;
        at = lastStar + 1;
        starEnd += textReader.front(text.substr(starEnd)).length;
        index = starEnd;
    }
    return pattern.find_first_not_of("*?", at) == pattern.npos;
}

/// A name or a pattern as it is matched and ordered: in the code page when all of it is there, else in UTF-8.
std::string Spelt(std::string_view name) {
    return FromUtf8Losslessly(name);
}

/// By their characters, ignoring case, and those that differ only in case by their bytes.
bool ComesBefore(std::string_view a, std::string_view b) {
    if (IsDotEntry(a) != IsDotEntry(b)) return IsDotEntry(a);
    CharacterReader aReader{a}, bReader{b};
    size_t x = 0, y = 0;
    while (x < a.size() && y < b.size()) {
        const TextCharacter first = aReader.front(a.substr(x)), second = bReader.front(b.substr(y));
        if (first.folded() != second.folded()) return first.folded() < second.folded();
        x += first.length;
        y += second.length;
    }
    // When one name is the beginning of the other, the shorter comes first.
    if ((x < a.size()) != (y < b.size())) return y < b.size();
    return a < b;
}

}  // namespace

bool HasWildcards(std::string_view path) {
    return path.find_first_of("*?") != path.npos;
}

// Stem and extension are matched apart, so "*.*" also matches a name without a dot, while "*"
// matches only names whose extension is empty.
bool MatchesPattern(std::string_view name, std::string_view pattern) {
    const auto [stem, extension] = NameAndExtension(name);
    const auto [stemPattern, extensionPattern] = NameAndExtension(pattern);
    const TextReading nameReading = ReadingOf(name), patternReading = ReadingOf(pattern);
    return MatchesPart(stem, nameReading, stemPattern, patternReading) &&
           MatchesPart(extension, nameReading, extensionPattern, patternReading);
}

DirectorySearch::DirectorySearch(std::string_view pattern, uint8_t attributes, ScriptEncoding encoding)
    : attributes_(attributes) {
    const NativePath folder = ResolveFullPath(DirectoryOf(pattern), encoding);
    const auto status = folder ? StatusOf(folder.text) : std::nullopt;
    hasFolder_ = status && (status->attributes & attribute::kDirectory) != 0;
    // A name with a character that cannot be told matches none, whatever stands for it on the way out.
    if (!hasFolder_ || NamesNothing(pattern, encoding)) return;

    // Only the last part of the pattern is searched for wildcards.
    if (HasWildcards(FileNameOf(pattern))) {
        const bool isRoot =
            folder.text == "/" || folder.text == DriveRoot(HasDrive(pattern) ? pattern[0] : CurrentDrive());
        list(folder.text, Spelt(ToNativeName(FileNameOf(pattern), encoding)), isRoot, encoding);
    } else if (const NativePath path = ResolvePath(pattern, encoding)) {
        // Whether the file exists is not tested here; next drops the name if it has no status. The
        // name is taken from the resolved path, not from the pattern.
        const std::string name = path.text.substr(path.text.rfind('/') + 1);
        names_.push_back({name, Spelt(name), path.text});
    }
}

void DirectorySearch::list(const std::string& folder, std::string_view pattern, bool isRoot, ScriptEncoding encoding) {
    const std::unique_ptr<DIR, int (*)(DIR*)> listing{opendir(folder.c_str()), closedir};
    if (!listing) return;
    while (const dirent* entry = readdir(listing.get())) {
        if (encoding == ScriptEncoding::Windows1252 && !IsWellFormedUtf8(entry->d_name)) continue;
        std::string spelt = Spelt(entry->d_name);
        // The root of a drive lists no "." or "..".
        if ((isRoot && IsDotEntry(spelt)) || !MatchesPattern(spelt, pattern)) continue;
        names_.push_back({entry->d_name, std::move(spelt), folder + '/' + entry->d_name});
    }
    // The swapped arguments sort in descending order, so the first name ends up at the back, where
    // removal is cheap.
    std::sort(names_.begin(), names_.end(), [](const Name& a, const Name& b) { return ComesBefore(b.spelt, a.spelt); });
}

std::optional<DirectoryEntry> DirectorySearch::next() {
    constexpr uint8_t kOnRequest = attribute::kHidden | attribute::kSystem | attribute::kDirectory;
    while (!names_.empty()) {
        Name name = std::move(names_.back());
        names_.pop_back();
        // A file deleted since the listing has no status any more and is passed over.
        const auto status = StatusOf(name.path);
        // Hidden, system and directory entries appear only if each such bit they have was asked
        // for; read-only and archive do not matter. With 0x10 requested, a hidden directory (0x12)
        // leaves 0x02 and is skipped.
        if (status && (status->attributes & kOnRequest & ~attributes_) == 0) {
            return DirectoryEntry{std::move(name.text), std::move(name.path), *status};
        }
    }
    return std::nullopt;
}

// Drops the names up to and including this one in the order. The name itself need not be in the
// list, so a search can resume after a file that is gone.
void DirectorySearch::skipPast(std::string_view name) {
    const std::string spelt = Spelt(name);
    while (!names_.empty() && !ComesBefore(spelt, names_.back().spelt)) names_.pop_back();
}

}  // namespace kx::platform
