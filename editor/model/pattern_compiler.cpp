// Compiles a pattern in one pass, then works out where a match can begin and which loops never need to give back.
#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "editor/model/pattern.h"

namespace kx::editor {
namespace {

// Turns pattern text into byte code by appending an instruction for each element, and by inserting
// jumps before code already emitted once a quantifier or a | calls for them. PatternCompiler
// writes straight into the program's code and keeps a Level for each open group, so that
// alternatives stay within their group. FindBeginnings and MarkFinalLoops then walk the finished
// code; both need the closing End and every jump filled in, so they run only after compile has
// succeeded.
constexpr int kJumpSize = PatternProgram::kJumpSize;
constexpr size_t kDeepestNesting = 10;
constexpr int kLongestLiteral = 255;

constexpr bool IsQuantifier(char c) {
    return c == '*' || c == '+' || c == '?';
}

class PatternCompiler {
public:
    PatternCompiler(PatternProgram& program, std::string_view pattern)
        : program_(program), code_(program.code), rest_(pattern) {}

    PatternError compile() {
        while (!rest_.empty()) {
            if (const PatternError error = compileElement(); error != PatternError::None) return error;
        }
        if (!enclosing_.empty()) return PatternError::UnbalancedGroup;
        fillPendingJump();
        emit(PatternOp::End);
        // One check at the end is enough: offsets are signed 16-bit numbers and no jump is longer
        // than the code, so up to 32767 bytes every offset fitted. Longer code, whose offsets may
        // have been cut short, is given up with the error.
        return here() > std::numeric_limits<int16_t>::max() ? PatternError::TooComplex : PatternError::None;
    }

private:
    /// The whole pattern, or an open group.
    struct Level {
        int group = 0;
        int start = 0;
        int alternativeStart = 0;
        std::optional<int> pendingJump;  ///< Out of the previous alternative.
    };

    int here() const { return static_cast<int>(code_.size()); }

    // Folding here stores literals and class members in the form in which the text is compared.
    // Operators pass through it too, so a fold table must leave them unchanged.
    char take() {
        const char c = static_cast<char>(program_.fold(rest_.front()));
        rest_.remove_prefix(1);
        return c;
    }

    void emit(PatternOp op) {
        code_.push_back(static_cast<uint8_t>(op));
        literal_.reset();
    }

    void writeJump(int at, PatternOp op, int target) {
        code_[at] = static_cast<uint8_t>(op);
        code_[at + 1] = static_cast<uint8_t>((target - at) >> 8);
        code_[at + 2] = static_cast<uint8_t>(target - at);
    }

    /// `target` is a place in the code as it will be after the insertion.
    void insertJump(int at, PatternOp op, int target) {
        // Everything from `at` on moves up by three bytes. Jumps inside the moved part keep their
        // relative offsets, and a jump aimed exactly at `at` now reaches the new one, as it
        // should. No finished jump may cross `at`; callers therefore insert only before the last
        // atom, at the start of the current alternative or at the end.
        code_.insert(code_.begin() + at, kJumpSize, 0);
        writeJump(at, op, target);
        literal_.reset();
    }

    PatternError compileElement() {
        // The flag lasts for one element, so ^ is an anchor only at the start of the pattern or
        // right behind a |. In a^b it is an ordinary character.
        const bool beginsAlternative = std::exchange(beginsAlternative_, false);
        if (atom_ && IsQuantifier(rest_.front())) {
            compileQuantifier();
            return PatternError::None;
        }
        const char c = take();
        if (c == '[') return compileClass();
        if (c == '\\' && !rest_.empty()) return compileEscape(take());

        if (c == '|') {
            beginAlternative();
        } else if (c == '.') {
            atom_ = here();
            emit(PatternOp::Any);
        } else if (c == '^' && beginsAlternative) {
            compileAnchor(PatternOp::LineStart);
        } else if (c == '$' && rest_.empty()) {
            compileAnchor(PatternOp::LineEnd);
        } else {
            compileCharacter(c);
        }
        return PatternError::None;
    }

    PatternError compileEscape(char c) {
        switch (c) {
            case '(': return openGroup();
            case ')': return closeGroup();
            case '<': compileAnchor(PatternOp::WordStart); break;
            case '>': compileAnchor(PatternOp::WordEnd); break;
            default: compileCharacter(c);
        }
        return PatternError::None;
    }

    void compileAnchor(PatternOp op) {
        emit(op);
        atom_.reset();
    }

    void compileCharacter(char c) {
        // A character with a quantifier behind it gets a literal of its own, so that nothing else
        // is repeated: ab*c becomes three literals, with the loop around b alone.
        const bool isRepeated = !rest_.empty() && IsQuantifier(rest_.front());
        if (!literal_ || isRepeated || code_[*literal_ + 1] == kLongestLiteral) {
            atom_ = here();
            emit(PatternOp::Literal);
            code_.push_back(0);
            literal_ = atom_;
        }
        ++code_[*literal_ + 1];
        code_.push_back(static_cast<uint8_t>(c));
    }

