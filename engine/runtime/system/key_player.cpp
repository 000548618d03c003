/*
 * Turns key strings such as "^c" or "{LEFT 3}" into a queue of strokes and plays them back as
 * single press and release events. KeyPlayer::append decodes the text and lets a recursive
 * KeyStringParser push taps, holds and releases straight onto the player's queue. Then peek works
 * out the next event without changing anything, and NextEvent gives the same event and moves the
 * state on. The flags for Control, Alt and a half-finished tap therefore always describe the
 * events already taken, not the strokes still waiting.
 */
#include "engine/runtime/system/key_player.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "engine/core/instance/incoming_text.h"
#include "platform/text/code_page.h"
#include "platform/text/utf8.h"

namespace kx::runtime {
namespace {

// Bounds the parser's recursion, since modifiers and groups both nest. Of a run of plus signs, 100
// are accepted and the 101st leads to depth 101, which is refused.
constexpr int kDeepestNesting = 100;

// Describes both the keys named in braces and the modifiers.
struct NamedKey {
    std::string_view name;
    uint8_t number;
    uint32_t symbol;       ///< Its X11 keysym.
    uint8_t usualKeyCode;  ///< Where it is on a keyboard whose layout gives it another symbol or none.
};

// clang-format off
constexpr NamedKey kNamedKeys[] = {
    {"CAPSLOCK", 0x14, 0xFFE5, 66},  {"NUMLOCK", 0x90, 0xFF7F, 77},   {"SCROLLOCK", 0x91, 0xFF14, 78},
    {"ESCAPE", 0x1B, 0xFF1B, 9},     {"ESC", 0x1B, 0xFF1B, 9},        {"ENTER", 0x0D, 0xFF0D, 36},
    {"HELP", 0x2F, 0xFF6A, 146},     {"PRTSC", 0x2C, 0xFF61, 107},    {"TAB", 0x09, 0xFF09, 23},
    {"BREAK", 0x03, 0xFF6B, 127},    {"CLEAR", 0x0C, 0xFF0B, 84},     {"BACKSPACE", 0x08, 0xFF08, 22},
    {"BS", 0x08, 0xFF08, 22},        {"BKSP", 0x08, 0xFF08, 22},      {"DELETE", 0x2E, 0xFFFF, 119},
    {"DEL", 0x2E, 0xFFFF, 119},      {"INSERT", 0x2D, 0xFF63, 118},   {"LEFT", 0x25, 0xFF51, 113},
    {"RIGHT", 0x27, 0xFF53, 114},    {"UP", 0x26, 0xFF52, 111},       {"DOWN", 0x28, 0xFF54, 116},
    {"PGUP", 0x21, 0xFF55, 112},     {"PGDN", 0x22, 0xFF56, 117},     {"HOME", 0x24, 0xFF50, 110},
    {"END", 0x23, 0xFF57, 115},
    {"F1", 0x70, 0xFFBE, 67},   {"F2", 0x71, 0xFFBF, 68},   {"F3", 0x72, 0xFFC0, 69},   {"F4", 0x73, 0xFFC1, 70},
    {"F5", 0x74, 0xFFC2, 71},   {"F6", 0x75, 0xFFC3, 72},   {"F7", 0x76, 0xFFC4, 73},   {"F8", 0x77, 0xFFC5, 74},
    {"F9", 0x78, 0xFFC6, 75},   {"F10", 0x79, 0xFFC7, 76},  {"F11", 0x7A, 0xFFC8, 95},  {"F12", 0x7B, 0xFFC9, 96},
    {"F13", 0x7C, 0xFFCA, 191}, {"F14", 0x7D, 0xFFCB, 192}, {"F15", 0x7E, 0xFFCC, 193}, {"F16", 0x7F, 0xFFCD, 194},
};

// The enumerators index kModifiers and the parser's holders_, so all three must keep the same
// order. AltGr has no sign in a key string; it is held only when a character's position needs it.
enum Modifier { Shift, Control, Alt, AltGr };
constexpr NamedKey kModifiers[] = {
    {"+", Key::kShift, 0xFFE1, 50}, {"^", Key::kControl, 0xFFE3, 37}, {"%", Key::kAlt, 0xFFE9, 64},
    {"", Key::kAltGr, 0xFE03, 92},
};

/// The characters beyond Latin-1 whose keysyms are older than the rule for Unicode.
constexpr std::pair<char16_t, uint32_t> kOldSymbols[] = {
    {u'€', 0x20AC}, {u'Š', 0x01A9}, {u'š', 0x01B9}, {u'Ž', 0x01AE}, {u'ž', 0x01BE}, {u'Œ', 0x13BC}, {u'œ', 0x13BD},
    {u'Ÿ', 0x13BE}, {u'–', 0x0AAA}, {u'—', 0x0AA9}, {u'‘', 0x0AD0}, {u'’', 0x0AD1}, {u'“', 0x0AD2}, {u'”', 0x0AD3},
    {u'„', 0x0AFE}, {u'‚', 0x0AFD}, {u'…', 0x0AAE}, {u'™', 0x0AC9},
};
// clang-format on

uint32_t SymbolOf(char32_t character) {
    constexpr uint32_t kUnicodeSymbols = 0x01000000;
    // The table goes first, because the rule below would give the euro sign 0x010020AC instead of
    // 0x20AC.
    for (const auto& [known, symbol] : kOldSymbols) {
        if (known == character) return symbol;
    }
    // Latin-1 characters are their own keysyms, so U+00E9 stays 0xE9, while U+0416 becomes
    // 0x01000416.
    return character <= 0xFF ? character : kUnicodeSymbols + character;
}

/// Not a control character, which has a key of its own or none.
bool IsPrintable(char32_t character) {
    return character >= U' ' && (character < U'\x7F' || character > U'\x9F');
}

bool IsAscii(char32_t character) {
    return character < 0x80;
}

/// The characters of a key string, as a text of the running module reads: a UTF-8 script means its characters, not
/// their bytes, even those that Windows-1252 lacks; a Windows-1252 one its bytes, whatever they would spell.
std::u32string CharactersOf(std::string_view keys) {
    std::u32string characters;
    if (platform::ReadingOf(keys, RunningEncoding()) == platform::TextReading::Utf8) {
        while (!keys.empty()) characters += platform::TakeCharacter(keys).value();
    } else {
        for (const char byte : keys) characters += platform::ToUnicode(byte);
    }
    return characters;
}

/// The name of a key in braces, which is ASCII; empty for any other.
std::string NameOf(std::u32string_view characters) {
    std::string name;
    for (const char32_t character : characters) {
        // The empty result matches no named key, which leaves bracedKey to treat a lone character
        // as itself.
        if (!IsAscii(character)) return {};
        name += static_cast<char>(character);
    }
    return name;
}

// Gives null for an unknown name. Only kNamedKeys is searched, so modifiers cannot be reached by
// name.
const NamedKey* FindNamedKey(std::string_view name) {
    const auto found = std::find_if(std::begin(kNamedKeys), std::end(kNamedKeys),
                                    [&](const NamedKey& key) { return platform::EqualsIgnoringCase(key.name, name); });
    return found != std::end(kNamedKeys) ? found : nullptr;
}

// CR and LF each mean Enter, so a CR LF pair types it twice.
const NamedKey* KeyOfControlCharacter(char32_t c) {
    switch (c) {
        case U'\r':
        case U'\n': return FindNamedKey("ENTER");
        case U'\t': return FindNamedKey("TAB");
        case U'\b': return FindNamedKey("BS");
        case U'\x1B': return FindNamedKey("ESC");
        default: return nullptr;
    }
}

/// Each method gives 0 or what is wrong with the string.
class KeyStringParser {
public:
    // The text is only viewed and must outlive the parser. The keyboard may be null. Strokes are
    // pushed as they are read, so those before an error are already in the queue when parse fails.
    KeyStringParser(std::u32string_view text, const platform::KeyboardMap* keyboard, std::deque<KeyStroke>& strokes)
        : text_(text), keyboard_(keyboard), strokes_(strokes) {}

