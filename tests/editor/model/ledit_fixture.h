// An edit control without a window. Texts are written with '|' for the caret and '^' for the anchor.
#pragma once

#include <gmock/gmock.h>

#include "editor/model/ledit.h"

namespace kx::editor {

// Base for tests of the control: it acts as the control's window, records what the control
// reports, and answers its questions from fields a test can set beforehand.
class LeditTest : public testing::Test, public LeditWindow {
protected:
    void setText(std::string_view marked) {
        std::string text;
        TextPosition place, caret;
        std::optional<TextPosition> anchor;
        for (const char c : marked) {
            if (c == '|') {
                // Markers do not advance the place, so "a^b|" gives the text "ab" with the anchor
                // at column 1 and the caret at 2.
                caret = place;
            } else if (c == '^') {
                anchor = place;
            } else {
                text += c;
                place = c == '\n' ? TextPosition{place.line + 1, 0} : TextPosition{place.line, place.column + 1};
            }
        }
        ASSERT_TRUE(edit.load(text));
        // Without a '^' the anchor falls on the caret, which leaves nothing selected.
        edit.LEM_SETSEL({anchor.value_or(caret), caret});
        // Only the beeps start afresh; notifications and warnings from loading stay until a test
        // clears them.
        beeps = 0;
    }

    std::string markedText() const {
        std::string text;
        for (int line = 0; line < edit.lineCount(); ++line) {
            if (line > 0) text += '\n';
            const std::string_view characters = edit.LEM_GETLINE(line);
            // The loop runs one past the last character so that a marker at the end of a line is
            // written too; substr gives an empty string there.
            for (int column = 0; column <= edit.LEM_GETLINELENGTH(line); ++column) {
                if (const TextPosition place{line, column}; place == edit.caret()) {
                    text += '|';
                } else if (place == edit.state().anchor) {
                    // An anchor at the caret is not shown, which makes this the inverse of
                    // setText.
                    text += '^';
                }
                text += characters.substr(column, 1);
            }
        }
        return text;
    }

    void type(std::string_view text) {
        // Each byte is typed by a call of its own.
        for (const char& c : text) edit.typeCharacter({&c, 1});
    }

    void notify(LeditNotification notification) override { notifications.push_back(notification); }
    bool parentAllowsEdit() override { return allowsEdit; }
    void repaintLines(int, int) override {}
    void beep() override { ++beeps; }
    void LeditMessageBox(const std::string& warning) override {
        warnings.push_back(warning);
        edit.closeTypingGroup();  // A box takes the focus.
    }
    bool mayConvertToUtf8() override {
        ++questions;
        edit.closeTypingGroup();  // So does this box.
        return agreesToUtf8;
    }
    std::optional<std::string> clipboardText() override { return clipboard; }
    void setClipboardText(std::string_view text) override { clipboard = text; }

    // The fields below are initialised after the control, so its constructor must not call back
    // into functions that use them.
    Ledit edit{*this};
    bool allowsEdit = true;
    bool agreesToUtf8 = true;
    int questions = 0;
    int beeps = 0;
    std::vector<LeditNotification> notifications;
    std::vector<std::string> warnings;
    std::optional<std::string> clipboard;
};

}  // namespace kx::editor
