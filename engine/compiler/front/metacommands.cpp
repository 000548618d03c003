/*
 * Carries out the metacommands of a script: including a file, switching C-style escapes and
 * setting the date order. The first word of the text picks the command, and the rest is parsed by
 * that command's own function. Escapes are kept in the object with a stack for save and restore,
 * while the date order is set through UpperLayers and so lies outside it. A function that returns
 * false gets the whole metacommand reported as invalid.
 */
#include "engine/compiler/front/metacommands.h"

#include <algorithm>

#include "engine/compiler/codegen/diagnostics.h"
#include "engine/compiler/front/characters.h"
#include "engine/core/instance/services.h"

namespace kx::compiler {

namespace {

using platform::EqualsIgnoringCase;

constexpr size_t kMaxSavedEscapes = 32;

enum class Metacommand { Unknown, Include, CStrings, NoCStrings, DateOrder };

constexpr struct {
    std::string_view word;
    Metacommand command;
} MetacommandTable[] = {
    {"cstrings", Metacommand::CStrings},     {"include", Metacommand::Include},   {"include:", Metacommand::Include},
    {"nocstrings", Metacommand::NoCStrings}, {"option:", Metacommand::DateOrder},
};

Metacommand FindMetacommand(std::string_view word) {
    for (const auto& entry : MetacommandTable) {
        if (EqualsIgnoringCase(entry.word, word)) return entry.command;
    }
    return Metacommand::Unknown;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

/// Takes the word that `text` begins with.
std::string_view TakeWord(std::string_view& text) {
    // A quote ends a word as a blank does, so include:'a.inc' gives the word "include:" and leaves
    // the quoted name in the text.
    const auto endsWord = [](char c) { return IsBlank(c) || c == '\'' || c == '"'; };
    const std::string_view word{text.begin(), std::find_if(text.begin(), text.end(), endsWord)};
    text.remove_prefix(word.size());
    return word;
}

/// Whether there is more than blanks and a comment.
bool HasTrailingText(std::string_view text) {
    text = Trimmed(text);
    return !text.empty() && text.front() != '\'';
}

/// The name between single quotes or, if the text has none, double ones. Empty if there is no such name.
std::string_view ParseIncludeName(std::string_view text) {
    const char quote = text.find('\'') != text.npos ? '\'' : '"';
    const size_t opening = text.find(quote);
    const size_t closing = opening != text.npos ? text.find(quote, opening + 1) : text.npos;
    // In 'a.inc' 'x the quotes are at 0 and 6, and what follows is a comment, so the name is
    // a.inc. Other text after the closing quote makes the name empty.
    if (closing == text.npos || HasTrailingText(text.substr(closing + 1))) return {};
    return Trimmed(text.substr(opening + 1, closing - opening - 1));
}

}  // namespace

// No value means some other metacommand, while an empty name means an include without a usable
// name.
std::optional<std::string_view> IncludedFileName(std::string_view text) {
    if (FindMetacommand(TakeWord(text)) != Metacommand::Include) return std::nullopt;
    return ParseIncludeName(text);
}

void Metacommands::DispatchMetacommand(std::string_view text) {
    bool understood = true;
    switch (FindMetacommand(TakeWord(text))) {
        case Metacommand::Include: input_.OpenIncludeFile(ParseIncludeName(text)); break;
        case Metacommand::CStrings: understood = MetaCStrings(text, Escapes::On); break;
        case Metacommand::NoCStrings: understood = MetaCStrings(text, Escapes::Off); break;
        // The text still begins with the character that ended the word, so " ym" becomes "ym". The
        // test for empty text comes first because substr(1) would throw on it.
        case Metacommand::DateOrder: understood = !text.empty() && MetaDateOrder(text.substr(1)); break;
        case Metacommand::Unknown: understood = false; break;
    }
    if (!understood) diagnostics_.report(Error::InvalidMetacommand);
}

bool Metacommands::MetaCStrings(std::string_view rest, Escapes escapes) {
    if (!HasTrailingText(rest)) {
        escapes_ = escapes;
        return true;
    }

    rest = Trimmed(rest);
    const std::string_view word = TakeWord(rest);
    if (EqualsIgnoringCase(word, "save")) {
        // A full stack is reported here and leaves the setting as it was. The function does not
        // return false for it, which would add a second report.
        if (savedEscapes_.size() == kMaxSavedEscapes) {
            diagnostics_.report(Error::CstringsTooDeep);
        } else {
            savedEscapes_.push_back(escapes_);
            escapes_ = escapes;
        }
    } else if (EqualsIgnoringCase(word, "restore") && escapes == Escapes::On) {
        if (savedEscapes_.empty()) {
            diagnostics_.report(Error::RestoreWithoutSave);
        } else {
            escapes_ = savedEscapes_.back();
            savedEscapes_.pop_back();
        }
    } else {
        return false;
    }
    return !HasTrailingText(rest);
}

bool MetaDateOrder(std::string_view order) {
    if (order == "restore") {
        UpperLayers().readInternationalSettings();
    } else if (order == "ym" || order == "yd" || order == "my" || order == "dy") {
        // The two letters settle both answers: "my" gives month, day, year, and "yd" gives year,
        // day, month. The order is compared in its exact case, unlike the command word.
        const bool yearFirst = order.front() == 'y';
        const bool monthBeforeDay = order.find('m') != order.npos;
        UpperLayers().setDateOrder(yearFirst, monthBeforeDay);
    } else {
        return false;
    }
    return true;
}

}  // namespace kx::compiler
