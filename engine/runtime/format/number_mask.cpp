// Formats a number under a mask. Rounding is done on the decimal digits, half up, so that what is printed agrees
// with what the user would work out from the number's own text.

#include "engine/runtime/format/number_mask.h"

#include <array>
#include <charconv>
#include <cmath>

#include "engine/runtime/dates/intl_settings.h"
#include "engine/runtime/format/mask_reader.h"
#include "engine/runtime/text/scanning.h"

namespace kx::runtime {
namespace {

/// A magnitude as 0.d1d2... times ten to `exponent`, without trailing zeros. Zero has no digits.
class DecimalDigits {
public:
    DecimalDigits() = default;

    // Four of the digits are decimals, hence the exponent: 12.5 arrives as 125000, which has six
    // digits, so the exponent is 2 and the digits shrink to "125", that is 0.125 times 100.
    static DecimalDigits ofTenThousandths(int64_t units) {
        const auto bits = static_cast<uint64_t>(units);
        DecimalDigits result;
        char* first = result.digits_.data();
        // Negating the unsigned copy also works for the lowest int64_t, whose magnitude does not
        // fit the signed type.
        result.count_ = static_cast<int>(std::to_chars(first, first + kCapacity, units < 0 ? -bits : bits).ptr - first);
        result.exponent_ = result.count_ - 4;
        result.dropTrailingZeros();
        return result;
    }

    // The value must be finite, because the loop below runs until it meets the "e" of the
    // exponent. With three significant digits 12.5 is written as "1.25e+01", which gives the
    // digits "125" and the exponent 1.
    static DecimalDigits ofReal(double value, int significant) {
        char text[32];  // d.ddde+xx
        const char* end =
            std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, significant - 1)
                .ptr;
        DecimalDigits result;
        const char* at = text;
        for (; *at != 'e'; ++at) {
            if (*at != '.') result.digits_[static_cast<size_t>(result.count_++)] = *at;
        }
        // from_chars takes a minus sign but no plus sign, so the plus is skipped.
        std::from_chars(at + (at[1] == '+' ? 2 : 1), end, result.exponent_);
        // Scientific notation has one digit before the point and this class has none, so the
        // exponent grows by one.
        ++result.exponent_;
        result.dropTrailingZeros();
        return result;
    }

    bool isZero() const { return count_ == 0; }
    int count() const { return count_; }
    int exponent() const { return exponent_; }
    // Zero keeps the exponent 0 whatever the scaling. With a negative one, writePlaceholder would
    // take the places before the first digit for digits to show.
    void setExponent(int exponent) { exponent_ = isZero() ? 0 : exponent; }

    /// The digit at `index`, which is '0' before the first and after the last.
    char operator[](int index) const {
        return index >= 0 && index < count_ ? digits_[static_cast<size_t>(index)] : '0';
    }

    /// Rounds half up to `kept` digits, which may be none or fewer.
    void roundTo(int kept) {
        // With `kept` at 0 the first digit still decides: 0.5 becomes 1. Below 0 the digit looked
        // at is a leading '0', so 0.05 rounded to a whole number becomes zero.
        if (kept >= count_) return;
        const bool roundsUp = (*this)[kept] >= '5';
        count_ = std::max(kept, 0);
        if (roundsUp) increment();
        dropTrailingZeros();
    }

private:
    static constexpr size_t kCapacity = 20;

    char& last() { return digits_[static_cast<size_t>(count_ - 1)]; }

    // Nines that carry turn into trailing zeros, which are not stored, so they are simply cut off.
    // If nothing is left, the number was all nines: 9.99 kept to two digits becomes the digit "1"
    // with the exponent 2, which is 10.
    void increment() {
        while (count_ > 0 && last() == '9') --count_;
        if (count_ > 0) {
            ++last();
            return;
        }
        digits_[0] = '1';
        count_ = 1;
        ++exponent_;
    }

    void dropTrailingZeros() {
        while (count_ > 0 && last() == '0') --count_;
        if (count_ == 0) exponent_ = 0;
    }