    // A closing parenthesis met at this level belongs to no group and is typed like any other
    // character.
    SENDKEYSERR parse() {
        SENDKEYSERR error = 0;
        while (!error && !text_.empty()) error = item(0);
        return error;
    }

private:
    // The text must not be empty, or substr throws.
    char32_t take() { return std::exchange(text_, text_.substr(1)).front(); }

    SENDKEYSERR item(int depth) {
        if (depth > kDeepestNesting) return MOX_KEYS_MISSING_PARENTHESIS;
        // A modifier at the very end is allowed: "^" presses and releases Control with nothing in
        // between.
        if (text_.empty()) return 0;
        switch (const char32_t c = take()) {
            case U'+': return modifiedItem(Shift, depth);
            case U'^': return modifiedItem(Control, depth);
            case U'%': return modifiedItem(Alt, depth);
            case U'(': return group(depth);
            case U'{': return bracedKey();
            case U'~': return character(U'\r', 1);
            default: return character(c, 1);
        }
    }

    // The modifier covers exactly one item: "+ab" shifts only the a, and "+(ab)" both letters. It
    // is released after an error too, which keeps the counts balanced.
    SENDKEYSERR modifiedItem(Modifier modifier, int depth) {
        hold(modifier);
        const SENDKEYSERR error = item(depth + 1);
        release(modifier);
        return error;
    }

