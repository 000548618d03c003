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

TEST(DialogLayout, WrapsAMessage) {
    const std::tuple<const char*, int, Size> cases[] = {
        {"", 100, {0, 1}},
        {"one two", 100, {7, 1}},
        {"a\r\nbb\n\rc\r\rd", 100, {2, 5}},
        {"a\tb", 100, {13, 1}},
        {"aaaaaaaa bbbbbbbb cccccccc dd", 100, {17, 2}},
        {"a bbbbbbbbbbbbbbbbbbbbbbbb c", 100, {25, 3}},
        // Lines wider than the screen allows are broken as the label breaks them.
        {"a bbbbbbbbbbbbbbbbbbbbbbbb c", 10, {10, 4}},
        {"aaaaaaaaaaaaaaaaaaaaaaaaa", 10, {10, 3}},
        {"a b c d e f g h i j k l m\r\n\r\nz", 10, {9, 5}},
        {"aaaaaaaaaaaaa", 1, {1, 13}},
    };
    const auto onePixelEach = [](std::string_view span) { return static_cast<int>(span.size()); };
    for (const auto& [text, longestLine, size] : cases)
        EXPECT_EQ(MeasureMessageText(text, 20, longestLine, onePixelEach), size) << text << " in " << longestLine;
}

}  // namespace
}  // namespace kx::runtime
