// Formats a date serial under a mask. A token is a run of one letter; a run longer than the letter's longest token
// is several tokens. The user's short and long date patterns are masks of a smaller language: d, m, y and 'text'.

#include "engine/runtime/format/date_mask.h"

#include "engine/runtime/dates/calendar_names.h"
#include "engine/runtime/dates/date_serial.h"
#include "engine/runtime/dates/intl_settings.h"
#include "engine/runtime/format/mask_reader.h"
#include "engine/runtime/text/scanning.h"

namespace kx::runtime {
namespace {

// Hours below this one are morning; it is also the length of the short clock.
constexpr int kNoon = 12;

// Hours 0 and 12 both give 12, and 13 gives 1: (13 + 11) % 12 + 1.
int OnTwelveHourClock(int hour) {
    return (hour + kNoon - 1) % kNoon + 1;
}

enum class NoonMarker { None, AmPm, Initial, UserText };

/// The marker that an "a" starts when `rest` follows it. A marker counts only at the very end of the mask.
NoonMarker MarkerEndingIn(std::string_view rest) {
    // The whole rest must match, so "am/pm" followed by even one more character is no marker.
    if (EqualsIgnoringCase(rest, "m/pm")) return NoonMarker::AmPm;
    if (EqualsIgnoringCase(rest, "/p")) return NoonMarker::Initial;
    if (EqualsIgnoringCase(rest, "mpm")) return NoonMarker::UserText;
    return NoonMarker::None;
}

/// The length of the token whose first `letter` has just been read; takes the rest of it.
int TakeRun(MaskReader& reader, char letter, int longest) {
    // The letter already read counts as 1. Eight d's with a longest of 6 give a token of 6, and
    // the next call gives one of 2. `letter` must be lower case, since the text is lowered before
    // comparing.
    int length = 1;
    for (; length < longest && ToLower(reader.peek()) == letter; ++length) reader.take(1);
    return length;
}

class DateWriter {
public:
    DateWriter(FormatBuffer& buffer, double serial) : buffer_(buffer), date_(DissectDate(serial)) {}

    void writeMask(std::string_view mask) {
        // The marker stands at the end of the mask but changes how earlier hours are written, so
        // the mask is scanned once before any output.
        chooseClock(mask);
        for (MaskReader reader(mask); !reader.atSectionEnd();) {
            const MaskPiece piece = reader.next();
            const char letter = ToLower(piece.symbol);
            if (!writeToken(piece.symbol, reader)) {
                buffer_.append(piece.text);
            } else if (letter != 'm') {
                // Literal text leaves the flag alone, so the "mm" of "hh:mm" means minutes despite
                // the colon. An "m" token leaves it as well, while any other token resets it: in
                // "hh:ss:mm" the "mm" is the month.
                afterHour_ = letter == 'h';
            }
        }
    }

private:
    static constexpr int kAbbreviation = 3;  ///< the length of the token, and of what it writes
    static constexpr int kFullName = 4;
    static constexpr int kShortDate = 5;
    static constexpr int kLongDate = 6;
    static constexpr int kIntlTime = 5;

    void chooseClock(std::string_view mask) {
        MaskReader reader(mask);
        while (!reader.atSectionEnd() && !twelveHours_) {
            // Reading piece by piece keeps this scan in step with the one that writes. An "a"
            // without a marker behind it does not end the search.
            twelveHours_ = ToLower(reader.next().symbol) == 'a' && MarkerEndingIn(reader.rest()) != NoonMarker::None;
        }
        // An unclosed quote is reported here, before the mask has written anything.
        if (reader.sawOpenQuote()) buffer_.fail(Error::InvalidProcedureCall);
    }

    /// False when `symbol` starts no token.
    bool writeToken(char symbol, MaskReader& reader) {
        const char letter = ToLower(symbol);
        const auto run = [&](int longest) { return TakeRun(reader, letter, longest); };
        switch (letter) {
            // This case returns its own result, because an "a" that starts no marker must be
            // written as plain text.
            case 'a': return writeNoonMarker(symbol, reader);
            case 'c': writeGeneralDate(); break;
            // One or two letters write the number, three or four the name, five the short date and
            // six the long date.
            case 'd': writeDay(run(kLongDate)); break;
            case 'h': buffer_.appendNumber(twelveHours_ ? OnTwelveHourClock(date_.hour) : date_.hour, run(2)); break;
            case 'm': writeMonthOrMinute(run(kFullName)); break;
            case 'n': buffer_.appendNumber(date_.minute, run(2)); break;
            // Integer division maps months to quarters: March gives 5 / 3 = 1, April 6 / 3 = 2 and
            // December 14 / 3 = 4.
            case 'q': buffer_.appendNumber((date_.month + 2) / 3); break;
            case 's': buffer_.appendNumber(date_.second, run(2)); break;
            case 't':
                // Only a full run of five is a token; a shorter one is an error, not literal text.
                if (run(kIntlTime) < kIntlTime) buffer_.fail(Error::InvalidProcedureCall);
                writeIntlTime();
                break;
            // One "w" writes the day of the week, two write the week of the year.
            case 'w': buffer_.appendNumber(run(2) == 1 ? date_.weekday : date_.week); break;
            case 'y': writeYear(reader, /*inPattern=*/false); break;
            default: return false;
        }
        return true;
    }

