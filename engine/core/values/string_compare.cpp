// The order of script texts.
#include "engine/core/values/string_compare.h"

#include <algorithm>
#include <cstring>

#include "platform/text/collation.h"

namespace kx {

namespace {

int LengthDifference(std::string_view left, std::string_view right) {
    return static_cast<int>(left.size()) - static_cast<int>(right.size());
}

/// NUL is the lowest byte, so comparing piece by piece orders texts just as comparing them whole does.
int CompareBytes(std::string_view left, std::string_view right) {
    const size_t common = std::min(left.size(), right.size());
    if (const int order = common != 0 ? std::memcmp(left.data(), right.data(), common) : 0) return order < 0 ? -1 : 1;
    const int difference = LengthDifference(left, right);
    if (difference == 0) return 0;

    const std::string_view longer = difference < 0 ? right : left;
    const bool endsBetweenPieces = longer[common] == '\0' || (common != 0 && longer[common - 1] == '\0');
    if (endsBetweenPieces) return difference;
    return difference < 0 ? -1 : 1;
}

// Kept out of line, so that the binary comparison around it stays as small.
[[gnu::noinline]] int CompareByDictionary(std::string_view left, std::string_view right,
                                          platform::ScriptEncoding encoding) {
    size_t leftEnd = left.find('\0');
    size_t rightEnd = right.find('\0');
    if (leftEnd == left.npos && rightEnd == right.npos) return platform::CompareText(left, right, encoding);

    // Each piece is read as its whole text is, as LCase and UCase read it.
    const platform::TextReading leftReading = platform::ReadingOf(left, encoding);
    const platform::TextReading rightReading = platform::ReadingOf(right, encoding);
    const int difference = LengthDifference(left, right);
    // A ligature equals two letters, so equal pieces need not be equally long.
    for (;;) {
        const int order =
            platform::CompareText(left.substr(0, leftEnd), leftReading, right.substr(0, rightEnd), rightReading);
        if (order != 0) return order;
        if (leftEnd == left.npos && rightEnd == right.npos) return 0;
        if (leftEnd == left.npos || rightEnd == right.npos) return difference;
        left.remove_prefix(leftEnd + 1);
        right.remove_prefix(rightEnd + 1);
        if (left.empty() != right.empty()) return difference;
        leftEnd = left.find('\0');
        rightEnd = right.find('\0');
    }
}

}  // namespace

int CompareStringPieces(std::string_view left, std::string_view right, CompareMode mode,
                        platform::ScriptEncoding encoding) {
    return mode == CompareMode::Binary ? CompareBytes(left, right) : CompareByDictionary(left, right, encoding);
}

}  // namespace kx