    void compileQuantifier() {
        bool mayBeAbsent = false;
        bool mayRepeat = false;
        // A row of quantifiers merges into one: +? allows both absence and repetition, and so acts
        // as *.
        while (!rest_.empty() && IsQuantifier(rest_.front())) {
            const char c = take();
            mayBeAbsent |= c != '+';
            mayRepeat |= c != '?';
        }
        const int atom = *atom_;
        // The target counts the jumps that are still to be inserted. For a*, whose literal takes
        // bytes 0 to 2, LoopEntry goes to 0 with target 9, the literal moves to 3, and LoopBack at
        // 6 returns to 0.
        insertJump(atom, PatternOp::LoopEntry, here() + (mayRepeat ? 2 : 1) * kJumpSize);
        if (mayRepeat) insertJump(here(), PatternOp::LoopBack, atom);
        // The first pass of + is not optional, so a Jump enters the body past LoopEntry. For a+
        // the Jump at 0 leads to 6, while LoopBack at 9 returns to LoopEntry at 3.
        if (!mayBeAbsent) insertJump(atom, PatternOp::Jump, atom + 2 * kJumpSize);
    }

    void fillPendingJump() {
        if (level_.pendingJump) writeJump(*level_.pendingJump, PatternOp::LeaveAlternatives, here());
    }

    void beginAlternative() {
        // In a|b|c the first | puts Alternative at 0, aimed at 9 where b will start, and leaves
        // room at 6 for the jump out of a. The second | aims that jump at 15, the place of the
        // jump out of b, which is later aimed behind c. Leaving thus follows a chain.
        insertJump(level_.alternativeStart, PatternOp::Alternative, here() + 2 * kJumpSize);
        fillPendingJump();
        level_.pendingJump = here();
        code_.resize(code_.size() + kJumpSize);
        level_.alternativeStart = here();
        atom_.reset();
        beginsAlternative_ = true;
    }

    void emitGroupRecord(PatternOp op, int group) {
        // Groups after the ninth still group but leave no record. The literal run ends even then,
        // or it would continue across the group's edge, where a loop or an alternative may have to
        // begin.
        literal_.reset();
        if (group > PatternProgram::kLastGroup) return;
        emit(op);
        code_.push_back(static_cast<uint8_t>(group));
    }

    PatternError openGroup() {
        if (enclosing_.size() == kDeepestNesting) return PatternError::TooComplex;
        emitGroupRecord(PatternOp::GroupStart, ++groupCount_);
        enclosing_.push_back(level_);
        level_ = {groupCount_, here(), here()};
        atom_.reset();
        return PatternError::None;
    }

    PatternError closeGroup() {
        if (enclosing_.empty()) return PatternError::UnbalancedGroup;
        fillPendingJump();
        emitGroupRecord(PatternOp::GroupEnd, level_.group);
        atom_ = level_.start;  // Behind the start record, so a repeated group spans all its repetitions.
        level_ = enclosing_.back();
        enclosing_.pop_back();
        return PatternError::None;
    }

    PatternError compileClass() {
        std::array<uint8_t, 32> bitmap{};
        const auto add = [&](int code) {
            const uint8_t member = program_.fold(static_cast<char>(code));
            bitmap[member / 8] |= 1 << member % 8;
        };

        const bool isNegated = rest_.starts_with('^');
        if (isNegated) {
            take();
            // A negated class refuses its members, so these two keep it from matching a line end.
            add('\r');
            add('\n');
        }
        // The closing bracket is looked for only after one member, so []a] matches ] or a. A
        // backslash is an ordinary member here.
        do {
            if (rest_.empty()) return PatternError::UnclosedClass;
            const auto first = static_cast<uint8_t>(take());
            uint8_t last = first;
            if (rest_.size() >= 2 && rest_[0] == '-' && rest_[1] != ']') {
                take();
                last = static_cast<uint8_t>(take());
            }
            for (int code = std::min(first, last); code <= std::max(first, last); ++code) add(code);
        } while (!rest_.starts_with(']'));
        take();

        // Zero bytes at both ends of the bitmap are dropped; at least one member is set, so some
        // byte remains. [0-9] sets bits 48 to 57 and is stored as index 6, count 2 and the bytes
        // 0xFF and 0x03.
        const auto hasMembers = [](uint8_t byte) { return byte != 0; };
        const auto begin = std::find_if(bitmap.begin(), bitmap.end(), hasMembers);
        const auto end = std::find_if(bitmap.rbegin(), bitmap.rend(), hasMembers).base();
        atom_ = here();
        emit(isNegated ? PatternOp::NegatedClass : PatternOp::Class);
        code_.push_back(static_cast<uint8_t>(begin - bitmap.begin()));
        code_.push_back(static_cast<uint8_t>(end - begin));
        code_.insert(code_.end(), begin, end);
        return PatternError::None;
    }