    void writePattern(std::string_view pattern) {
        for (MaskReader reader(pattern); !reader.atEnd();) {
            const char symbol = reader.take(1).front();
            switch (ToLower(symbol)) {
                // The run is cut at four letters, so a pattern can never ask for the short or long
                // date again and recurse without end.
                case 'd': writeDay(TakeRun(reader, 'd', kFullName)); break;
                // A pattern has no hours, so "m" goes straight to the month, whatever afterHour_
                // says.
                case 'm': writeMonth(TakeRun(reader, 'm', kFullName)); break;
                case 'y': writeYear(reader, /*inPattern=*/true); break;
                case '\'':
                    // Without a closing quote, find gives npos and the rest of the pattern is
                    // taken as text. The next take then drops the closing quote when there is one.
                    buffer_.append(reader.take(reader.rest().find('\'')));
                    reader.take(1);
                    break;
                default: buffer_.append(symbol); break;
            }
        }
    }

    void writeIntlTime() { FormatIntlTime(buffer_, date_.hour, date_.minute, date_.second); }

    void writeGeneralDate() {
        // Without a date part the time is written unconditionally, so a serial of zero still gives
        // some text. With a date part, the time follows only if there is one.
        if (date_.hasDate()) {
            writePattern(Intl().sShortDate);
            if (!date_.hasTime()) return;
            buffer_.append(' ');
        }
        writeIntlTime();
    }

    void writeNumberOrName(int number, std::string_view name, int length) {
        // For numbers the token's length is also the least number of digits: day 5 gives "5" for
        // "d" and "05" for "dd".
        if (length < kAbbreviation) return buffer_.appendNumber(number, length);
        buffer_.append(length == kAbbreviation ? name.substr(0, kAbbreviation) : name);
    }

    void writeDay(int length) {
        if (length >= kShortDate) return writePattern(length == kShortDate ? Intl().sShortDate : Intl().sLongDate);
        // Weekdays count from 1 and the table from 0, hence the subtraction; writeMonth does the
        // same.
        writeNumberOrName(date_.day, kWeekdayNames[static_cast<size_t>(date_.weekday - 1)], length);
    }

    void writeMonth(int length) {
        writeNumberOrName(date_.month, kMonthNames[static_cast<size_t>(date_.month - 1)], length);
    }

    void writeMonthOrMinute(int length) {
        // Only "m" and "mm" can be minutes; "mmm" and "mmmm" name the month even right after an
        // hour.
        if (afterHour_ && length < kAbbreviation) return buffer_.appendNumber(date_.minute, length);
        writeMonth(length);
    }

    void writeYear(MaskReader& reader, bool inPattern) {
        // A single "y" is the day of the year, so at most two letters are taken before deciding.
        if (TakeRun(reader, 'y', 2) == 1) return buffer_.appendNumber(date_.dayOfYear);

        // Four letters are needed for the full year. "yyy" is a two-digit year followed by a day
        // of the year, as the third letter is left for the next token.
        const bool fourLetters = EqualsIgnoringCase(reader.rest().substr(0, 2), "yy");
        if (fourLetters) reader.take(2);
        // Two digits would read back as a year of the 1900s, and the user's patterns are meant to be read back.
        if (fourLetters || (inPattern && date_.year / 100 != 19)) return buffer_.appendNumber(date_.year);
        // A year such as 2005 leaves 5 here, and the width of 2 makes it "05".
        buffer_.appendNumber(date_.year % 100, 2);
    }

    bool writeNoonMarker(char firstLetter, MaskReader& reader) {
        const NoonMarker marker = MarkerEndingIn(reader.rest());
        // Nothing has been taken from the reader yet, so the caller can write the "a" and go on
        // with the letter behind it.
        if (marker == NoonMarker::None) return false;
        // The marker is all that is left of the mask, so taking everything also ends writeMask's
        // loop.
        reader.take(std::string_view::npos);

        const bool morning = date_.hour < kNoon;
        if (marker == NoonMarker::UserText) {
            buffer_.append(morning ? Intl().s1159 : Intl().s2359);
            return true;
        }
        // The case of the first letter alone sets the case of the output: "Am/pm" gives "AM" or
        // "PM". The short marker writes just the first letter of that word.
        const std::string_view word = firstLetter == 'A' ? (morning ? "AM" : "PM") : (morning ? "am" : "pm");
        buffer_.append(marker == NoonMarker::Initial ? word.substr(0, 1) : word);
        return true;
    }

    FormatBuffer& buffer_;
    DissectedDate date_;
    bool twelveHours_ = false;
    bool afterHour_ = false;  ///< "m" and "mm" mean minutes
};

}  // namespace

void FormatDateMask(FormatBuffer& buffer, std::string_view mask, double serial) {
    DateWriter(buffer, serial).writeMask(mask);
}

std::string FormatDate(std::string_view mask, double serial) {
    FormatBuffer buffer;
    FormatDateMask(buffer, mask, serial);
    return std::move(buffer).text();
}

std::string FormatDefault(double serial) {
    return FormatDate("c", serial);
}

// Follows the user's settings rather than a mask. With a 12-hour clock, no leading zero and ':' as
// separator, 13, 5, 9 gives "1:05:09", a blank and s2359.
void FormatIntlTime(FormatBuffer& buffer, int hour, int minute, int second) {
    const IntlSettings& intl = Intl();
    const bool twelveHours = intl.iTime == 0;

    // The leading-zero setting affects the hour alone; minutes and seconds are padded to two
    // digits regardless.
    buffer.appendNumber(twelveHours ? OnTwelveHourClock(hour) : hour, intl.iTLZero != 0 ? 2 : 1);
    for (const int field : {minute, second}) {
        if (intl.sTime != '\0') buffer.append(intl.sTime);
        buffer.appendNumber(field, 2);
    }
    if (twelveHours) {
        buffer.append(' ');
        buffer.append(hour < kNoon ? intl.s1159 : intl.s2359);
    }
}

}  // namespace kx::runtime
