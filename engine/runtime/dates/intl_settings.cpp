/*
 * Loads the international settings from the system settings file into one record shared by the
 * whole process. ReadIntlSettings fills a fresh record key by key, derives the date order from the
 * short date pattern and only then replaces the shared one. The date parser reads that record
 * through Intl() for each character and each date, so a reload takes effect on the next text
 * parsed.
 */
#include "engine/runtime/dates/intl_settings.h"

#include <kx/dates.h>

#include <new>

#include "engine/core/exports/entries.h"
#include "platform/files/settings.h"
#include "platform/text/code_page.h"
#include "platform/text/utf8.h"

namespace kx::runtime {
namespace {

/// Overwrites a default with its key's value, where the file has the key.
class IntlReader {
public:
    void read(const char* key, int16_t& number) const {
        // The present value is passed as the fallback, so the defaults in IntlSettings are the
        // only ones to maintain.
        number = static_cast<int16_t>(file_.getNumber(kSection, key, number));
    }

    void read(const char* key, std::string& text) const {
        // The file is one that the user edits, so a currency sign in it is most likely UTF-8.
        if (const auto value = file_.get(kSection, key)) {
            const std::string spelt = platform::FromUtf8(*value);
            text = platform::WholeCharactersPrefix(spelt, kLongestText, platform::ScriptEncoding::Windows1252);
        }
    }

    void read(const char* key, char& character) const {
        std::string text(1, character);
        read(key, text);
        // Only the first character counts. An empty value gives '\0', which text[0] yields for an
        // empty string.
        character = text[0];
    }

private:
    static constexpr std::string_view kSection = "intl";
    static constexpr size_t kLongestText = 79;

    // Loaded once per reader, so all keys come from the same state of the file.
    platform::Settings file_ = platform::Settings::Load(platform::kSystemSettingsName);
};

// Looks at the pattern only up to its first d or m. "M/d/yy" changes nothing, "dd.MM.yyyy" clears
// monthBeforeDay, and "yyyy-MM-dd" sets yearFirst and stops at the M. The flags are only ever
// moved away from their defaults, so the record passed in must be a fresh one.
void DeriveDateOrder(IntlSettings& settings) {
    for (const char c : settings.sShortDate) {
        const char letter = platform::ToLower(c);
        if (letter == 'y') settings.yearFirst = true;
        if (letter == 'd') settings.monthBeforeDay = false;
        if (letter == 'd' || letter == 'm') return;
    }
}

}  // namespace

IntlSettings& Intl() {
    // Never destroyed: a host may run a script from a static destructor of its own.
    static IntlSettings& settings = *new IntlSettings;
    return settings;
}

void ReadIntlSettings() {
    const IntlReader reader;
    IntlSettings settings;
    reader.read("iCountry", settings.iCountry);
    reader.read("iMeasure", settings.iMeasure);
    reader.read("iTime", settings.iTime);
    reader.read("iTLZero", settings.iTLZero);
    reader.read("iDigits", settings.iDigits);
    reader.read("iLzero", settings.iLzero);
    reader.read("iCurrency", settings.iCurrency);
    reader.read("iCurrDigits", settings.iCurrDigits);
    reader.read("iNegCurr", settings.iNegCurr);
    reader.read("sCountry", settings.sCountry);
    reader.read("sLanguage", settings.sLanguage);
    reader.read("s1159", settings.s1159);
    reader.read("s2359", settings.s2359);
    reader.read("sShortDate", settings.sShortDate);
    reader.read("sLongDate", settings.sLongDate);
    reader.read("sList", settings.sList);
    reader.read("sTime", settings.sTime);
    reader.read("sDate", settings.sDate);
    reader.read("sCurrency", settings.sCurrency);
    reader.read("sThousand", settings.sThousand);
    reader.read("sDecimal", settings.sDecimal);
    // Needs sShortDate, so it has to follow the reads.
    DeriveDateOrder(settings);
    // Assigning into the existing object keeps references from Intl() valid. Since this comes
    // last, an exception during the reads leaves the old settings whole.
    Intl() = std::move(settings);
}

}  // namespace kx::runtime

// Reports 0 even when memory runs out.
MOXSTATUS kx::host::entries::MOXINITINTERNATIONAL(void) {
    try {
        kx::runtime::ReadIntlSettings();
    } catch (const std::bad_alloc&) {
        // The settings stay as they were.
    }
    return 0;
}
