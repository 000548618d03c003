// The texts of an instance and the settings that are read from them. A text comes from the host's resource routine
// when it has one, else from its resource library, else from the engine's own string table.
#pragma once

#include <kx/hooks.h>

#include <cstdint>
#include <map>
#include <string>

#include "engine/core/values/errors.h"

namespace kx {

class Instance;

struct DialogSettings {
    int16_t listTextLimit = 0;
    int16_t fontSize = 0;
    int16_t buttonWidth = 0;
    int16_t buttonHeight = 0;
    int16_t activeDialogLimit = 0;
};

class InstanceTexts;

/// A text that is bound to its number, and is loaded when it is first read.
class moxResText {
public:
    moxResText(const InstanceTexts& source, TextId id) : source_(source), id_(id) {}

    /// Where the source lacks it, a message that says so: whoever translates the texts then sees which to add.
    const std::string& ResTextGet();

private:
    const InstanceTexts& source_;
    TextId id_;
    std::string text_;
};

class InstanceTexts {
public:
    explicit InstanceTexts(Instance& owner);

    /// The text, read once and kept until the host changes the source. See moxResText.
    const std::string& get(TextId id);
    /// Asks the source afresh; empty when it lacks the text. For an error's text, pass TextIdOf(error).
    std::string load(TextId id) const;

    const DialogSettings& settings() const { return settings_; }

    /// Null returns to the engine's own table.
    void setResourceFile(const char* library);
    void freeResourceFile();
    void setResourceRoutine(MOXRESOURCEPROC routine);
    MOXRESOURCEPROC resourceRoutine() const { return routine_; }

private:
    void readSettings();

    Instance& owner_;
    MOXRESOURCEPROC routine_ = nullptr;
    HMOXLIBRARY library_ = 0;
    const MOXSTRINGENTRY* libraryTable_ = nullptr;
    std::map<TextId, moxResText> loaded_;
    DialogSettings settings_;
};

/// Asks the host's resource routine for a text, by the number that hosts know it under.
/// Gives the length of the text in `buffer`: 0 when there is no routine, no such number or no text.
int16_t CallResourceRoutine(Instance& instance, TextId id, char* buffer, int16_t size);

}  // namespace kx