    // The opening parenthesis is already taken. Running out of text before the closing one is an
    // error.
    SENDKEYSERR group(int depth) {
        while (!text_.starts_with(U')')) {
            if (text_.empty()) return MOX_KEYS_MISSING_PARENTHESIS;
            if (const SENDKEYSERR error = item(depth + 1)) return error;
        }
        take();
        return 0;
    }

    SENDKEYSERR bracedKey() {
        // A brace or a blank that comes first is the key itself.
        const size_t nameEnd = text_.find_first_of(U" }", 1);
        // For "LEFT 3}" the name ends at 4 and the brace is at 6, leaving " 3" as the count. For
        // "}}" both are 1, as the search began after the first character. If neither a blank nor a
        // brace follows, npos carries through to the test below.
        const size_t end = text_.find(U'}', nameEnd);
        if (end == text_.npos) return MOX_KEYS_MISSING_BRACE;
        const std::u32string_view name = text_.substr(0, text_.front() == U'}' || text_.front() == U' ' ? 1 : nameEnd);
        const int count = nameEnd == end ? 1 : repeatCount(text_.substr(nameEnd, end - nameEnd));
        text_.remove_prefix(end + 1);

        const NamedKey* const named = FindNamedKey(NameOf(name));
        // A single character without a name of its own is typed as it stands, so "{+}" gives a
        // plus sign; a longer unknown name is refused.
        if (!named && name.size() != 1) return MOX_KEYS_UNKNOWN_KEY;
        if (count < 1 || count > INT16_MAX) return MOX_KEYS_BAD_COUNT;
        if (!named) return character(name.front(), count);
        tap(keyOf(*named), count);
        return 0;
    }

    /// 0 for anything but a positive number, and too much for one that is too large.
    static int repeatCount(std::u32string_view text) {
        // When there are only blanks, the minimum removes them all, and the count stays 0.
        text.remove_prefix(std::min(text.find_first_not_of(U" \t"), text.size()));
        if (text.starts_with(U'+')) text.remove_prefix(1);
        int count = 0;
        // Stopping once the count exceeds INT16_MAX keeps the int from overflowing: the largest
        // value possible is 32767 * 10 + 9. Whatever follows the digits is ignored.
        for (size_t at = 0; at < text.size() && text[at] >= U'0' && text[at] <= U'9' && count <= INT16_MAX; ++at)
            count = count * 10 + static_cast<int>(text[at] - U'0');
        return count;
    }

    SENDKEYSERR character(char32_t c, int count) {
        if (const NamedKey* named = KeyOfControlCharacter(c)) {
            tap(keyOf(*named), count);
            return 0;
        }
        // Without a keyboard map a default position stands in. The position is thus missing only
        // when there is a map, and hasSpareKey can rely on that.
        const auto position = keyboard_ ? keyboard_->find(SymbolOf(c)) : platform::KeyPosition{};
        if (!position && IsPrintable(c) && hasSpareKey()) {
            // The player lends the character to a key that types nothing, as long as it takes to type it.
            tap({0, 0, SymbolOf(c)}, count);
            return 0;
        }
        if (!position || c == U'\0') return MOX_KEYS_UNKNOWN_KEY;
        // Only letters, digits and the space bar have numbers that are the same on every keyboard.
        const char ascii = IsAscii(c) ? static_cast<char>(c) : '\0';
        const bool hasNumber = platform::IsAsciiLetter(ascii) || platform::IsDigit(ascii) || ascii == ' ';
        // Modifiers enclose the tap and are released in reverse order. With a count, they stay
        // down through all the repeats.
        if (position->needsAltGr) hold(AltGr);
        if (position->needsShift) hold(Shift);
        // Either case of a letter gets the number of the capital, so only Shift tells them apart.
        tap({static_cast<uint8_t>(hasNumber ? platform::ToUpper(ascii) : 0), position->keyCode}, count);
        if (position->needsShift) release(Shift);
        if (position->needsAltGr) release(AltGr);
        return 0;
    }

