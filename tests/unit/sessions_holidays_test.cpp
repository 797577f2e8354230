// The holiday data: the built-in table against a second, independent data set; the exchange-only
// closures; and holidays.txt as a user writes it, bad lines, encodings and sizes included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "core/sessions/holiday_file.h"
#include "core/sessions/trading_phase.h"
#include "core/ui/text.h"

namespace clk {
namespace {

using std::chrono::sys_days;

std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

std::string Iso(sys_days day) {
  const std::chrono::year_month_day d{day};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(d.year()), unsigned(d.month()), unsigned(d.day()));
  return text;
}

std::vector<std::string> IsoDays(const std::vector<sys_days>& days) {
  std::vector<std::string> out;
  for (sys_days d : days) out.push_back(Iso(d));
  return out;
}

std::vector<int> BadLineNumbers(const HolidayFile& file) {
  std::vector<int> out;
  for (const HolidayFileLine& l : file.badLines) out.push_back(l.number);
  return out;
}

TEST(HolidayFile, DatesHeadersCommentsAndBadLines) {
  const HolidayFile file = ParseHolidayFile(Bytes(
      "# 2027年的休市日\r\n"     // 1
      "years: 2027\r\n"          // 2
      "2027-01-01\r\n"           // 3
      "2027-2-5   # 除夕\r\n"    // 4
      "2027-13-01\r\n"           // 5  no 13th month
      "\r\n"                     // 6
      "hello\r\n"                // 7
      "years: 20x7\r\n"          // 8
      "2027-02-30\r\n"           // 9  no 30 February
      "# years: 2028\r\n"        // 10 the header written as a comment
      "#years：abc\r\n"          // 11 meant as a header, unreadable
      "  2027-10-08  \r\n"       // 12
      "2027/10/11\r\n"           // 13
      "年份：2029-2030\r\n"      // 14
      "2027-1-1-1\r\n"           // 15
      "# years of data\r\n"      // 16 an ordinary comment
      "years: 2031-2030\r\n"     // 17 backwards
      "\xE5\xBE\xAE 2027-05-06"  // 18 text before the date, no line end
      ));
  EXPECT_EQ(IsoDays(file.closedDays), (std::vector<std::string>{"2027-01-01", "2027-02-05", "2027-10-08", "2027-10-11"}));
  EXPECT_EQ(file.coveredYears, (std::vector<int>{2027, 2028, 2029, 2030}));
  EXPECT_EQ(BadLineNumbers(file), (std::vector<int>{5, 7, 8, 9, 11, 15, 17, 18}));
  EXPECT_EQ(file.badLineCount, 8);
  ASSERT_FALSE(file.badLines.empty());
  EXPECT_EQ(ToUtf8(file.badLines.front().text), "2027-13-01");
  EXPECT_EQ(ToUtf8(file.badLines.back().text), "微 2027-05-06");
}

TEST(HolidayFile, EncodingsANotepadMightWrite) {
  const std::u16string text = u"years: 2027\r\n2027-02-05 # 除夕\r\n";
  std::vector<std::uint8_t> le = {0xFF, 0xFE}, be = {0xFE, 0xFF};
  for (char16_t c : text) {
    le.push_back(std::uint8_t(c & 0xFF)); le.push_back(std::uint8_t(c >> 8));
    be.push_back(std::uint8_t(c >> 8)); be.push_back(std::uint8_t(c & 0xFF));
  }
  const std::vector<std::uint8_t> utf8Bom = Bytes("\xEF\xBB\xBF" + ToUtf8(text));
  for (const auto& bytes : {le, be, utf8Bom, Bytes(ToUtf8(text))}) {
    const HolidayFile file = ParseHolidayFile(bytes);
    EXPECT_EQ(IsoDays(file.closedDays), (std::vector<std::string>{"2027-02-05"}));
    EXPECT_EQ(file.coveredYears, (std::vector<int>{2027}));
    EXPECT_EQ(file.badLineCount, 0);
  }
  // Bytes that are not UTF-8 (a comment saved in GBK) do not spoil the dates.
  const HolidayFile gbk = ParseHolidayFile(Bytes("# \xB3\xFD\xCF\xA6\n2027-02-05\n"));
  EXPECT_EQ(IsoDays(gbk.closedDays), (std::vector<std::string>{"2027-02-05"}));
  EXPECT_EQ(gbk.badLineCount, 0);
  EXPECT_EQ(ParseHolidayFile({}).badLineCount, 0);
}

TEST(HolidayFile, ReportsAreBounded) {
  std::string many;
  for (int i = 0; i < 30; ++i) many += "not a date\n";
  many += std::string(100, 'x') + "\n";
  const HolidayFile file = ParseHolidayFile(Bytes(many));
  EXPECT_EQ(file.badLineCount, 31);
  EXPECT_EQ(file.badLines.size(), kMaxReportedBadLines);

  const HolidayFile longLine = ParseHolidayFile(Bytes(std::string(100, 'x')));
  ASSERT_EQ(longLine.badLines.size(), 1u);
  EXPECT_EQ(longLine.badLines[0].text, std::u16string(kMaxReportedLineLength, u'x') + u"…");

  // Past the size limit nothing more is read, and that is said once.
  std::string huge;
  while (huge.size() <= kMaxHolidayFileBytes) huge += "2027-02-05\n";
  huge += "2027-02-08\n";
  const HolidayFile cut = ParseHolidayFile(Bytes(huge));
  EXPECT_EQ(cut.badLineCount, 1);
  EXPECT_EQ(std::count(cut.closedDays.begin(), cut.closedDays.end(), sys_days{std::chrono::year{2027} / 2 / 8}), 0);
}

TEST(HolidayFile, AddsNextYearsHolidaysToTheCalendar) {
  const HolidayFile file = ParseHolidayFile(Bytes(
      "years: 2027\n2027-01-01\n2027-02-05\n2027-02-08\n2027-02-09\n2027-02-10\n2027-02-11\n2027-02-12\n"
      "bad line\n2027-99-99\n1\n2\n3\n4\n"));
  const TradingCalendar calendar(PublicHolidays(), ExchangeClosures(), &file);
  EXPECT_EQ(calendar.LastKnownYear(), 2027);
  const Product& rb = *FindProduct(u"rb2705");
  const std::int64_t at = UtcSecondsFromWallTime({2027, 2, 4, 4, 15, 0, 0, 0}, 8 * 60);
  const TradingStatus status = WorkOutTradingStatus(rb, calendar, at);
  EXPECT_EQ(ToUtf8(TradingLineText(status, at)), "今晚无夜盘 下次开盘 2月15日 08:55") << "confirmed: no mark";
  const std::vector<std::u16string> tooltip = TradingTooltipLines(rb, status, calendar, &file);
  std::vector<std::string> got;
  for (const auto& line : tooltip) got.push_back(ToUtf8(line));
  EXPECT_EQ(got, (std::vector<std::string>{
                     "上期所 rb：日盘 09:00–15:00，夜盘 21:00–23:00",
                     "holidays.txt 第9行无法识别：bad line",
                     "holidays.txt 第10行无法识别：2027-99-99",
                     "holidays.txt 第11行无法识别：1",
                     "holidays.txt 第12行无法识别：2",
                     "holidays.txt 第13行无法识别：3",
                     "holidays.txt 另有1行无法识别",
                 }));
  // Without the file the same evening is a guess: 5 February 2027 is no fixed holiday.
  const TradingCalendar builtIn;
  const TradingStatus guess = WorkOutTradingStatus(rb, builtIn, at);
  EXPECT_EQ(ToUtf8(TradingLineText(guess, at)), "休市 距开盘 05:55:00 ?");
}

std::vector<std::string> TableDays(int year) {
  std::vector<std::string> out;
  for (std::int32_t d : PublicHolidays().weekdayHolidays) {
    if (d / 10000 == year) out.push_back(Iso(CivilDayFromYmd(d)));
  }
  return out;
}

// The clock's table comes from one data set; a second one, kept as an extract beside the tests,
// must agree with it on every weekday of every year both cover. Where they differ, the State
// Council's notice for that year decides, and the difference is listed here with it.
TEST(HolidayTable, AgreesWithTheSecondDataSet) {
  std::ifstream in(CLOCK_TEST_DATA "/sessions/holiday-calendar-cn.txt", std::ios::binary);
  ASSERT_TRUE(in) << "the extract of the second data set is missing";
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const HolidayFile second = ParseHolidayFile(bytes);
  ASSERT_EQ(second.badLineCount, 0);
  ASSERT_FALSE(second.coveredYears.empty());

  // date -> which data set has it, and why the table is right.
  const std::map<std::string, std::string> knownDifferences = {
      {"2004-01-02", "only the second set: the 2004 notice gives 元旦 as 1 January alone"},
      {"2007-12-31", "only the table: the 2008 notice gives 元旦 as 2007-12-30 to 2008-01-01"},
  };
  const PublicHolidayTable& table = PublicHolidays();
  std::set<std::string> differences;
  int yearsCompared = 0;
  for (int year : second.coveredYears) {
    if (year < table.firstYear || year > table.lastYear) continue;
    ++yearsCompared;
    const std::vector<std::string> tableDays = TableDays(year);
    const std::set<std::string> ours(tableDays.begin(), tableDays.end());
    std::set<std::string> theirs;
    for (sys_days d : second.closedDays) {
      if (int(std::chrono::year_month_day{d}.year()) == year && WeekdayOf(d) != 0 && WeekdayOf(d) != 6) {
        theirs.insert(Iso(d));
      }
    }
    for (const auto& d : ours) if (!theirs.count(d)) differences.insert(d);
    for (const auto& d : theirs) if (!ours.count(d)) differences.insert(d);
  }
  EXPECT_GE(yearsCompared, 20);
  std::set<std::string> expected;
  for (const auto& [date, why] : knownDifferences) expected.insert(date);
  EXPECT_EQ(differences, expected) << "a new difference needs the year's notice to settle it";
}

TEST(HolidayTable, WeekdaysInOrderWithinItsYears) {
  const PublicHolidayTable& table = PublicHolidays();
  ASSERT_FALSE(table.weekdayHolidays.empty());
  EXPECT_GE(table.lastYear, 2026);
  for (std::size_t i = 0; i < table.weekdayHolidays.size(); ++i) {
    const std::int32_t d = table.weekdayHolidays[i];
    const sys_days day = CivilDayFromYmd(d);
    EXPECT_TRUE(std::chrono::year_month_day{day}.ok()) << d;
    EXPECT_NE(WeekdayOf(day), 0) << d;
    EXPECT_NE(WeekdayOf(day), 6) << d;
    // 2007-12-31 belongs to the holiday of New Year 2008.
    EXPECT_GE(d / 10000, table.firstYear - 1) << d;
    EXPECT_LE(d / 10000, table.lastYear) << d;
    if (i > 0) {
      EXPECT_LT(table.weekdayHolidays[i - 1], d);
    }
  }
  // Each year has its New Year, Spring Festival and National Day holidays.
  for (int year = table.firstYear + 1; year <= table.lastYear; ++year) {
    EXPECT_GE(TableDays(year).size(), 9u) << year;
  }
  // An exchange-only closure is a weekday that is no public holiday.
  for (const ExchangeClosure& c : ExchangeClosures()) {
    const sys_days day = CivilDayFromYmd(c.date);
    EXPECT_NE(WeekdayOf(day), 0) << c.date;
    EXPECT_NE(WeekdayOf(day), 6) << c.date;
    EXPECT_FALSE(std::binary_search(table.weekdayHolidays.begin(), table.weekdayHolidays.end(), c.date)) << c.date;
    EXPECT_FALSE(c.notice.empty());
  }
}

}  // namespace
}  // namespace clk
