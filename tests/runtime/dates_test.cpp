// Date serials, date text, the international settings, and the builtins of the clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "engine/runtime/dates/date_parser.h"
#include "engine/runtime/dates/date_serial.h"
#include "platform/files/settings.h"
#include "platform/process/clock.h"
#include "tests/support/engine_fixture.h"

namespace kx::runtime {
namespace {

/// Stands still at 7 March 2000, 15:04:05.25 local time, until it is set. The machine's clock is never touched.
class TestClock final : public platform::Clock {
public:
    TestClock() {
        // tm counts months from 0 and years from 1900, so 2 and 100 mean March 2000. With -1 for
        // tm_isdst, mktime works out itself whether daylight saving applies.
        std::tm local{
            .tm_sec = 5, .tm_min = 4, .tm_hour = 15, .tm_mday = 7, .tm_mon = 2, .tm_year = 100, .tm_isdst = -1};
        // Seconds become microseconds, and the added quarter second is what Timer shows as .25 in
        // ReadsTheClock.
        time_ = std::mktime(&local) * 1'000'000 + 250'000;
    }

    int64_t wallMicroseconds() override { return time_; }
    // A refused change leaves the time as it was and returns false, which a script sees as error 5
    // (SetsTheClock).
    bool setWallMicroseconds(int64_t time) override {
        if (maySet) time_ = time;
        return maySet;
    }

    bool maySet = true;

private:
    int64_t time_;
    platform::ScopedClock installed_{*this};
};

class DatesTest : public test::EngineTest {
protected:
    using IntlValues = std::initializer_list<std::pair<const char*, const char*>>;

    // The settings live in a saved file that outlasts the fixture, so the keys a test has set must
    // be removed here or later tests would read them.
    ~DatesTest() override { useSettings({}); }

    // Each call replaces the values of the calls before it instead of adding to them: keys set
    // earlier go first, then the new ones are written. An empty list therefore just restores the
    // state without them. It returns void because ASSERT_TRUE needs that.
    void useSettings(IntlValues values) {
        auto file = platform::Settings::Load(platform::kSystemSettingsName);
        for (const char* key : keysSet_) file.remove("intl", key);
        for (const auto& [key, value] : values) {
            file.set("intl", key, value);
            // A key set in several calls is listed several times, so removing a key that is
            // already gone has to be harmless.
            keysSet_.push_back(key);
        }
        ASSERT_TRUE(file.save());
        // This call takes no values, so they must be in the saved file before it runs.
        MOXINITINTERNATIONAL();
    }