    std::array<char, kCapacity> digits_{};
    int count_ = 0;
    int exponent_ = 0;
};

// What ReadSection measures before anything is written. `text` is a view into the mask, which
// therefore has to outlive the section.
struct NumberSection {
    std::string_view text;
    int intDigits = 0;       ///< placeholders before the point
    int decDigits = 0;       ///< placeholders after it
    // For ".0#0#" this is 3, while decDigits is 4: the third decimal is printed even as a zero,
    // the fourth only if the number has it.
    int forcedDecimals = 0;  ///< the place of the last "0" among those
    int exponentDigits = 0;  ///< the place of the last "0" after the exponent's sign
    bool hasExponent = false;
    bool hasThousands = false;
    int shift = 0;  ///< powers of ten that "%" and scaling commas apply
};

// The values are also the order in which the sections stand in a mask.
enum SectionRole : size_t { kPositive, kNegative, kZero, kNull, kSectionCount };
using Sections = std::array<NumberSection, kSectionCount>;

/// Commas between digits ask for thousands separators; just before the point or the end each divides by 1000.
void ReadCommaRun(MaskReader& reader, NumberSection& section) {
    // The caller has already consumed the first comma, hence the "+ 1" below. Under "0,," the
    // shift is -6, and 1234567 prints as 1.
    const size_t further = reader.take(reader.rest().find_first_not_of(',')).size();
    if (reader.atSectionEnd() || reader.peek() == '.') {
        section.shift -= 3 * static_cast<int>(further + 1);
    } else {
        section.hasThousands = true;
    }
}

/// Reads up to the next ";" or the end. False for a malformed section.
bool ReadSection(MaskReader& reader, NumberSection& section) {
    const std::string_view start = reader.rest();
    bool afterPoint = false;
    int exponentPlaceholders = 0;

    while (!reader.atSectionEnd()) {
        const char symbol = ToLower(reader.next().symbol);
        switch (symbol) {
            case '#':
            case '0':
                // After the "E" placeholders belong to the exponent and must not add to the digits
                // of the number itself.
                if (section.hasExponent) {
                    ++exponentPlaceholders;
                    if (symbol == '0') section.exponentDigits = exponentPlaceholders;
                } else if (afterPoint) {
                    ++section.decDigits;
                    if (symbol == '0') section.forcedDecimals = section.decDigits;
                } else {
                    ++section.intDigits;
                }
                break;
            case '.': afterPoint = true; break;
            case '%': section.shift += 2; break;
            case ',':
                // A comma with no digit placeholder before it, or one after the point or the
                // exponent, has no effect.
                if (section.intDigits > 0 && !afterPoint && !section.hasExponent) ReadCommaRun(reader, section);
                break;
            case 'e':
                // An unquoted "e" is valid only after a placeholder and directly before a sign;
                // anywhere else it makes the whole mask malformed.
                if (section.intDigits + section.decDigits == 0) return false;
                if (reader.peek() != '+' && reader.peek() != '-') return false;
                reader.take(1);
                section.hasExponent = true;
                break;
            default: break;
        }
    }
    section.text = start.substr(0, start.size() - reader.rest().size());
    // A quote left open swallows the rest of the mask, later sections included, so it can only
    // show up in the last section read.
    return !reader.sawOpenQuote();
}

/// Sections that the mask does not have stay empty; whatever follows the fourth is ignored.
bool ReadSections(std::string_view mask, Sections& sections) {
    MaskReader reader(mask, MaskReader::Star::SwallowsNext);
    for (NumberSection& section : sections) {
        if (!ReadSection(reader, section)) return false;
        // Steps over the ";". At the end of the mask this takes nothing, and the remaining
        // sections are read as empty.
        reader.take(1);
    }
    return true;
}

DecimalDigits DigitsOf(const MaskedNumber& number, const NumberSection& section) {
    if (number.kind == MaskedNumber::Kind::Exact) return DecimalDigits::ofTenThousandths(number.tenThousandths);
    // Limiting the digits hides binary noise: at 15 digits the sum of 0.1 and 0.2 is 0.3. A Single
    // has been widened to double and holds fewer digits of its own.
    const int significant = section.hasExponent ? 16 : number.kind == MaskedNumber::Kind::Single ? 9 : 15;
    return DecimalDigits::ofReal(number.real, significant);
}

/// The digits that `section` shows of `number`, scaled and rounded.
DecimalDigits RoundedDigits(const MaskedNumber& number, const NumberSection& section) {
    constexpr int kSingleDigits = 8;

    DecimalDigits digits = DigitsOf(number, section);
    // Scaling comes before rounding, so that the places kept are those of the printed number:
    // 0.256 under "0%" is scaled to 25.6 and then rounded to 26.
    digits.setExponent(digits.exponent() + section.shift);

    const int placeholders = section.intDigits + section.decDigits;
    // With an exponent each placeholder shows one significant digit. Otherwise the integer digits
    // stay whole and only the decimals are limited: 12.345 under "0.00" keeps 2 + 2 digits and
    // becomes 12.35.
    int kept = section.hasExponent ? placeholders : digits.exponent() + section.decDigits;
    // From eight placeholders on, a Single is cut to eight digits: 123456792 prints as 123456790
    // under "00000000", but in full under "0".
    if (!section.hasExponent && number.kind == MaskedNumber::Kind::Single && placeholders >= kSingleDigits) {
        kept = std::min(kept, kSingleDigits);
    }
    digits.roundTo(kept);
    return digits;
}

// Walks the section a second time and fills in digits that are already rounded. The reader must
// treat "*" as ReadSection did, or the placeholders met would not agree with those counted.
class SectionWriter {
public:
    SectionWriter(FormatBuffer& buffer, const NumberSection& section, const DecimalDigits& digits)
        : buffer_(buffer), section_(section), digits_(digits), placeholdersLeft_(section.intDigits) {
        // The point moves so that the integer placeholders are just filled. Since rounding came
        // first, a carry is included: 9.999 under "0.00E+00" was rounded to 10.0, so it prints as
        // 1.00E+01.
        if (section.hasExponent && !digits.isZero()) {
            printedExponent_ = digits.exponent() - section.intDigits;
            digits_.setExponent(section.intDigits);
        }
        // A number below 1 has no integer digits: 0.05 under "#.##" prints as .05.
        digitsLeft_ = std::max(digits_.exponent(), 0);
    }

