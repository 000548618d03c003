// What a script file says about itself: who wrote it and when, its format, and its password.
//
// The password only gates opening the script in the editor. It is scrambled, not encrypted, and so is the text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/docfile/property_set.h"
#include "platform/docfile/summary_information.h"

namespace kx::editor {

inline constexpr size_t kLongestPassword = 10;

/// Always ten characters: the password and its end, each shifted, and then noise.
std::string ScramblePassword(std::string_view password, int shift);
std::string UnscramblePassword(std::string_view stored, int shift);

class ScriptSummary {
public:
    /// That of a new script.
    ScriptSummary(std::string_view author, std::string_view product);
    static std::optional<ScriptSummary> Read(std::string_view stream);
    std::optional<std::string> write() const { return set_.write(); }

    /// Empty, or 0, for a property that is missing or of another type.
    std::string text(platform::summary::StandardProperty id) const;
    uint64_t time(platform::summary::StandardProperty id) const;
    uint16_t formatVersion() const;
    void setText(platform::summary::StandardProperty id, std::string_view text);

    bool isProtected() const;
    /// Empty when the script is not protected, or its password is lost.
    std::string password(int shift) const;
    /// An empty one removes the protection.
    void setPassword(std::string_view password, int shift);

    void recordSave(bool createsFile, std::string_view author, std::string_view product);

private:
    explicit ScriptSummary(platform::PropertySet set) : set_(std::move(set)) {}

    void setStandard(platform::Property property);
    void setOwn(platform::Property property);

    platform::PropertySet set_;
};

}  // namespace kx::editor
