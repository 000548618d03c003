// The three sources of an instance's texts. What a host supplies is not trusted to be terminated or to fit.
#include "engine/core/instance/instance_texts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <utility>

#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"

namespace kx {
namespace {

constexpr size_t kMaxTextLength = 255;
constexpr const char* kStringTableEntry = "MOXSTRINGTABLE";

// For a source that has no such text.
constexpr int16_t kDefaultButtonWidth = 36;
constexpr int16_t kDefaultButtonHeight = 14;
constexpr int16_t kDefaultDialogLimit = 4;

constexpr int16_t kHostTextNumbers[] = {
#include "resources/host_text_numbers.def"
};

/// Counts from 1; 0 for a text that hosts have no number for.
int16_t HostNumberOf(TextId id) {
    const auto* found = std::find(std::begin(kHostTextNumbers), std::end(kHostTextNumbers), static_cast<int16_t>(id));
    return found == std::end(kHostTextNumbers) ? 0 : static_cast<int16_t>(found - kHostTextNumbers + 1);
}

std::string_view FindInTable(const MOXSTRINGENTRY* table, TextId id) {
    for (const MOXSTRINGENTRY* entry = table; entry->text; ++entry) {
        if (entry->id == static_cast<uint16_t>(id))
            return platform::WholeCharactersPrefix(entry->text, kMaxTextLength, platform::kHostEncoding);
    }
    return {};
}

/// The number that the text begins with, or 0.
int16_t ParseDecimalDigits(const std::string& text) {
    uint16_t number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return static_cast<int16_t>(number);
}

}  // namespace

const std::string& moxResText::ResTextGet() {
    if (text_.empty()) text_ = source_.load(id_);
    if (text_.empty()) {
        const MessageArgument number[] = {static_cast<uint16_t>(id_)};
        text_ = FormatEngineText("resource id: %d not found", number, platform::ScriptEncoding::Utf8);
    }
    return text_;
}

InstanceTexts::InstanceTexts(Instance& owner) : owner_(owner) {
    readSettings();
}

const std::string& InstanceTexts::get(TextId id) {
    return loaded_.try_emplace(id, *this, id).first->second.ResTextGet();
}

std::string InstanceTexts::load(TextId id) const {
    if (!routine_) return std::string{libraryTable_ ? FindInTable(libraryTable_, id) : EngineText(id)};
    std::array<char, kMaxTextLength + 1> buffer{};
    return {buffer.data(), static_cast<size_t>(CallResourceRoutine(owner_, id, buffer.data(), buffer.size()))};
}

void InstanceTexts::setResourceFile(const char* library) {
    freeResourceFile();
    if (library) library_ = LoadLibraryHook(owner_, library, platform::ScriptEncoding::Utf8);
    if (library_)
        libraryTable_ = reinterpret_cast<const MOXSTRINGENTRY*>(GetProcHook(owner_, library_, kStringTableEntry));
    if (!libraryTable_) freeResourceFile();

    // The captions, titles and fonts change with it; file extensions and switches that were read stay.
    loaded_.erase(loaded_.begin(), loaded_.upper_bound(TextId::ListTextLimit));
    readSettings();
}

void InstanceTexts::freeResourceFile() {
    libraryTable_ = nullptr;
    FreeLibraryHook(owner_, std::exchange(library_, 0));
}

void InstanceTexts::setResourceRoutine(MOXRESOURCEPROC routine) {
    routine_ = routine;
    // Classes are registered under these two names, whatever the new source calls them.
    std::erase_if(loaded_, [](const auto& text) {
        return text.first != TextId::ObjectClass && text.first != TextId::UnknownClass;
    });
}

void InstanceTexts::readSettings() {
    const auto numberOf = [&](TextId id, int16_t whenAbsent) {
        const std::string text = load(id);
        return text.empty() ? whenAbsent : ParseDecimalDigits(text);
    };
    settings_.listTextLimit = numberOf(TextId::ListTextLimit, 0);
    settings_.fontSize = numberOf(TextId::DialogFontSize, 0);
    settings_.buttonWidth = numberOf(TextId::ButtonWidth, kDefaultButtonWidth);
    settings_.buttonHeight = numberOf(TextId::ButtonHeight, kDefaultButtonHeight);
    // The limit has no text of its own, and scripts may count on the 45 dialogs that this gives them.
    settings_.activeDialogLimit = numberOf(TextId::ButtonWidth, kDefaultDialogLimit);
}

int16_t CallResourceRoutine(Instance& instance, TextId id, char* buffer, int16_t size) {
    if (!buffer || size <= 0) return 0;
    const MOXRESOURCEPROC routine = instance.texts.resourceRoutine();
    const int16_t hostNumber = HostNumberOf(id);
    buffer[0] = '\0';
    const int16_t claimed = routine && hostNumber ? routine(&instance, hostNumber, buffer, size) : int16_t{0};
    // The host may have filled the whole buffer: what it wrote is cut as any other text is, at a whole character.
    const std::string_view written{buffer, strnlen(buffer, std::clamp<int>(claimed, 0, size))};
    const size_t length =
        platform::WholeCharactersLength(written, static_cast<size_t>(size) - 1, platform::kHostEncoding);
    buffer[length] = '\0';
    return static_cast<int16_t>(length);
}

}  // namespace kx

using namespace kx;

MOXSTATUS kx::host::entries::MOXSETRESOURCEFILE(HMOX handle, const char* library) {
    return ExportOnInstance(handle, [&](Instance& instance) { instance.texts.setResourceFile(library); });
}

MOXSTATUS kx::host::entries::MOXSETRESOURCEROUTINE(HMOX handle, MOXRESOURCEPROC routine) {
    return ExportOnInstance(handle, [&](Instance& instance) { instance.texts.setResourceRoutine(routine); });
}

MOXRESOURCEPROC kx::host::entries::MOXGETRESOURCEROUTINE(HMOX handle) {
    return handle ? Instance::fromHandle(handle)->texts.resourceRoutine() : nullptr;
}