    void write() {
        for (MaskReader reader(section_.text, MaskReader::Star::SwallowsNext); !reader.atEnd();) {
            const MaskPiece piece = reader.next();
            switch (piece.symbol) {
                case '#':
                case '0': writePlaceholder(piece.symbol); break;
                case '.': writePoint(); break;
                case 'E':
                // Takes the sign out of the mask as well, as otherwise it would be printed again
                // as a literal. ReadSection has made sure that it is there.
                case 'e': writeExponent(piece.symbol, reader.take(1) == "+"); break;
                case ',': break;
                case '/': writeSeparator(Intl().sDate); break;
                case ':': writeSeparator(Intl().sTime); break;
                // Quoted and escaped text arrives here too, as does "%", whose scaling is already
                // in the digits. For a starred pair the text is empty.
                default: buffer_.append(piece.text); break;
            }
        }
    }

private:
    enum class Part { Integer, Decimals, Exponent };

    /// A separator that the user has set to nothing is left out.
    void writeSeparator(char separator) {
        if (separator != '\0') buffer_.append(separator);
    }

    void writeIntegerDigit(char digit, int placesToFollow) {
        buffer_.append(digit);
        // Places are counted from the right, whatever the position of the commas in the mask.
        // Padding zeros count too: 5 under "0,000" prints as 0,005.
        if (section_.hasThousands && placesToFollow > 0 && placesToFollow % 3 == 0) writeSeparator(Intl().sThousand);
    }

    /// Writes the number's integer digits until only `count` of them are left.
    void writeDigitsDownTo(int count) {
        while (digitsLeft_ > count) {
            // Places past the last stored digit read as '0', which restores the trailing zeros
            // that were dropped from a number like 1200.
            const char digit = digits_[digits_.exponent() - digitsLeft_];
            writeIntegerDigit(digit, --digitsLeft_);
        }
    }

