// The pattern matcher behind Find and Replace: a compiler to byte code, and a backtracking machine that runs it.
//
//     .  [a-z]  [^a-z]    one character        * + ?       repeat what precedes
//     ^  $                line start and end   \<  \>      word start and end
//     \(  \)              a numbered group     |           alternatives
//
// An operator that stands where it cannot work is an ordinary character, and so is one behind a backslash.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace kx::editor {

/// Maps each character to the one it is compared as.
using FoldTable = std::array<uint8_t, 256>;

/// Folds a to z, and nothing else.
const FoldTable& BuiltInFoldTable();

/// Jumps are followed by an offset from their own place, high byte first.
enum class PatternOp : uint8_t {
    End = 0,
    Literal = 1,  ///< A count, and that many characters.
    Any = 2,
    LineStart = 3,
    LineEnd = 4,
    WordStart = 5,
    WordEnd = 6,
    Class = 7,  ///< The index of the first byte of a bitmap that is kept, a count, and that many bytes.
    NegatedClass = 8,
    GroupStart = 9,  ///< The group's number.
    GroupEnd = 10,
    Jump = 12,
    LoopEntry = 13,  ///< This and the next save their target as a point to come back to.
    Alternative = 14,
    LoopBack = 15,
    FinalLoopBack = 16,  ///< Giving a repetition back cannot lead to a match.
    LeaveAlternatives = 17,
};

/// Where every match of a pattern begins.
namespace anchor {
inline constexpr uint8_t kWordStart = 1;
inline constexpr uint8_t kWordEnd = 2;
inline constexpr uint8_t kLineStart = 4;
inline constexpr uint8_t kLineEnd = 8;
}  // namespace anchor

struct GroupSpan {
    int start = -1;
    int end = 0;

    /// Backtracking undoes no record, so a group that was entered and given up has a start without its end.
    bool tookPart() const { return start >= 0 && end >= start; }
};

struct PatternProgram {
    static constexpr int kLastGroup = 9;
    static constexpr int kJumpSize = 3;

    std::vector<uint8_t> code;
    const FoldTable* foldTable = nullptr;
    std::bitset<256> firstCharacters;
    uint8_t anchors = 0;
    std::array<GroupSpan, kLastGroup + 1> groups;  ///< Of the last match; the first is all of it.

    uint8_t fold(char c) const { return foldTable ? (*foldTable)[static_cast<uint8_t>(c)] : static_cast<uint8_t>(c); }
    PatternOp opAt(int at) const { return PatternOp{code[at]}; }
    int next(int at) const;
    int jumpTarget(int at) const { return at + static_cast<int16_t>(code[at + 1] << 8 | code[at + 2]); }
    /// Whether the class or negated class at `at` matches a folded character.
    bool classMatches(int at, uint8_t character) const;
};

enum class PatternError { None, UnclosedClass, OutOfMemory, TooComplex, UnbalancedGroup };

/// Without a fold table, case matters. The table must outlive the program.
PatternError CompilePattern(PatternProgram& program, std::string_view pattern, const FoldTable* foldTable);

/// A text in one piece or two.
struct PatternText {
    std::string_view first;
    std::string_view second;

    int size() const { return static_cast<int>(first.size() + second.size()); }
    /// NUL outside the text.
    char operator[](int position) const;
};

inline constexpr int kNoMatch = -1;
inline constexpr int kMatchOverflowed = -2;
inline constexpr int kMatchCancelled = -3;

/// Is asked now and then whether to give up.
using CancelRoutine = std::function<bool()>;

/// The length of the match that starts at a position, or one of the three codes.
int MatchPatternAt(PatternProgram& program, PatternText text, int position, const CancelRoutine& isCancelled = {});

/// Tries `start` and `further` more positions (backwards, if negative). Returns where it matched, or one of the codes.
int MatchPatternInLine(PatternProgram& program, PatternText text, int start, int further,
                       const CancelRoutine& isCancelled = {});

}  // namespace kx::editor