    TestClock clock;

private:
    // Only the pointers are kept, and the destructor still reads them, so keys must be string
    // literals or live as long as the fixture.
    std::vector<const char*> keysSet_;
};

// Gives the same optional type as ParseDateText, so that expected values can stand in the tables
// as dates or as plain numbers.
std::optional<double> Serial(int year, int month, int day, int hour = 0, int minute = 0) {
    return BuildDate({year, month, day, hour, minute});
}

TEST(DateSerials, EveryDaySurvivesDissectingAndBuilding) {
    // Weekdays run from 1 for Sunday to 7 for Saturday. The first serial, 1 January 100, is a
    // Friday, and weekday % 7 + 1 then takes 6 to 7 and 7 to 1.
    int weekday = 6;
    for (int serial = kFirstDateSerial; serial <= kLastDateSerial; ++serial, weekday = weekday % 7 + 1) {
        // The fraction of a negative serial is counted away from zero: -1.25 is six in the morning
        // of day -1, not six in the evening of the day before. Six o'clock is thus -0.25 below
        // zero and +0.25 from zero on.
        const double moment = serial < 0 ? serial - 0.25 : serial + 0.25;
        const DissectedDate date = DissectDate(moment);
        // One plain condition for each of some 3.6 million days, and FAIL leaves the test at the
        // first bad one, so a mistake does not flood the output.
        if (BuildDate(date) != moment || date.hour != 6 || date.weekday != weekday) FAIL() << serial;
    }
}

TEST(DateSerials, TheExportsValidateAndClamp) {
    double serial = 0;
    EXPECT_EQ(MOXBUILDDATE(95, 1, 2, 12, 0, 0, &serial), 0);
    EXPECT_EQ(MOXBUILDDATE(1995, 1, 2, 24, 0, 0, &serial), 1);
    // 1900 is divisible by 100 but not by 400, so it has no 29 February.
    EXPECT_EQ(MOXBUILDDATE(1900, 2, 29, 0, 0, 0, nullptr), 1);
    // Still noon of 2 January 1995 from the first call, whose year 95 meant 1995: the refused hour
    // 24 wrote nothing.
    EXPECT_EQ(serial, 34701.5);

    using Fields = std::array<int16_t, 7>;  // year, month, day, weekday, day of the year, week, hour
    // The second value is less than a hundredth of a second short of midnight, so it rounds up to
    // the next day, 30 December, at hour 0. The last two lie outside the range and are held at its
    // first and last day; 3e6 + 0.5 keeps its half day, hence hour 12.
    const std::pair<double, Fields> cases[] = {{-1.25, {1899, 12, 29, 6, 363, 52, 6}},
                                               {-1.9999999, {1899, 12, 30, 7, 364, 52, 0}},
                                               {-1e30, {100, 1, 1, 6, 1, 1, 0}},
                                               {3e6 + 0.5, {9999, 12, 31, 6, 365, 53, 12}}};
    for (const auto& [value, expected] : cases) {
        Fields got{};
        // The caller may pass null for parts it does not want, as for the last two here.
        MOXDISSECTDATE(value, &got[0], &got[1], &got[2], &got[3], &got[4], &got[5], &got[6], nullptr, nullptr);
        EXPECT_EQ(got, expected) << value;
    }
}

TEST_F(DatesTest, ReadsDateText) {
    // A month's name may be cut to three letters or more, in either case. In "95/1/2" the 95 can
    // be no month, so the year is taken to come first.
    for (const char* text :
         {"1/2/95", "1-2-95", "1 2 95", "2-jan-95", "Jan 2, 1995", "2 JANUA 95", "1995 Jan 2", "95/1/2"}) {
        EXPECT_EQ(ParseDateText(text), 34701) << text;
    }
    // A missing year comes from the test clock, 2000. In "13/1" the 13 cannot be a month, so it is
    // the year 1913 and the day defaults to 1. A year of 05 is 1905, not 2005. Half past ten is
    // 10.5 / 24 = 0.4375 of a day.
    const std::pair<const char*, std::optional<double>> cases[] = {{"1/2", Serial(2000, 1, 2)},
                                                                   {"2 Jan", Serial(2000, 1, 2)},
                                                                   {"Jan 2 10:30", Serial(2000, 1, 2, 10, 30)},
                                                                   {"13/1", Serial(1913, 1, 1)},
                                                                   {"1/2/05", Serial(1905, 1, 2)},
                                                                   {"10:30 1/2/95", 34701.4375},
                                                                   {"1/2/95 10.30.00", 34701.4375},
                                                                   {"10:30 PM", 0.9375},
                                                                   {"12:00 am", 0},
                                                                   {"12:00pm", 0.5}};
    for (const auto& [text, serial] : cases) EXPECT_EQ(ParseDateText(text), serial) << text;

    // 67531 is 65536 + 1995, so a year cut to 16 bits would pass as 1995; 10000 is one past the
    // last year. "ja" is too short for a month, and "januaryx" runs past the name.
    for (const char* text : {"", "1/2-95", "1/2/3/4", "1995", "jan", "ja 2", "januaryx 2", "10 pm", "13:00 pm", "24:00",
                             "5 :30", "1.2.95", "Jan 2,", "1/2/67531", "1/2/10000", "Monday 1/2/95"}) {
        EXPECT_EQ(ParseDateText(text), std::nullopt) << text;
    }
    // The value alone does not decide: 2000 zeros still make 0, yet the text is refused.
    EXPECT_EQ(ParseDateText("1/2/" + std::string(2000, '0')), std::nullopt);
}

TEST_F(DatesTest, TheFixedOrderIgnoresTheSettings) {
    useSettings({{"sShortDate", "d/M/yy"}});
    // The setting puts the day first, so "1/2" would be 1 February by it; the fixed order still
    // reads 2 January.
    EXPECT_EQ(ParseDateText("1995-01-02 10:30:00", DateTextOrder::Fixed), 34701.4375);
    EXPECT_EQ(ParseDateText("1/2", DateTextOrder::Fixed), Serial(2000, 1, 2));
    EXPECT_EQ(ParseDateText("95 Feb", DateTextOrder::Fixed), Serial(1995, 2, 1));
    // This order wants the date before the time, although the default order accepts "10:30
    // 1/2/95". Likewise it refuses "Jan 2, 1995" below.
    EXPECT_EQ(ParseDateText("10:30 1995-01-02", DateTextOrder::Fixed), std::nullopt);
    EXPECT_EQ(ParseDateText("Jan 2, 1995", DateTextOrder::Fixed), std::nullopt);
}

TEST_F(DatesTest, TheShortDatePatternGivesTheOrder) {
    // The three numbers of "1/2/3" differ, so each result shows which place was read as year,
    // month and day.
    const std::pair<const char*, std::optional<double>> cases[] = {{"M/d/yy", Serial(3, 1, 2)},
                                                                   {"dd.MM.yy", Serial(3, 2, 1)},
                                                                   {"yy-MM-dd", Serial(1, 2, 3)},
                                                                   {"yyyy-dd-MM", Serial(1, 3, 2)}};
    for (const auto& [pattern, serial] : cases) {
        useSettings({{"sShortDate", pattern}});
        EXPECT_EQ(ParseDateText("1/2/3"), serial) << pattern;
    }
}

TEST_F(DatesTest, GermanSettingsReachFormatAndTheParser) {
    useSettings({{"sShortDate", "dd.MM.yy"},
                 {"sLongDate", "d'. im' MMMM yyyy"},
                 {"sDate", "."},
                 {"sDecimal", ","},
                 {"sThousand", "."},
                 {"sCurrency", "DM"},
                 {"iTime", "1"},
                 {"iTLZero", "1"}});
    // Only the first letter of "DM" is printed. In "0/00" the slash stands for the date separator,
    // so the dot of 1.02 comes from sDate and not from sDecimal. The quoted '. im' of the long
    // date is copied as it stands, and the month keeps its English name.
    EXPECT_EQ(runMain(R"(Print Format(1.5, "0.00"); " "; Format(1234.5, "Currency"); " "; Format(102, "0/00")
                         Print CVDate("1.2.95 7:05"); "|"; Format("1.2.95", "Long Date"))"),
              "1,50 D1.234,50 1.02\n01.02.95 07:05:00|1. im February 1995\n");
}

TEST_F(DatesTest, ReadsTheClock) {
    // 15:04:05 is 54000 + 240 + 5 = 54245 seconds after midnight. Time carries no date, so its
    // number is below 1 and the comparison prints -1.
    EXPECT_EQ(runMain(R"(Print Date$; " "; Time$; Timer; Now; "|"; Date; "|"; CDbl(Time) < 1; Time)"),
              "03-07-2000 15:04:05 54245.25 3/7/2000 3:04:05 PM|3/7/2000|-1 3:04:05 PM\n");
}

TEST_F(DatesTest, SetsTheClock) {
    // The rows share one clock and must stay in this order: setting the date keeps the time left
    // by earlier rows, and setting the time keeps the date. A failing statement ends the script
    // before Print Now, so only the error appears.
    const std::pair<std::string, const char*> cases[] = {{R"(Date$ = "01/02/95")", "1/2/95 3:04:05 PM\n"},
                                                         {R"(Date$ = "12-31-2001")", "12/31/2001 3:04:05 PM\n"},
                                                         {R"(Time$ = "12")", "12/31/2001 12:00:00 PM\n"},
                                                         {R"(Time$ = "01:02:03")", "12/31/2001 1:02:03 AM\n"},
                                                         {R"(Date = "May 4, 1999")", "5/4/99 1:02:03 AM\n"},
                                                         {R"(Time = TimeSerial(18, 30, 0))", "5/4/99 6:30:00 PM\n"},
                                                         {R"(Date$ = "02/30/95")", "error 5\n"},
                                                         {R"(Date$ = "2-3-95")", "error 5\n"},
                                                         {R"(Time$ = "24:00")", "error 5\n"},
                                                         {R"(Date = 34701)", "error 13\n"},
                                                         {R"(Time = "noon")", "error 13\n"}};
    for (const auto& [statement, output] : cases) EXPECT_EQ(runMain(statement + ": Print Now"), output) << statement;

    // "12" was accepted above, so the error now comes from the clock's refusal and not from the
    // text.
    clock.maySet = false;
    EXPECT_EQ(runMain(R"(Time$ = "12")"), "error 5\n");
}

TEST_F(DatesTest, HostsCanFormat) {
    const MOX_TAGVARIANT value{.type = MOX_VT_DOUBLE, .value = {.real = 34701.5}};
    MOX_TAGVARIANT mask{.type = MOX_VT_STRING, .value = {.string = MOXALLOCSTRING("Medium Date")}};
    MOX_TAGVARIANT result{};
    ASSERT_EQ(MOXFORMAT(instance(), &value, &mask, &result), 0);
    EXPECT_EQ(std::string(result.value.string), "02-Jan-95");
    // The result's string was allocated by MOXFORMAT, and the caller has to release it.
    MOXVARIANTCLEAR(&result);
    MOXVARIANTCLEAR(&mask);

    // The type may change only after the clear above, since it is what marks the string as
    // something to release. A Null mask is then an error, 94, and not a request for a default
    // format.
    mask.type = MOX_VT_NULL;
    EXPECT_EQ(MOXFORMAT(instance(), &value, &mask, &result), 94);
}

}  // namespace
}  // namespace kx::runtime
