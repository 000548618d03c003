#include <gtest/gtest.h>

#include <tuple>

#include "engine/runtime/dialogs/dialog_units.h"
#include "engine/runtime/dialogs/message_box.h"

namespace kx::runtime {
namespace {

using platform::Point;
using platform::Size;

TEST(DialogLayout, PlacesADialogInItsOwnerAndOnTheScreen) {
    const struct {
        Point position;
        Size size;
        Point corner;
    } cases[] = {
        {{kNotGiven, kNotGiven}, {100, 50}, {250, 225}},
        {{10, 10}, {100, 50}, {117, 116}},
        {{10, kNotGiven}, {100, 50}, {117, 225}},
        {{-100, 1000}, {100, 50}, {0, 750}},
        {{-400, 10}, {1200, 900}, {-200, 0}},
        {{kNotGiven, 0}, {1400, 50}, {-400, 225}},
    };
    for (const auto& each : cases)
        EXPECT_EQ(PlaceDialog(each.position, {7, 13}, each.size, {100, 100, 400, 300}, {0, 0, 1000, 800}), each.corner)
            << &each - cases;
}

TEST(DialogLayout, ConvertsDefinitionUnits) {
    const DialogFontMetrics metrics{.system = {5, 13}, .dialog = {7, 13}};
    int16_t x = 320, y = 144;
    ConvertDefinitionUnits(metrics, x, y);
    EXPECT_EQ((Point{x, y}), (Point{114, 96}));
    x = y = kNotGiven;
    ConvertDefinitionUnits(metrics, x, y);
    EXPECT_EQ((Point{x, y}), (Point{kNotGiven, kNotGiven}));
}

// The label shows the lines as they are given, so they are all there is to its layout.
TEST(DialogLayout, WrapsAMessage) {
    const std::tuple<const char*, int, Size, const char*> cases[] = {
        {"", 100, {0, 1}, ""},
        {"one two", 100, {7, 1}, "one two"},
        {"a\r\nbb\n\rc\r\rd", 100, {2, 5}, "a\nbb\nc\n\nd"},
        {"a\tb", 100, {13, 1}, "a\tb"},
        {"aaaaaaaa bbbbbbbb cccccccc dd", 100, {17, 2}, "aaaaaaaa bbbbbbbb\ncccccccc dd"},
        {"a bbbbbbbbbbbbbbbbbbbbbbbb c", 100, {24, 3}, "a\nbbbbbbbbbbbbbbbbbbbbbbbb\nc"},
        {"a  b\tc  ", 100, {18, 1}, "a  b\tc  "},
        {"aaaaaaaaaaaaaaaa  bbbbbbbb", 100, {16, 2}, "aaaaaaaaaaaaaaaa\nbbbbbbbb"},
        // Only white space separates words: a hyphen or a slash is part of one.
        {"well-known-fact-sheets-here", 100, {27, 1}, "well-known-fact-sheets-here"},
        {"aaa-bbb-ccc-ddd eee-fff-ggg", 100, {15, 2}, "aaa-bbb-ccc-ddd\neee-fff-ggg"},
        // Lines wider than the screen allows are broken inside a word, and a word's remainder takes the next words.
        {"a bbbbbbbbbbbbbbbbbbbbbbbb c", 10, {10, 4}, "a\nbbbbbbbbbb\nbbbbbbbbbb\nbbbb c"},
        {"aaaaaaaaaaaaaaaaaaaaaaaaa", 10, {10, 3}, "aaaaaaaaaa\naaaaaaaaaa\naaaaa"},
        {"aaa-bbb-ccc-ddd-eee-fff-ggg", 10, {10, 3}, "aaa-bbb-cc\nc-ddd-eee-\nfff-ggg"},
        {"a b c d e f g h i j k l m\r\n\r\nz", 10, {9, 5}, "a b c d e\nf g h i j\nk l m\n\nz"},
        {"  aaaaaaaaaaaa", 10, {10, 2}, "  aaaaaaaa\naaaa"},
        {"aaaaaaaaaaaaa", 1, {1, 13}, "a\na\na\na\na\na\na\na\na\na\na\na\na"},
    };
    const auto onePixelEach = [](std::string_view span) { return static_cast<int>(span.size()); };
    for (const auto& [text, longestLine, size, lines] : cases) {
        const MessageLines broken = BreakMessageText(text, 20, longestLine, onePixelEach);
        EXPECT_EQ(broken.size, size) << text << " in " << longestLine;
        EXPECT_EQ(broken.text, lines) << text << " in " << longestLine;
    }
}

}  // namespace
}  // namespace kx::runtime
