#include "engine/runtime/system/key_player.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kx::runtime {
namespace {

/// Key codes 1 to 3: a, b and the closing brace, which needs Shift. AltGr with a is an e-acute. 4 is the space bar.
const platform::KeyboardMap kKeyboard{
    1, 6, {'a', 'A', 0, 0, 0xE9, 0, 'b', 'B', 0, 0, 0, 0, ']', '}', 0, 0, 0, 0, ' ', 0, 0, 0, 0, 0}};

/// Each key by its code, with + or -, and a ! for a system key.
std::string Play(KeyPlayer& player) {
    std::string events;
    while (const auto event = player.NextEvent())
        events += (event->isDown ? " +" : " -") + std::to_string(event->key.keyCode) + (event->isSystemKey ? "!" : "");
    EXPECT_TRUE(player.isAtRest());
    return events.erase(0, 1);
}

TEST(KeyPlayer, PlaysKeyStrings) {
    // Shift is 50, Ctrl 37, Alt 64 and AltGr 92.
    const std::pair<const char*, const char*> cases[] = {
        {"aB~", "+1 -1 +50 +2 -2 -50 +36 -36"},
        {"+(aB)a", "+50 +1 -1 +2 -2 -50 +1 -1"},
        {"%a", "+64! +1! -1! -64"},
        {"^%a", "+37 +64 +1 -1 -64 -37"},
        {"%", "+64! -64!"},
        {"{left 2}{B +2}", "+113 -113 +113 -113 +50 +2 -2 +2 -2 -50"},
        {"{}}{ }{  2}", "+50 +3 -3 -50 +4 -4 +4 -4 +4 -4"},
        {"{BREAK}a", "+127 -127 +1 -1"},
        {"\xE9", "+92 +1 -1 -92"},
        {"\xC3\xA9", "+92 +1 -1 -92"},
    };
    for (const auto& [keys, events] : cases) {
        KeyPlayer player;
        EXPECT_EQ(player.append(keys, &kKeyboard), 0) << keys;
        EXPECT_EQ(Play(player), events) << keys;
    }
}

TEST(KeyPlayer, AFaultDiscardsEverything) {
    const std::pair<std::string, int> cases[] = {
        {"{LEFT", 1},    {"a{", 1},        {"{}", 1},           {"{LEFT 2", 1},
        {"{NOSUCH}", 2}, {"az", 2},        {"(ab", 3},          {std::string(5000, '+'), 3},
        {"{LEFT 0}", 4}, {"{LEFT -1}", 4}, {"{LEFT 32768}", 4}, {"{a 99999999999}", 4},
    };
    for (const auto& [keys, error] : cases) {
        KeyPlayer player;
        player.append("a", &kKeyboard);
        EXPECT_EQ(player.append(keys, &kKeyboard), error) << keys;
        EXPECT_FALSE(player.peek()) << keys;
    }
}

TEST(KeyPlayer, ACharacterThatTheLayoutLacksIsLentToASpareKey) {
    platform::KeyboardMap keyboard = kKeyboard;
    keyboard.symbols.resize(keyboard.symbols.size() + keyboard.symbolsPerKey);
    // Each character lent to a spare key by its keysym, in hex after a #.
    const std::pair<const char*, const char*> cases[] = {
        {"z", "#7a"},
        {"+z{\x80 2}", "+50 #7a -50 #20ac #20ac"},
        {"\xC3\xA7"
         "a",
         "#e7 +1 -1"},
        // Characters of UTF-8 that the code page lacks are characters too; a text that is not UTF-8 reads byte by byte.
        {"\xC3\xA9\xC4\x8C"
         "x\xF0\x9F\x98\x80",
         "+92 +1 -1 -92 #100010c #78 #101f600"},
        {"\xE9\xC4\x8C", "+92 +1 -1 -92 #c4 #13bc"},
    };
    for (const auto& [keys, events] : cases) {
        KeyPlayer player;
        EXPECT_EQ(player.append(keys, &keyboard), 0) << keys;
        std::ostringstream played;
        while (const auto event = player.NextEvent()) {
            if (!event->key.symbol) {
                played << (event->isDown ? " +" : " -") << int{event->key.keyCode};
            } else if (event->isDown) {
                EXPECT_EQ(event->key.keyCode, 0);
                played << " #" << std::hex << event->key.symbol << std::dec;
            }
        }
        EXPECT_EQ(played.str().substr(1), events) << keys;
    }
    // A control character that has no key of its own, and a byte that the code page leaves unassigned, stay unknown.
    for (const char* keys : {"\x01", "\x81"}) EXPECT_EQ(KeyPlayer{}.append(keys, &keyboard), 2) << keys;
}

TEST(KeyPlayer, AppendingKeepsAHeldModifier) {
    KeyPlayer player;
    player.append("%a", &kKeyboard);
    player.NextEvent();
    EXPECT_FALSE(player.isAtRest());
    player.append("b", &kKeyboard);
    EXPECT_EQ(Play(player), "+1! -1! -64 +2 -2");
}

}  // namespace
}  // namespace kx::runtime
