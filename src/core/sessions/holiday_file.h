// holidays.txt: days on which the markets are closed, added by the user for a year the clock's own
// table does not know yet. One date a line (2027-02-05, or 2027-2-5), "#" starts a comment, and a
// line "years: 2027" or "years: 2027-2028" (also 年份：2027) names the years the file covers in full.
// A line that is none of these is skipped and reported, never refused as a whole.
#pragma once
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace clk {

inline constexpr std::u16string_view kHolidayFileName = u"holidays.txt";

struct HolidayFileLine {
  int number = 0;       // 1-based
  std::u16string text;  // as written, trimmed, at most kMaxReportedLineLength characters
  bool operator==(const HolidayFileLine&) const = default;
};

struct HolidayFile {
  std::vector<std::chrono::sys_days> closedDays;  // in the file's order
  std::vector<int> coveredYears;                  // ascending, without repeats
  std::vector<HolidayFileLine> badLines;          // the first kMaxReportedBadLines of them
  int badLineCount = 0;                           // all of them
};

inline constexpr std::size_t kMaxReportedLineLength = 40;
inline constexpr std::size_t kMaxReportedBadLines = 20;
// The file is read up to this size; what lies beyond counts as one bad line.
inline constexpr std::size_t kMaxHolidayFileBytes = 256 * 1024;

// Reads the file's bytes: UTF-8 (with or without a byte order mark) or UTF-16 with a byte order mark.
HolidayFile ParseHolidayFile(std::span<const std::uint8_t> bytes);

}  // namespace clk