    PatternProgram& program_;
    std::vector<uint8_t>& code_;
    std::string_view rest_;
    Level level_;
    std::vector<Level> enclosing_;
    int groupCount_ = 0;
    bool beginsAlternative_ = true;
    std::optional<int> atom_;     ///< What a quantifier would repeat.
    std::optional<int> literal_;  ///< The run that the next ordinary character can join.
};

uint8_t AnchorOf(PatternOp op) {
    switch (op) {
        case PatternOp::LineStart: return anchor::kLineStart;
        case PatternOp::LineEnd: return anchor::kLineEnd;
        case PatternOp::WordStart: return anchor::kWordStart;
        case PatternOp::WordEnd: return anchor::kWordEnd;
        default: return 0;
    }
}

/// Follows every path from the start to the first instruction on it that looks at the text.
void FindBeginnings(PatternProgram& program) {
    // Each path keeps only the flag of the instruction where it stops, so a flag survives if all
    // paths agree: ^a|^b keeps kLineStart, and ^a|b keeps nothing.
    program.anchors = anchor::kLineStart | anchor::kLineEnd | anchor::kWordStart | anchor::kWordEnd;
    std::vector<bool> isVisited(program.code.size());
    std::vector<int> paths{0};
    while (!paths.empty()) {
        const int at = paths.back();
        paths.pop_back();
        if (isVisited[at]) continue;
        isVisited[at] = true;

        switch (program.opAt(at)) {
            case PatternOp::LoopEntry:
            case PatternOp::Alternative: paths.push_back(program.jumpTarget(at)); [[fallthrough]];
            case PatternOp::GroupStart:
            case PatternOp::GroupEnd:
            case PatternOp::LoopBack:
            case PatternOp::FinalLoopBack: paths.push_back(program.next(at)); continue;
            case PatternOp::Jump:
            case PatternOp::LeaveAlternatives: paths.push_back(program.jumpTarget(at)); continue;
            case PatternOp::Literal: program.firstCharacters.set(program.code[at + 2]); break;
            case PatternOp::Class:
            case PatternOp::NegatedClass:
                for (size_t code = 0; code < program.firstCharacters.size(); ++code) {
                    if (program.classMatches(at, static_cast<uint8_t>(code))) program.firstCharacters.set(code);
                }
                break;
            // End arrives here too, as do the anchors: a pattern that can match nothing, such as
            // a*, may begin before any character.
            default: program.firstCharacters.set();
        }
        program.anchors &= AnchorOf(program.opAt(at));
    }
}

// False also stands for not known, as with a group record or an inner loop; the loop is then left
// unmarked.
bool CannotBeginWith(const PatternProgram& program, int at, uint8_t character) {
    switch (program.opAt(at)) {
        case PatternOp::Literal: return program.code[at + 2] != character;
        case PatternOp::Class:
        case PatternOp::NegatedClass: return !program.classMatches(at, character);
        default: return false;
    }
}

void MarkFinalLoops(PatternProgram& program) {
    for (int at = 0; program.opAt(at) != PatternOp::End; at = program.next(at)) {
        if (program.opAt(at) != PatternOp::LoopBack) continue;
        const int body = program.next(program.jumpTarget(at));
        const int exit = program.next(at);
        // Giving back is useless if nothing follows the loop, or if what follows starts with a
        // character that the repeated part cannot start with. The loop of a*b is marked, since
        // each place given back holds an a; that of a*ab is not.
        const bool isFinal =
            program.opAt(exit) == PatternOp::End ||
            (program.opAt(exit) == PatternOp::Literal && CannotBeginWith(program, body, program.code[exit + 2]));
        if (isFinal) program.code[at] = static_cast<uint8_t>(PatternOp::FinalLoopBack);
    }
}

}  // namespace

const FoldTable& BuiltInFoldTable() {
    // Static, so that the table outlives every program that keeps its address.
    static constexpr FoldTable kTable = [] {
        FoldTable table{};
        for (int c = 0; c < 256; ++c) table[c] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        return table;
    }();
    return kTable;
}

PatternError CompilePattern(PatternProgram& program, std::string_view pattern, const FoldTable* foldTable) try {
    // Compiling into a local leaves the caller's program as it was after any error. Success
    // replaces it whole, including the groups of its last match.
    PatternProgram compiled{.foldTable = foldTable};
    if (const PatternError error = PatternCompiler{compiled, pattern}.compile(); error != PatternError::None) {
        return error;
    }
    FindBeginnings(compiled);
    MarkFinalLoops(compiled);
    program = std::move(compiled);
    return PatternError::None;
} catch (const std::bad_alloc&) {
    return PatternError::OutOfMemory;
}

}  // namespace kx::editor
