// Strings and their descriptors, comparison and Like, numbers as text, and messages.
#include <kx/automation.h>
#include <kx/memory.h>
#include <kx/thread.h>

#include <cmath>
#include <functional>

#include "engine/core/values/string_descriptor.h"
#include "engine/core/values/text_routines.h"
#include "platform/text/utf8.h"
#include "tests/core/values/value_fixture.h"

namespace kx::test {
namespace {

using namespace std::string_view_literals;
using Texts = ValueFixture;

// Both comparisons go on past a NUL, and binary comparison treats bytes as unsigned: 0xE9 comes
// after "z" there, while as text it sorts before it. Text comparison also spreads a ligature, so
// byte 0xE6 equals "AE".
TEST_F(Texts, Comparison) {
    const struct {
        std::string_view left, right;
        // Not merely a sign. When one text ends where the other goes on after a NUL, the result is
        // the difference in length: "a" against the four bytes of "a", NUL, "bc" gives -3. Without
        // a NUL, "ab" against "abcd" gives just -1.
        int binary, text;
    } cases[] = {
        {{}, "", 0, 0},
        {{}, "a", -1, -1},
        {"ABC", "abc", -1, 0},
        {"B", "a", -1, 1},
        {"ab", "abcd", -1, -1},
        {"\xE9", "z", 1, -1},
        {"\xC9", "\xE9", -1, 0},
        {"\xE6", "AE", 1, 0},
        {"a\0b"sv, "a\0B"sv, 1, 0},
        {"a\0b"sv, "a\0c"sv, -1, -1},
        {"a", "a\0bc"sv, -3, -3},
        {"a\0"sv, "a\0bc"sv, -2, -2},
        {"a\0"sv, "a\0"sv, 0, 0},
        {"Ê", "ê", -1, 0},
        {"Ê", "Ú", -1, -1},
        {"é\0Č"sv, "É\0č"sv, 1, -1},
        {"é\0\xE9"sv, "É\0É"sv, 1, -1},  // each piece is read as its whole text is
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(std::string{each.left} + " / " + std::string{each.right});
        EXPECT_EQ(CompareStringsBinary(each.left, each.right), each.binary);
        // Swapping the operands must negate the exact value, so neither side may be favoured.
        EXPECT_EQ(CompareStringsBinary(each.right, each.left), -each.binary);
        EXPECT_EQ(CompareStringsText(each.left, each.right, platform::ScriptEncoding::Utf8), each.text);
        EXPECT_EQ(CompareStringsText(each.right, each.left, platform::ScriptEncoding::Utf8), -each.text);
    }
}

// A malformed pattern is reported only when matching gets to the bad part: "ab" against "x[" fails
// at the "x" and is a plain mismatch. Ranges order single bytes as signed numbers, so the one from
// 0xE9 to "a" runs from -23 to 97 and takes "0", which is 48, while the one from "a" to 0xFF runs
// from 97 down to -1 and takes nothing.
TEST_F(Texts, Like) {
    using enum LikeResult;
    const struct {
        std::string_view text, pattern;
        LikeResult binary;
        // Follows the binary result unless a case names its own, so a second result in the table
        // marks a case where the mode matters.
        LikeResult ignoringCase = binary;
    } cases[] = {
        {"", "", Match},
        {"", "**", Match},
        {"", "?", Mismatch},
        {"x", "", Mismatch},
        {"abc", "a?c", Match},
        {"a\0c"sv, "a?c", Match},
        {"aXbXc", "a*c", Match},
        {"banana", "*a", Match},
        {"a.txt.txt", "*.txt", Match},
        {"a.txt.bak", "*.txt", Mismatch},
        {"a1", "a#", Match},
        {"ab", "a#", Mismatch},
        {"abc", "[a-c]bc", Match},
        {"abc", "a[!b]c", Mismatch},
        {"a*", "a[?*]", Match},
        {"-", "[-a]", Match},
        {"ABC", "a*", Mismatch, Match},
        {"\xC9", "[x\xE9]", Mismatch, Match},
        {"B", "[a-c]", Mismatch},
        {"0", "[\xE9-a]", Match},
        {"\xE9", "[a-\xFF]", Mismatch},
        {"Stra\xDF"
         "e",
         "strasse", Mismatch, Match},
        {"aeon", "\xE6on", Mismatch, Match},
        {"a", "[a", InvalidPattern},
        {"a", "[", InvalidPattern},
        {"a", "[!", InvalidPattern},
        {"a", "[a-]", InvalidPattern},
        {"ab", "x[", Mismatch},
        {"Ê", "Ú", Mismatch},
        {"xÚy", "*Ê*", Mismatch},
        {"aÉb", "A?B", Mismatch, Match},
        {"a😀b", "a?b", Mismatch, Match},
        {"café", "*[É]", Mismatch, Match},
        {"café", "*[!É]", Match, Mismatch},
        {"caf\xE9", "CAFÉ", Mismatch, Match},
        {"Č", "[A-Z]", Mismatch},
        {"Č", "[À-ÿ]", Mismatch},
        {"é", "[À-ÿ]", Mismatch, Match},
        {"Ĝ", "[Č-Ş]", Mismatch, Match},
        {"Ĝ", "[Č-", InvalidPattern},
        {"STRAßE", "strasse", Mismatch, Match},
        {"Œuvre", "OEUVRE", Mismatch, Match},
    };
    // Binary mode goes by bytes even though the encoding is UTF-8. The emoji between "a" and "b"
    // is four bytes, so a single "?" takes it in text mode only.
    for (const auto& each : cases) {
        EXPECT_EQ(LikeMatch(each.text, each.pattern, CompareMode::Binary, platform::ScriptEncoding::Utf8), each.binary)
            << each.text << ' ' << each.pattern;
        EXPECT_EQ(LikeMatch(each.text, each.pattern, CompareMode::Text, platform::ScriptEncoding::Utf8),
                  each.ignoringCase)
            << each.text << ' ' << each.pattern;
    }

    // Starts as false, so the -1 below can only come from the call.
    int16_t truth = 0;
    // A number is matched through its text: 12 becomes "12", and "#" takes the digit 2.
    EXPECT_EQ(LikeMatchBinary(context, truth, value("I 12"), value("S 1#")), Error::None);
    EXPECT_EQ(truth, -1);
    // Object has no text to match. Through this entry a malformed pattern is an error status too,
    // not a third kind of truth.
    EXPECT_EQ(LikeMatchText(context, truth, value("Object"), value("S *")), Error::TypeMismatch);
    EXPECT_EQ(LikeMatchText(context, truth, value("S a"), value("S [")), Error::InvalidPattern);
}

// Each pair of characters of the code page, as its bytes and in UTF-8: text comparison and Like find them alike exactly
// when LCase does, and Like takes a character of UTF-8 whole.
TEST_F(Texts, EveryPairOfCodePageCharactersIgnoringCase) {
    // The buffer has just the size of the text and its size is not passed on, so lowering must not
    // need more bytes than the original has.
    const auto lowered = [](std::string_view text) {
        std::string result(text.size(), '\0');
        platform::ToLowerCase(text, result.data(), platform::ScriptEncoding::Utf8);
        return result;
    };
    for (int x = 1; x < 256; ++x) {
        for (int y = 1; y < 256; ++y) {
            const std::string bytes[] = {std::string(1, static_cast<char>(x)), std::string(1, static_cast<char>(y))};
            const std::string utf8[] = {platform::ToUtf8(bytes[0]), platform::ToUtf8(bytes[1])};
            // The expectation is worked out from the single bytes. The next assertion makes sure
            // that UTF-8 gives the same answer, so that one value can serve the three pairings
            // below, including a UTF-8 text with a single-byte pattern.
            const bool alike = lowered(bytes[0]) == lowered(bytes[1]);
            ASSERT_EQ(alike, lowered(utf8[0]) == lowered(utf8[1]));
            SCOPED_TRACE(testing::Message() << std::hex << x << " " << y);
            for (const auto& [text, pattern] :
                 {std::pair{bytes[0], bytes[1]}, std::pair{utf8[0], utf8[1]}, std::pair{utf8[0], bytes[1]}}) {
                ASSERT_EQ(CompareStringsText(text, pattern, platform::ScriptEncoding::Utf8) == 0, alike);
                // These four have a meaning of their own in a pattern and would not stand for
                // themselves. They are skipped only for Like, after the comparison has been
                // checked.
                if (std::string_view{"?*#["}.find(static_cast<char>(y)) != std::string_view::npos) continue;
                const LikeResult expected = alike ? LikeResult::Match : LikeResult::Mismatch;
                // The brackets around the character pin both ends. Had only some of its bytes been
                // taken, the rest would stand where ">" is expected.
                ASSERT_EQ(
                    LikeMatch("<" + text + ">", "<" + pattern + ">", CompareMode::Text, platform::ScriptEncoding::Utf8),
                    expected);
                // With the character doubled, "*" has to take nothing, the pattern the first copy
                // and "?" the second. This fails if "?" takes a single byte, or if "*" stops
                // inside a character and lets its last byte pass for a match.
                ASSERT_EQ(LikeMatch("<" + text + text + ">", "<*" + pattern + "?>", CompareMode::Text,
                                    platform::ScriptEncoding::Utf8),
                          expected);
            }
        }
    }
}

TEST_F(Texts, DescriptorsMayBeAssignedAndJoinedToThemselves) {
    StringDescr text{};
    StringDescr other = MakeStringDescr(instance.heap, "-");
    AssignStringDescr(context, text, "abc");
    // The source lies inside the block that is being replaced, one byte in. Freeing or overwriting
    // that block before the copy is done would spoil it.
    AssignStringDescr(context, text, TextOf(text).substr(1));
    EXPECT_STREQ(CharsOf(text), "bc");

    // Long enough to outgrow its block several times.
    std::string expected = "bc";
    // The target is in turn the right operand, both operands and the left one. The first round
    // makes "-bc", "-bc-bc" and "-bc-bc-". A length n becomes 2n + 3, so the text grows from 2
    // bytes to 1277 in eight rounds.
    for (int round = 0; round < 8; ++round) {
        ConcatStringDescrs(context, text, other, text);
        ConcatStringDescrs(context, text, text, text);
        ConcatStringDescrs(context, text, text, other);
        expected = "-" + expected + "-" + expected + "-";
        ASSERT_EQ(CharsOf(text), expected);
        // Compared separately, because the line above reads only up to the terminator and would
        // not notice a wrong stored length.
        ASSERT_EQ(text.length, expected.size());
    }
    AssignStringDescr(context, text, "");
    // An empty text holds no block, so this descriptor has nothing left to free at the end.
    EXPECT_EQ(text.text, 0u);
    FreeStringDescr(other);
}

TEST_F(Texts, AFailedDescriptorOperationChangesNothing) {
    StringDescr result = MakeStringDescr(instance.heap, "kept");
    StringDescr large = MakeStringDescr(instance.heap, 40'000);
    // Runs the action and hands back its failure as a number, the way the exported functions
    // report it.
    const auto errorOf = [](auto action) { return ExportStatus(action); };
    // Two times 40000 is 80000, more than the 65535 that a length can hold, so the join is refused
    // with 14.
    EXPECT_EQ(errorOf([&] { ConcatStringDescrs(context, result, large, large); }), 14);
    FailNthAllocation(1);
    EXPECT_EQ(errorOf([&] { AssignStringDescr(context, result, TextOf(large)); }), 7);
    // After both failures the old text is still there. An operation must therefore have its new
    // block in hand before it lets go of the old one.
    EXPECT_EQ(TextOf(result), "kept");
    FreeStringDescr(result);
    FreeStringDescr(large);
}

TEST_F(Texts, HostsSetDescriptorsWithoutTouchingLentText) {
    HMOXTHREAD thread = nullptr;
    ASSERT_EQ(MOXCREATETHREAD(&instance, &thread), 0);
    // A null text and a null thread both give an empty descriptor instead of a failure.
    EXPECT_EQ(MOXCREATESZDESCR(thread, nullptr).text, 0u);
    EXPECT_EQ(MOXCREATESZDESCR(nullptr, "no thread").text, 0u);

    // The given length decides, so only "abc" is taken from the longer text.
    StringDescr owner = MOXCREATESTRINGDESCR(thread, "abcdef", 3);
    // Points at the owner's text without owning it. The kind in the first field is what keeps the
    // calls below from freeing a block that belongs to someone else.
    StringDescr lent{kDescrLent, owner.length, owner.text};
    StringDescr alsoLent = lent;
    // Gives this descriptor a text of its own. The owner and the other borrower still refer to the
    // old one, which the owner shows below by still reading "abc".
    EXPECT_EQ(MOXSETSTRINGDESCR(thread, &lent, "xy", 2), 0);
    // Freeing a borrower only empties the borrower.
    EXPECT_EQ(MOXFREEDESCR(&alsoLent), 0);
    EXPECT_STREQ(MOXDESCRTEXT(&owner), "abc");
    EXPECT_STREQ(MOXDESCRTEXT(&lent), "xy");
    EXPECT_STREQ(MOXDESCRTEXT(&alsoLent), "");
    // Without a thread there is nowhere to take memory from, and the answer is 7.
    EXPECT_EQ(MOXSETSTRINGDESCR(nullptr, &alsoLent, "xy", 2), 7);
    // A null text of length 0 empties the descriptor and so releases the "xy" it had come to own.
    // Only the owner is then left to be freed, while the thread still exists.
    EXPECT_EQ(MOXSETSTRINGDESCR(thread, &lent, nullptr, 0), 0);
    MOXFREEDESCR(&owner);
    MOXKILLTHREAD(thread);
}

// Each way a host frees a script string, done twice over: through the string itself, or a byte copy of what held it.
TEST_F(Texts, AHostThatFreesAScriptStringTwiceFreesItOnce) {
    // Puts the bare pointer into a variant without copying the string, as a host does that copies
    // the bytes of a variant. Two such variants claim the same string.
    const auto asVariant = [](MOXSTRING string) {
        MOX_TAGVARIANT variant{};
        variant.type = MOX_VT_STRING;
        variant.value.string = string;
        return variant;
    };
    const MOX_TAGVARIANT five = Variant::ofInteger(5);
    const struct {
        const char* name;
        // Gets a live string and must release it by two routes, the second of which meets a
        // pointer that is already stale.
        std::function<void(MOXSTRING, MOX_TAGVARIANT&)> freeTwice;  // Leaves what it made in the variant.
        const char* left;
    } cases[] = {
        {"MOXFREESTRING", [](MOXSTRING s, auto&) { MOXFREESTRING(s), MOXFREESTRING(s); }, "Empty"},
        {"FREEOLE2BSTR", [](MOXSTRING s, auto&) { FREEOLE2BSTR(s), FREEOLE2BSTR(s); }, "Empty"},
        {"MOXVARIANTCLEAR",
         [&](MOXSTRING s, MOX_TAGVARIANT& copy) {
             MOX_TAGVARIANT held = copy = asVariant(s);
             MOXVARIANTCLEAR(&held);
             // The string went with the first variant. Clearing the stale copy still has to
             // succeed and leave it Empty.
             EXPECT_EQ(MOXVARIANTCLEAREX(&instance, &copy), 0);
         },
         "Empty"},
        {"KXCLEARVARIANT",
         [&](MOXSTRING s, MOX_TAGVARIANT& copy) {
             MOX_TAGVARIANT held = copy = asVariant(s);
             KXCLEARVARIANT(&held);
             KXCLEARVARIANT(&copy);
         },
         "Empty"},
        {"MOXVARIANTCOPY over the copy",
         [&](MOXSTRING s, MOX_TAGVARIANT& copy) {
             MOXFREESTRING(s);
             copy = asVariant(s);
             // The target is overwritten, which would normally release its old value. Here that
             // value is stale and must be dropped without a second free.
             EXPECT_EQ(MOXVARIANTCOPYEX(&instance, &copy, &five), 0);
         },
         "I 5"},
        {"MOXVARIANTCHANGETYPE into the copy",
         [&](MOXSTRING s, MOX_TAGVARIANT& copy) {
             MOXFREESTRING(s);
             copy = asVariant(s);
             EXPECT_EQ(MOXVARIANTCHANGETYPEEX(&instance, &copy, &five, 0, MOX_VT_STRING), 0);
         },
         "S 5"},
        {"MOXVARIANTCHANGETYPE of the copy in place",
         [&](MOXSTRING s, MOX_TAGVARIANT& copy) {
             MOXFREESTRING(s);
             copy = asVariant(s);
             // Source and target are the same stale variant. Its string counts as empty, which
             // converts to the number 0.
             EXPECT_EQ(MOXVARIANTCHANGETYPEEX(&instance, &copy, &copy, 0, MOX_VT_LONG), 0);
         },
         "L 0"},
        {"MOXVARIANTCOPY from the copy",  // reads nothing of what is freed
         [&](MOXSTRING s, MOX_TAGVARIANT& copy) {
             MOXFREESTRING(s);
             const MOX_TAGVARIANT stale = asVariant(s);
             // Copying from a stale string gives a new empty one, hence the "S " with nothing
             // after it.
             EXPECT_EQ(MOXVARIANTCOPYEX(&instance, &copy, &stale), 0);
         },
         "S "},
        {"MOXFREEDESCR",
         [](MOXSTRING s, auto&) {
             // Wraps the string in a descriptor of the kind that holds script strings. Both copies
             // name the same slot, and the second free must still clear its own descriptor.
             StringDescr held{kDescrScriptString, MOXSTRINGLEN(s), SlotOf(s)};
             StringDescr copy = held;
             MOXFREEDESCR(&held);
             MOXFREEDESCR(&copy);
             EXPECT_EQ(copy.text, 0u);
         },
         "Empty"},
    };
    // Strings of every size class and one on a page of its own.
    for (const uint16_t length : {0, 5, 3000, 65535}) {
        const std::string a(length, 'a'), b(length, 'b'), c(length, 'c');
        for (const auto& each : cases) {
            SCOPED_TRACE(std::string{each.name} + ", length " + std::to_string(length));
            // Taken before the string is made, so equality afterwards shows that nothing has
            // leaked and nothing of another owner was freed.
            const size_t live = LiveBlockCount();
            MOX_TAGVARIANT left{};
            each.freeTwice(MOXALLOCSTRINGLEN(a.data(), length), left);
            EXPECT_EQ(Shown(static_cast<Variant&>(left)), each.left);
            MOXVARIANTCLEAR(&left);
            EXPECT_EQ(LiveBlockCount(), live);

            // A block released twice could be handed out twice. Two strings of the same length are
            // therefore made right away: they must have different addresses, even at length 0, and
            // filling the second must not change the first.
            MOXSTRING first = MOXALLOCSTRINGLEN(b.data(), length);
            MOXSTRING second = MOXALLOCSTRINGLEN(c.data(), length);
            EXPECT_NE(first, second);
            EXPECT_EQ(ScriptStringView(first), b);
            MOXFREESTRING(first);
            MOXFREESTRING(second);
            EXPECT_EQ(LiveBlockCount(), live);
        }
    }

    // Addresses where no string starts are no strings to free.
    MOXSTRING kept = MOXALLOCSTRING("kept");
    void* block = MOXALLOCMEM(&instance.heap, 16);
    static char own[] = "\4\0\0\0host";
    const size_t live = LiveBlockCount();
    // An address inside a live string, one inside a block that was never a string, and one in the
    // program's own data that merely looks like a string. Freeing must recognise the start of a
    // live string and ignore anything else.
    for (char* stranger : {kept + 1, static_cast<char*>(block) + kScriptStringPrefix, own + kScriptStringPrefix}) {
        MOXFREESTRING(stranger);
    }
    EXPECT_EQ(LiveBlockCount(), live);
    EXPECT_STREQ(kept, "kept");
    MOXFREESTRING(kept);
    MOXFREEMEM(block);
}

TEST_F(Texts, DoublesAreWrittenShortly) {
    // Number, significant digits, expected text. The exponent form comes in when the plain form
    // would need more digits than allowed: with 15 digits 1e14 is written out and 1e15 is not.
    // Rounding comes first, so 9999999.5 in 7 digits becomes 10000000, which needs 8 and turns
    // into "1E+7".
    const std::tuple<double, int, const char*> cases[] = {
        {-0.0, 15, "0"},          {0.5, 15, ".5"},
        {-123.25, 15, "-123.25"}, {1e14, 15, "100000000000000"},
        {1e15, 15, "1E+15"},      {1e-15, 15, ".000000000000001"},
        {1e-16, 15, "1E-16"},     {0.012345678, 7, "1.234568E-2"},
        {9999999.5, 7, "1E+7"},   {-1.7976931348623157e308, 15, "-1.79769313486232E+308"},
        {27, 1, "3E+1"},          {-INFINITY, 15, "-1.#INF"},
        {NAN, 7, "1.#QNAN"},
    };
    for (const auto& [number, digits, text] : cases) EXPECT_EQ(DoubleToText(number, digits).view(), text);
}

TEST_F(Texts, CurrencyIsReadAndWrittenExactly) {
    // The middle value is the amount in ten-thousandths. Reading rounds a half away from zero:
    // -0.00005 is -0.5 of a unit and becomes -1, and 1.00105 is 10010.5 units and becomes 10011. A
    // comma ends the number, and what follows it is ignored.
    const std::tuple<const char*, int64_t, const char*> cases[] = {
        {"", 0, "0"},
        {"100", 1'000'000, "100"},
        {"0.25", 2500, ".25"},
        {" - 0.00005 ", -1, "-.0001"},
        {"1.23454", 12345, "1.2345"},
        {"1.00105", 10011, "1.0011"},
        {"12, more", 120'000, "12"},
        {"-922337203685477.5808", INT64_MIN, "-922337203685477.5808"},
    };
    Currency amount{};
    for (const auto& [text, scaled, written] : cases) {
        EXPECT_EQ(CurrencyFromText(amount, text), Error::None) << text;
        EXPECT_EQ(amount.scaled, scaled);
        EXPECT_EQ(CurrencyToText(amount).view(), written);
    }
    // A letter right after the digits, a plus sign and an exponent are refused, not skipped.
    for (const char* text : {"12x", "+5", "1e2"}) EXPECT_EQ(CurrencyFromText(amount, text), Error::InvalidNumber);
    // Within range as written, but the last digit rounds it up to ...5808, one unit too many on
    // the positive side.
    EXPECT_EQ(CurrencyFromText(amount, "922337203685477.58075"), Error::Overflow);
    // In ten-thousandths this is 2^64 + 1, which would wrap round to 1 in 64 bits. Overflow has to
    // be noticed while the digits are gathered, not from the final value.
    EXPECT_EQ(CurrencyFromText(amount, "1844674407370955.1617"), Error::Overflow);
}

TEST_F(Texts, MessageFormatsAreNotTrusted) {
    const auto message = [](std::string_view format, std::initializer_list<MessageArgument> arguments) {
        return FormatMessageText(format, arguments, platform::ScriptEncoding::Utf8);
    };
    EXPECT_EQ(message("%d in '%.3s', 100%%", {-2, "abcdef"}), "-2 in 'abc', 100%");
    // The argument's own type decides how it is written, not the letter in the format: "%s" writes
    // the 7 and "%d" the "seven". A directive without an argument writes nothing, an unknown one
    // its letter, and a lone "%" at the end is dropped.
    EXPECT_EQ(message("%s %d [%s] %n%", {7, "seven"}), "7 seven [] n");
    EXPECT_EQ(message("%04X|%-3d|%3ld", {255, 1, 2}), "00FF|1  |  2");
    // A NUL would end the message early, so it is written as "?", both inside a string and as a
    // character.
    EXPECT_EQ(message("Unknown character '%.40s' or '%c'", {std::string_view{"\0", 1}, 0}),
              "Unknown character '?' or '?'");
    // The width is far beyond the range of an integer and must neither wrap nor ask for that much
    // memory. The message stops at its bound of 127 bytes.
    EXPECT_EQ(message("%s%999999999999999999999s", {std::string(100, 'x'), "y"}).size(), 127u);
    // Into a buffer, needing no memory: cut to its size, with the NUL.
    char room[9];
    const MessageArgument code[] = {-20000};
    // The count leaves out the NUL: nine bytes of room hold eight characters. With one byte of
    // room, only the NUL fits.
    EXPECT_EQ(FormatMessageInto(room, "Error (%d) - none", code, platform::ScriptEncoding::Utf8), 8u);
    EXPECT_STREQ(room, "Error (-");
    EXPECT_EQ(FormatMessageInto(std::span{room, 1}, "Error", {}, platform::ScriptEncoding::Utf8), 0u);
    EXPECT_STREQ(room, "");

    const MessageArgument arguments[] = {255, 255, -5, -5, 12345, 5, 'A', "text"};
    // This formatter has rules of its own. A width fills with zeros after the sign, so -5 becomes
    // "-005", but it cuts "%2u" to the last two digits, so 12345 becomes 45. "%q" writes nothing
    // and uses up no argument, and a backslash makes the "%" after it plain text.
    EXPECT_EQ(FormatEngineText("%4x %X %d %4d %2u %b %q%c %s \\%d %%", arguments, platform::ScriptEncoding::Utf8),
              "00FF FF -5 -005 45 101 A text %d %");
    // The bound here is 256 bytes, about twice that of the other formatter.
    EXPECT_EQ(FormatEngineText(std::string(300, 'x'), {}, platform::ScriptEncoding::Utf8).size(), 256u);
}

TEST_F(Texts, AMessageIsCutAtAWholeCharacter) {
    // "€" is three bytes of UTF-8: a precision, the message's bound and a buffer each fall inside one here. A stray
    // byte is a character of its own. In Windows-1252 the same bytes are three characters each, and the cut keeps
    // every one that fits.
    std::string euros;
    for (int i = 0; i < 100; ++i) euros += "€";
    const MessageArgument argument[] = {euros};
    struct Case {
        std::string_view format;
        std::string inUtf8, inCodePage;
    };
    // In "xy%s" 125 of the 127 bytes are left for the argument. UTF-8 can use 123 of them, 41
    // whole characters, while the code page fills all 125. "x%s" leaves 126, which is 42 whole
    // characters, so both encodings agree.
    for (const auto& [format, inUtf8, inCodePage] : {
             Case{"'%.40s'", "'" + euros.substr(0, 39) + "'", "'" + euros.substr(0, 40) + "'"},
             Case{"%s", euros.substr(0, 126), euros.substr(0, 127)},
             Case{"x%s", "x" + euros.substr(0, 126), "x" + euros.substr(0, 126)},
             Case{"xy%s", "xy" + euros.substr(0, 123), "xy" + euros.substr(0, 125)},
         }) {
        EXPECT_EQ(FormatMessageText(format, argument, platform::ScriptEncoding::Utf8), inUtf8) << format;
        EXPECT_EQ(FormatMessageText(format, argument, platform::ScriptEncoding::Windows1252), inCodePage) << format;
    }
    const std::string accents(200, '\xE9');
    const MessageArgument stray[] = {accents, accents};
    // Each stray byte counts as a whole character, so nothing is held back: 40 + 1 + 86 = 127.
    EXPECT_EQ(FormatMessageText("%.40s|%s", stray, platform::ScriptEncoding::Utf8),
              std::string(40, '\xE9') + "|" + std::string(86, '\xE9'));
    char room[9];
    // Eight bytes are usable. After "abc" and one character six are taken, and a second would need
    // nine, so two bytes stay unused. Windows-1252 fills them with the first two bytes of the next
    // one.
    EXPECT_EQ(FormatMessageInto(room, "abc%s", argument, platform::ScriptEncoding::Utf8), 6u);
    EXPECT_EQ(std::string_view{room}, "abc€");
    EXPECT_EQ(FormatMessageInto(room, "abc%s", argument, platform::ScriptEncoding::Windows1252), 8u);
    EXPECT_EQ(std::string_view{room}, "abc€" + euros.substr(0, 2));
    // Of 256 bytes "xy" leaves 254, which is 84 characters and two bytes over, so UTF-8 stops at
    // 252.
    EXPECT_EQ(FormatEngineText("xy%s", argument, platform::ScriptEncoding::Utf8), "xy" + euros.substr(0, 252));
    EXPECT_EQ(FormatEngineText("xy%s", argument, platform::ScriptEncoding::Windows1252), "xy" + euros.substr(0, 254));
}

TEST_F(Texts, Normalising) {
    using namespace normalize;
    EXPECT_EQ(NormalizeText(" 1\t2 3 ", kRemoveBlanks), "123");
    // Tabs count as blanks. Besides the control byte, the byte above 127 also counts as
    // unprintable and goes.
    EXPECT_EQ(NormalizeText("\t a \t b\x01\xE9  ",
                            kRemoveLeadingBlanks | kCollapseBlanks | kRemoveTrailingSpaces | kRemoveUnprintable),
              "a b");
    // The character to remove travels in the bits above the low eight of the flags; the shift
    // binds tighter than the "|". Text in quotes keeps both its hyphen and its small letters.
    EXPECT_EQ(NormalizeText("a-b \"c-d\" e", kUpperCase | kKeepQuoted | kRemoveCharacter | '-' << 8), "AB \"c-d\" E");
}

TEST_F(Texts, ATextThatTheHostLacksSaysSo) {
    EXPECT_EQ(instance.texts.get(TextId::Ok), "OK");
    EXPECT_EQ(instance.texts.get(TextId::ObjectClass), "object");
    // A routine that answers 0 has no text for the number it was asked for. The instance then
    // makes a message with that number instead of returning nothing.
    instance.texts.setResourceRoutine([](HMOX, int16_t, char*, int16_t) { return int16_t{0}; });
    EXPECT_EQ(instance.texts.get(TextId::Ok), "resource id: 225 not found");
    // This text stays the same under the host's routine, so a missing resource cannot change the
    // name of the class.
    EXPECT_EQ(instance.texts.get(TextId::ObjectClass), "object");
}

}  // namespace
}  // namespace kx::test