    // Asks the map once per key string at most, and only when some character has no position.
    bool hasSpareKey() {
        if (!hasSpareKey_) hasSpareKey_ = !keyboard_->spareKeyCodes().empty();
        return *hasSpareKey_;
    }

    // The map's position wins, and the usual key code fills in when there is no map or it lacks
    // the symbol.
    Key keyOf(const NamedKey& key) const {
        const auto position = keyboard_ ? keyboard_->find(key.symbol) : std::nullopt;
        return {key.number, position ? position->keyCode : key.usualKeyCode};
    }

    // Repeats are stored as one stroke. Callers pass 1 to INT16_MAX, which fits the narrower type.
    void tap(Key key, int count) { strokes_.push_back({key, KeyStroke::Kind::Tap, static_cast<uint16_t>(count)}); }

    // Only the first holder presses the key. In "+A", where the capital needs Shift as well, the
    // count goes from 1 to 2 and no second press is queued.
    void hold(Modifier modifier) {
        if (holders_[modifier]++ == 0) strokes_.push_back({keyOf(kModifiers[modifier]), KeyStroke::Kind::Hold});
    }

    // Each call must pair with a hold; the key goes up with the last holder.
    void release(Modifier modifier) {
        if (--holders_[modifier] == 0) strokes_.push_back({keyOf(kModifiers[modifier]), KeyStroke::Kind::Release});
    }

    // What is still unread; it shrinks from the front.
    std::u32string_view text_;
    const platform::KeyboardMap* keyboard_;
    std::deque<KeyStroke>& strokes_;
    /// How many of the items being read want each modifier down.
    std::array<int, std::size(kModifiers)> holders_{};
    std::optional<bool> hasSpareKey_;
};

}  // namespace

// The decoded characters stay in a local because the parser only views them. New strokes join
// those still waiting from earlier calls.
SENDKEYSERR KeyPlayer::append(std::string_view keys, const platform::KeyboardMap* keyboard) {
    const std::u32string characters = CharactersOf(keys);
    const SENDKEYSERR error = KeyStringParser{characters, keyboard, strokes_}.parse();
    if (error) clear();
    return error;
}

std::optional<KeyEvent> KeyPlayer::peek() const {
    if (strokes_.empty()) return std::nullopt;
    const KeyStroke& stroke = strokes_.front();
    // A tap gives two events, down and then up, while a hold or a release gives one.
    const bool isDown = stroke.kind == KeyStroke::Kind::Tap ? !isMidTap_ : stroke.kind == KeyStroke::Kind::Hold;
    // For a Control stroke its own new state counts, since isControlDown_ changes only in
    // NextEvent.
    const bool controlDown = stroke.key.number == Key::kControl ? isDown : isControlDown_;
    // Alt's release counts as Alt only if nothing was tapped since its press. For "%" both events
    // count; for "%f" the press and the f do, but not the final release. Control being down rules
    // it out altogether.
    const bool countsAsAlt = stroke.key.number == Key::kAlt ? isDown || !hasTypedWithAlt_ : isAltDown_;
    return KeyEvent{stroke.key, isDown, countsAsAlt && !controlDown};
}

// The event is worked out before any flag changes, so it matches what peek gave.
std::optional<KeyEvent> KeyPlayer::NextEvent() {
    const std::optional<KeyEvent> event = peek();
    if (!event) return event;
    keysDown_ += event->isDown ? 1 : -1;
    if (event->key.number == Key::kControl) isControlDown_ = event->isDown;
    if (event->key.number == Key::kAlt) {
        isAltDown_ = event->isDown;
        hasTypedWithAlt_ = false;
    }

    KeyStroke& stroke = strokes_.front();
    const bool isTap = stroke.kind == KeyStroke::Kind::Tap;
    // Set by any tap and reset by each Alt event, so it tells whether something was tapped since
    // Alt last moved.
    hasTypedWithAlt_ |= isTap;
    isMidTap_ = isTap && event->isDown;
    // A repeat is used up at its release, so "{LEFT 3}" gives six events before the stroke leaves
    // the queue.
    if (!isMidTap_ && --stroke.count == 0) strokes_.pop_front();
    return event;
}

}  // namespace kx::runtime
