#include "editor/model/script_summary.h"

#include <kx/storage.h>

#include <charconv>
#include <random>

namespace kx::editor {

using platform::Property;
using namespace platform::summary;

std::string ScramblePassword(std::string_view password, int shift) {
    std::string stored = std::string{password} + '\0';
    for (char& c : stored) c = static_cast<char>(c + shift);

    std::random_device noise;
    while (stored.size() < kLongestPassword) stored += static_cast<char>(noise() % 96 + ' ');
    stored.resize(kLongestPassword);
    return stored;
}

std::string UnscramblePassword(std::string_view stored, int shift) {
    std::string password{stored.substr(0, std::min(stored.find(static_cast<char>(shift)), kLongestPassword))};
    for (char& c : password) c = static_cast<char>(c - shift);
    return password;
}

ScriptSummary::ScriptSummary(std::string_view author, std::string_view product) : set_({KX_SCRIPT_CLASS_ID}) {
    for (const auto id : {kTitle, kSubject, kAuthor, kKeywords, kComments, kTemplate, kLastSavedBy}) setText(id, "");
    setText(kAuthor, author);
    setText(kRevision, "1");
    for (const auto id : {kEditingTime, kLastPrinted, kCreated, kLastSaved}) setStandard(Property::FileTime(id, 0));
    for (const auto id : {kPages, kWords, kCharacters}) setStandard(Property::Int32(id, 0));
    setText(kThumbnail, "");
    setText(kApplication, product);
    setOwn(Property::Int32(kFormatVersion, FormatVersion(TextLocation::Source)));
    setPassword("", 0);
    setOwn(Property::Int32(kSpare, 0));
}

std::optional<ScriptSummary> ScriptSummary::Read(std::string_view stream) {
    auto set = platform::PropertySet::Read(stream);
    if (!set) return std::nullopt;
    return ScriptSummary{std::move(*set)};
}

void ScriptSummary::setStandard(Property property) {
    set_.section(kStandardSection).set(std::move(property));
}

void ScriptSummary::setOwn(Property property) {
    set_.section(kScriptSection).set(std::move(property));
}

std::string ScriptSummary::text(StandardProperty id) const {
    const Property* property = set_.find(kStandardSection, id);
    return std::string{property ? property->text().value_or("") : ""};
}

uint64_t ScriptSummary::time(StandardProperty id) const {
    const Property* property = set_.find(kStandardSection, id);
    return property ? property->fileTime().value_or(0) : 0;
}

uint16_t ScriptSummary::formatVersion() const {
    const Property* property = set_.find(kScriptSection, kFormatVersion);
    return static_cast<uint16_t>(property ? property->int32().value_or(0) >> 16 : 0);
}

void ScriptSummary::setText(StandardProperty id, std::string_view text) {
    setStandard(Property::Text(id, text));
}

bool ScriptSummary::isProtected() const {
    const Property* flag = set_.find(kStandardSection, kProtection);
    return flag && flag->int32() == 1;
}

std::string ScriptSummary::password(int shift) const {
    const Property* stored = set_.find(kScriptSection, kPassword);
    return isProtected() && stored ? UnscramblePassword(stored->text().value_or(""), shift) : "";
}

void ScriptSummary::setPassword(std::string_view password, int shift) {
    setStandard(Property::Int32(kProtection, password.empty() ? 0 : 1));
    setOwn(Property::Text(kPassword, password.empty() ? "" : ScramblePassword(password, shift)));
}

void ScriptSummary::recordSave(bool createsFile, std::string_view author, std::string_view product) {
    const uint64_t now = platform::FileTimeNow();
    uint32_t previousRevision = 0;
    if (createsFile) {
        setStandard(Property::FileTime(kCreated, now));
    } else {
        const std::string revision = text(kRevision);
        std::from_chars(revision.data(), revision.data() + revision.size(), previousRevision);
    }
    setText(kRevision, std::to_string(uint64_t{previousRevision} + 1));
    setText(kLastSavedBy, author);
    setStandard(Property::FileTime(kLastSaved, now));
    setText(kApplication, product);
    setOwn(Property::Int32(kFormatVersion, FormatVersion(TextLocation::Source)));
}

}  // namespace kx::editor
