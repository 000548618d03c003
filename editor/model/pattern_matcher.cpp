// Runs a compiled pattern. Loops are greedy and give back one repetition at a time; alternatives go from left to right.
#include <algorithm>
#include <utility>

#include "editor/model/pattern.h"
#include "platform/text/code_page.h"

namespace kx::editor {
namespace {

constexpr size_t kMostBacktrackPoints = 1024;
constexpr unsigned kStepsBetweenCancelChecks = 1 << 14;

struct BacktrackPoint {
    int at;
    int position;
};

bool IsWordCharacter(char c) {
    return platform::IsAsciiLetter(c) || platform::IsDigit(c) || c == '#' || c == '$' || c == '%';
}

bool IsLineStart(PatternText text, int position) {
    return position == 0 || (text[position - 1] == '\n' && position < text.size());
}

bool IsLineEnd(PatternText text, int position) {
    return position == text.size() || text[position] == '\r';
}

bool IsWordStart(PatternText text, int position) {
    return IsWordCharacter(text[position]) && !IsWordCharacter(text[position - 1]);
}

bool IsWordEnd(PatternText text, int position) {
    return IsWordCharacter(text[position - 1]) && !IsWordCharacter(text[position]);
}

bool MayBeginAt(const PatternProgram& program, PatternText text, int position) {
    if (program.anchors & anchor::kLineStart) return IsLineStart(text, position);
    if (program.anchors & anchor::kLineEnd) return IsLineEnd(text, position);
    if (program.anchors & anchor::kWordStart) return IsWordStart(text, position);
    if (program.anchors & anchor::kWordEnd) return IsWordEnd(text, position);
    return program.firstCharacters[program.fold(text[position])];
}

/// Runs an instruction that looks at the text, moving `position` past what it takes.
bool Accepts(const PatternProgram& program, int at, PatternText text, int& position) {
    switch (program.opAt(at)) {
        case PatternOp::LineStart: return IsLineStart(text, position);
        case PatternOp::LineEnd: return IsLineEnd(text, position);
        case PatternOp::WordStart: return IsLineStart(text, position) || IsWordStart(text, position);
        case PatternOp::WordEnd: return IsWordEnd(text, position);
        case PatternOp::Any: {
            const char c = text[position];
            return position++ < text.size() && c != '\r' && c != '\n';
        }
        case PatternOp::Literal:
            return std::all_of(&program.code[at + 2], &program.code[program.next(at)], [&](uint8_t wanted) {
                return position < text.size() && program.fold(text[position++]) == wanted;
            });
        default: return position < text.size() && program.classMatches(at, program.fold(text[position++]));
    }
}

}  // namespace

int PatternProgram::next(int at) const {
    switch (opAt(at)) {
        case PatternOp::Literal: return at + 2 + code[at + 1];
        case PatternOp::Class:
        case PatternOp::NegatedClass: return at + 3 + code[at + 2];
        case PatternOp::GroupStart:
        case PatternOp::GroupEnd: return at + 2;
        default: return at + (opAt(at) >= PatternOp::Jump ? kJumpSize : 1);
    }
}

bool PatternProgram::classMatches(int at, uint8_t character) const {
    const int byte = character / 8 - code[at + 1];
    const bool isListed = byte >= 0 && byte < code[at + 2] && (code[at + 3 + byte] >> character % 8 & 1);
    return isListed == (opAt(at) == PatternOp::Class);
}

char PatternText::operator[](int position) const {
    if (position < 0 || position >= size()) return '\0';
    return std::cmp_less(position, first.size()) ? first[position] : second[position - first.size()];
}

int MatchPatternAt(PatternProgram& program, PatternText text, int position, const CancelRoutine& isCancelled) {
    const int start = position;
    std::array<BacktrackPoint, kMostBacktrackPoints> points;
    size_t depth = 0;
    program.groups.fill({});

    int at = 0;
    for (unsigned steps = 1;; ++steps) {
        if (steps % kStepsBetweenCancelChecks == 0 && isCancelled && isCancelled()) return kMatchCancelled;

        int next = program.next(at);
        switch (program.opAt(at)) {
            case PatternOp::End: program.groups[0] = {start, position}; return position - start;
            case PatternOp::GroupStart: program.groups[program.code[at + 1]].start = position; break;
            case PatternOp::GroupEnd: program.groups[program.code[at + 1]].end = position; break;
            case PatternOp::LoopEntry:
            case PatternOp::Alternative:
                if (depth == points.size()) return kMatchOverflowed;
                points[depth++] = {program.jumpTarget(at), position};
                break;
            case PatternOp::FinalLoopBack:
                // A repetition that took nothing keeps its point, so that such a loop ends by overflowing.
                if (depth > 0 && points[depth - 1].at == next && points[depth - 1].position < position) --depth;
                [[fallthrough]];
            case PatternOp::LoopBack:
            case PatternOp::Jump:
            case PatternOp::LeaveAlternatives: next = program.jumpTarget(at); break;
            default:
                if (Accepts(program, at, text, position)) break;
                if (depth == 0) return kNoMatch;
                next = points[--depth].at;
                position = points[depth].position;
        }
        at = next;
    }
}

int MatchPatternInLine(PatternProgram& program, PatternText text, int start, int further,
                       const CancelRoutine& isCancelled) {
    const int step = further < 0 ? -1 : +1;
    const int stop = start + further + step;
    for (int position = start; position != stop && position >= 0 && position <= text.size(); position += step) {
        if (!MayBeginAt(program, text, position)) continue;
        if (isCancelled && isCancelled()) return kMatchCancelled;

        const int length = MatchPatternAt(program, text, position, isCancelled);
        if (length != kNoMatch) return length >= 0 ? position : length;
    }
    return kNoMatch;
}

}  // namespace kx::editor
