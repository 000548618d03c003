/*
 * Keeps a control's place in pixels and dialog units in step, and appends its definition statement
 * piece by piece to the caller's string. setUnits takes the units as exact and derives the pixels;
 * setPixels converts back only the edges that moved. Readers of the units get them through
 * keptInside, which compares the control with its parent. Captions pass through SourceOf, which
 * quotes them unless they are expressions.
 */
#include "dialog_editor/model/control.h"

#include "platform/text/utf8.h"

namespace kx::dialog_editor {

namespace {

struct Span {
    int start;
    int end;
};

/// One axis of a place in dialog units, after its pixels went from `before` to `after`. `converted` is `after` in
/// units.
Span Followed(Span units, Span before, Span after, Span converted) {
    const bool startMoved = after.start != before.start;
    const bool endMoved = after.end != before.end;
    const int start = startMoved ? converted.start : units.start;
    if (!endMoved) return {start, units.end};
    // A window that moved without a change of size keeps its exact length in units. Units 10 to
    // 55, whose pixels go from 20..110 to 23..113 and convert to 11..57, become 11..56.
    const bool sameLength = after.end - after.start == before.end - before.start;
    return {start, start + (sameLength ? units.end - units.start : converted.end - converted.start)};
}

bool NeedsChr(char c) {
    // The cast keeps bytes above 0x7F, which are negative where char is signed, from passing as
    // control characters.
    return c == '"' || c == '\\' || c == '\x7F' || static_cast<unsigned char>(c) < ' ';
}

}  // namespace

CDlgControl::CDlgControl(ControlKind kind, int instanceNumber, const Metrics& metrics)
    : name(DefaultsOf(kind).name), kind_(kind), instanceNumber_(instanceNumber), metrics_(metrics) {
    caption.LoadText(DefaultsOf(kind).caption);
    if (instanceNumber != 0) name += std::to_string(instanceNumber);
}

Size CDlgControl::minimumSize() const {
    return {2 * (kSizingFrame + 1), 2 * (kSizingFrame + 1)};
}

void CDlgControl::setUnits(const Rect& units) {
    units_ = units;
    pixels_ = windowAround(metrics_.DlgUnitsToPixels(units));
    isPlaced_ = true;
}

void CDlgControl::setPixels(const Rect& pixels) {
    // Must come before pixels_ is overwritten: followedTo finds the moved edges by comparing the
    // new pixels with the old.
    units_ = followedTo(pixels);
    pixels_ = pixels;
    isPlaced_ = true;
}

Rect CDlgControl::followedTo(const Rect& pixels) const {
    const Rect converted = metrics_.PixelsToDlgUnits(measuredPart(pixels));
    // Before the first placement there are no earlier edges to keep, so the whole conversion
    // counts.
    if (!isPlaced_) return converted;
    const Span across = Followed({units_.left, units_.right}, {pixels_.left, pixels_.right},
                                 {pixels.left, pixels.right}, {converted.left, converted.right});
    const Span down = Followed({units_.top, units_.bottom}, {pixels_.top, pixels_.bottom}, {pixels.top, pixels.bottom},
                               {converted.top, converted.bottom});
    return {across.start, down.start, across.end, down.end};
}

Rect CDlgControl::keptInside(Rect units, const Rect& pixels) const {
    if (!parent_) return units;
    const Rect client = parent_->measuredPart(parent_->pixels_);
    // Trims only a control whose pixels do lie inside the client area: a right edge rounded to 121
    // in a dialog box 120 units wide becomes 120. One that was really dragged past the edge keeps
    // its units.
    if (pixels.right <= client.right) units.right = std::min(units.right, parent_->units_.right);
    if (pixels.bottom <= client.bottom) units.bottom = std::min(units.bottom, parent_->units_.bottom);
    return units;
}

void CDlgControl::fitCaption(Size margin) {
    // The window of an expression shows a placeholder, whose size says nothing about the caption.
    if (!window || caption.Text().empty() || caption.isExpression()) return;
    const Size text = window->contentSize().value_or(Size{});
    setPixels(Rect::At(pixels_.corner(), {text.width + margin.width, text.height + margin.height}));
}

void CDlgControl::WriteStatement(std::string& text) const {
    writeHead(text);
    writeCaption(text);
    writeName(text);
}

void CDlgControl::writeHead(std::string& text) const {
    text.append(DefaultsOf(kind_).keyword).append(" ");
    writePosition(text);
}

void CDlgControl::writePosition(std::string& text) const {
    const Rect place = units();
    text += std::to_string(place.left);
    for (const int number : {place.top, place.width(), place.height()}) text += ", " + std::to_string(number);
}

void CDlgControl::writeCaption(std::string& text) const {
    text += ", " + SourceOf(caption);
}

void CDlgControl::writeName(std::string& text) const {
    if (!name.empty()) text += ", ." + name;
}

std::string Quoted(std::string_view text) {
    constexpr size_t kLongestLiteral = 1023;  // that the compiler takes
    std::string source;
    // The body runs once even for empty text, which gives a pair of quotes. The first pass always
    // writes a literal, so the source starts with a string and front() is not called on empty
    // text. For example, say "hi" becomes "say "+Chr$(34)+"hi"+Chr$(34).
    do {
        if (!source.empty() && NeedsChr(text.front())) {
            source += "+Chr$(" + std::to_string(text.front()) + ")";
            text.remove_prefix(1);
        } else {
            const auto plain = static_cast<size_t>(std::find_if(text.begin(), text.end(), NeedsChr) - text.begin());
            // Plain text past the limit goes on in a further literal, joined with a plus sign.
            const std::string_view literal =
                platform::WholeCharactersPrefix(text, std::min(plain, kLongestLiteral), platform::kHostEncoding);
            source.append(source.empty() ? "\"" : "+\"").append(literal).append("\"");
            text.remove_prefix(literal.size());
        }
    } while (!text.empty());
    return source;
}

std::string SourceOf(const CCaptionValue& caption) {
    if (!caption.isExpression()) return Quoted(caption.Text());
    // A statement has room for one line, so an expression is cut at its first line break; without
    // one, npos makes substr take it whole.
    const std::string firstLine = caption.Text().substr(0, caption.Text().find_first_of("\r\n"));
    // A blank expression would leave a hole in the statement.
    return firstLine.find_first_not_of(" \t") == firstLine.npos ? Quoted("") : firstLine;
}

}  // namespace kx::dialog_editor