    void writePlaceholder(char placeholder) {
        if (part_ == Part::Integer) {
            // Once a "0" has been met, later "#" places are padded too: 5 under "0##" prints as
            // 005.
            padsWithZeros_ = padsWithZeros_ || placeholder == '0';
            --placeholdersLeft_;
            // The first placeholder also writes the digits that have no place of their own: 12345
            // under "0-00" gives 123-45.
            if (digitsLeft_ > placeholdersLeft_) {
                writeDigitsDownTo(placeholdersLeft_);
            } else if (padsWithZeros_) {
                writeIntegerDigit('0', placeholdersLeft_);
            }
        } else if (part_ == Part::Decimals) {
            // The counter already includes this place when it is compared with forcedDecimals
            // below. Under "0.0##" 1.5 stays 1.5, under "0.00" it becomes 1.50.
            const int index = digits_.exponent() + decimalsWritten_++;
            if (index < digits_.count() || decimalsWritten_ <= section_.forcedDecimals) buffer_.append(digits_[index]);
        }
    }

    void writePoint() {
        if (part_ == Part::Exponent) return buffer_.append('.');
        // A mask may have no placeholder before the point, in which case the integer digits are
        // still unwritten: 12.5 under ".00" gives 12.50.
        writeDigitsDownTo(0);
        writeSeparator(Intl().sDecimal);
        part_ = Part::Decimals;
    }

    void writeExponent(char letter, bool showsPlus) {
        constexpr int kWidestExponent = 3;
        buffer_.append(letter);
        if (printedExponent_ < 0 || showsPlus) buffer_.append(printedExponent_ < 0 ? '-' : '+');
        // The whole exponent is written here, so the placeholders after it print nothing. For 5,
        // "0E+00" gives 5E+00 and "0E-00" gives 5E00.
        buffer_.appendNumber(std::abs(printedExponent_), std::min(section_.exponentDigits, kWidestExponent));
        part_ = Part::Exponent;
    }

    FormatBuffer& buffer_;
    const NumberSection& section_;
    DecimalDigits digits_;
    int placeholdersLeft_;
    int digitsLeft_ = 0;
    int decimalsWritten_ = 0;
    int printedExponent_ = 0;
    bool padsWithZeros_ = false;
    Part part_ = Part::Integer;
};

}  // namespace

void FormatNumberMask(FormatBuffer& buffer, std::string_view mask, const MaskedNumber& number) {
    Sections sections;
    if (!ReadSections(mask, sections)) return buffer.fail(Error::InvalidProcedureCall);
    if (number.kind == MaskedNumber::Kind::Null) return SectionWriter(buffer, sections[kNull], {}).write();

    const NumberSection* section = &sections[kPositive];
    if (number.isNegative()) {
        // Without a second section the first one serves, with the minus in front of everything: -5
        // under "\$0" gives -$5.
        if (sections[kNegative].text.empty()) {
            buffer.append('-');
        } else {
            section = &sections[kNegative];
        }
    }
    const DecimalDigits digits = RoundedDigits(number, *section);
    // The choice depends on the rounded digits, not on the number: 0.001 under a first section of
    // "0.00" rounds to zero and so takes the third section, if there is one.
    if (digits.isZero()) section = &sections[sections[kZero].text.empty() ? kPositive : kZero];
    SectionWriter(buffer, *section, digits).write();
}

std::optional<double> ParseNumericText(std::string_view text) {
    constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

    text = WithoutLeading(UpToNul(text), kWhiteSpace);
    const size_t end = std::min(text.find_first_of(" \t"), text.size());
    // Only white space may follow the first blank, so "12 34" is no number.
    if (text.find_first_not_of(kWhiteSpace, end) != std::string_view::npos) return std::nullopt;
    text = text.substr(0, end);

    const bool negative = text.starts_with('-');
    // from_chars accepts no plus sign, so signs are handled here. The test for a digit or point
    // then refuses a second sign, as well as "inf" and "nan", which from_chars would read.
    if (negative || text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || (!IsDigit(text.front()) && text.front() != '.')) return std::nullopt;

    double value = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be consumed, so "12abc" fails, and so does "1e999", which is out of
    // range.
    if (error != std::errc{} || stop != text.data() + text.size()) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace kx::runtime
