// The user's international settings: one record for the whole process, read from [intl] of win.ini.
// The members carry the names of their keys.
#pragma once

#include <cstdint>
#include <string>

namespace kx::runtime {

struct IntlSettings {
    int16_t iCountry = 1;
    std::string sCountry = "United States";
    std::string sLanguage = "enu";
    char sList = ',';
    int16_t iMeasure = 1;
    int16_t iTime = 0;  ///< 0 for the 12-hour clock, 1 for the 24-hour clock
    char sTime = ':';
    std::string s1159 = "AM";
    std::string s2359 = "PM";
    int16_t iTLZero = 0;  ///< hours below 10 get a leading zero
    char sDate = '/';
    std::string sShortDate = "M/d/yy";
    std::string sLongDate = "dddd, MMMM dd, yyyy";
    char sCurrency = '$';
    int16_t iCurrency = 0;
    int16_t iCurrDigits = 2;
    int16_t iNegCurr = 0;
    char sThousand = ',';
    char sDecimal = '.';
    int16_t iDigits = 2;
    int16_t iLzero = 0;

    // The order of a numeric date's fields. It follows sShortDate until a script's date-order option overrides it.
    bool monthBeforeDay = true;
    bool yearFirst = false;
};

/// The settings in force. They are the defaults above until ReadIntlSettings has run.
IntlSettings& Intl();

/// Reads every setting afresh, the date order included.
void ReadIntlSettings();

}  // namespace kx::runtime
