#include "core/sessions/holiday_file.h"

#include <algorithm>
#include <optional>

#include "core/ui/text.h"

namespace clk {

namespace {

constexpr int kFirstPlausibleYear = 1990;
constexpr int kLastPlausibleYear = 2199;

std::u16string Decode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 2 && (bytes[0] == 0xFF || bytes[0] == 0xFE) && bytes[0] + bytes[1] == 0xFF + 0xFE) {
    const bool littleEndian = bytes[0] == 0xFF;
    std::u16string out;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      out += littleEndian ? char16_t(bytes[i] | bytes[i + 1] << 8) : char16_t(bytes[i] << 8 | bytes[i + 1]);
    }
    return out;
  }
  std::string_view utf8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (utf8.starts_with("\xEF\xBB\xBF")) utf8.remove_prefix(3);
  return FromUtf8(utf8);
}

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f' || c == u'\u3000' || c == u'\uFEFF';
}

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A cursor over one line's text.
struct Reader {
  std::u16string_view rest;

  void SkipBlanks() { while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1); }
  bool Take(char16_t c) {
    if (rest.empty() || rest.front() != c) return false;
    rest.remove_prefix(1);
    return true;
  }
  bool TakeAny(std::u16string_view chars) {
    if (rest.empty() || chars.find(rest.front()) == std::u16string_view::npos) return false;
    rest.remove_prefix(1);
    return true;
  }
  bool TakeWordNoCase(std::u16string_view word) {
    if (rest.size() < word.size() || !EqualsNoCase(rest.substr(0, word.size()), word)) return false;
    rest.remove_prefix(word.size());
    return true;
  }
  // A number of `minDigits` to `maxDigits` ASCII digits.
  std::optional<int> Number(std::size_t minDigits, std::size_t maxDigits) {
    std::size_t n = 0;
    int value = 0;
    while (n < rest.size() && n < maxDigits && rest[n] >= u'0' && rest[n] <= u'9') value = value * 10 + (rest[n++] - u'0');
    if (n < minDigits || (n < rest.size() && rest[n] >= u'0' && rest[n] <= u'9')) return std::nullopt;
    rest.remove_prefix(n);
    return value;
  }
  bool AtEnd() const { return rest.empty(); }
};

bool PlausibleYear(int year) { return year >= kFirstPlausibleYear && year <= kLastPlausibleYear; }

std::optional<std::chrono::sys_days> ParseDate(std::u16string_view text) {
  Reader r{text};
  const auto year = r.Number(4, 4);
  if (!year || !r.TakeAny(u"-/")) return std::nullopt;
  const auto month = r.Number(1, 2);
  if (!month || !r.TakeAny(u"-/")) return std::nullopt;
  const auto day = r.Number(1, 2);
  if (!day || !r.AtEnd() || !PlausibleYear(*year)) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{*year}, std::chrono::month(unsigned(*month)),
                                         std::chrono::day(unsigned(*day))};
  if (!date.ok()) return std::nullopt;
  return std::chrono::sys_days{date};
}

struct YearSpan { int first; int last; };

std::optional<YearSpan> ParseYearsHeader(std::u16string_view text) {
  Reader r{text};
  if (!r.TakeWordNoCase(u"years") && !r.TakeWordNoCase(u"年份")) return std::nullopt;
  r.SkipBlanks();
  r.TakeAny(u":：");
  r.SkipBlanks();
  const auto first = r.Number(4, 4);
  if (!first) return std::nullopt;
  int last = *first;
  r.SkipBlanks();
  if (r.TakeAny(u"-–~至")) {
    r.SkipBlanks();
    const auto end = r.Number(4, 4);
    if (!end) return std::nullopt;
    last = *end;
    r.SkipBlanks();
  }
  if (!r.AtEnd() || !PlausibleYear(*first) || !PlausibleYear(last) || last < *first) return std::nullopt;
  return YearSpan{*first, last};
}

// A comment that was meant as the header but does not read as one: the keyword and a colon.
bool LooksLikeHeader(std::u16string_view text) {
  Reader r{text};
  if (!r.TakeWordNoCase(u"years") && !r.TakeWordNoCase(u"年份")) return false;
  r.SkipBlanks();
  return r.TakeAny(u":：");
}

}  // namespace

HolidayFile ParseHolidayFile(std::span<const std::uint8_t> bytes) {
  HolidayFile file;
  const bool cut = bytes.size() > kMaxHolidayFileBytes;
  std::u16string text = Decode(bytes.first(std::min(bytes.size(), kMaxHolidayFileBytes)));
  if (cut) text.erase(text.rfind(u'\n') == std::u16string::npos ? 0 : text.rfind(u'\n') + 1);  // whole lines only

  auto addYears = [&](YearSpan span) {
    for (int y = span.first; y <= span.last; ++y) file.coveredYears.push_back(y);
  };
  auto reportBad = [&](int number, std::u16string_view line) {
    ++file.badLineCount;
    if (file.badLines.size() >= kMaxReportedBadLines) return;
    std::u16string shown(line.substr(0, kMaxReportedLineLength));
    if (line.size() > kMaxReportedLineLength) shown += u'…';
    file.badLines.push_back({number, std::move(shown)});
  };

  std::size_t start = 0;
  int number = 0;
  while (start < text.size()) {
    std::size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string_view raw(text.data() + start, end - start);
    start = end + 1;
    ++number;
    const std::u16string_view line = Trim(raw);
    const std::size_t hash = line.find_first_of(u"#＃");
    const std::u16string_view content = Trim(line.substr(0, hash));
    if (content.empty()) {
      // A comment, or a header written as a comment ("# years: 2027").
      if (hash != std::u16string_view::npos) {
        const std::u16string_view comment = Trim(line.substr(hash + 1));
        if (const auto span = ParseYearsHeader(comment)) addYears(*span);
        else if (LooksLikeHeader(comment)) reportBad(number, line);
      }
      continue;
    }
    if (const auto day = ParseDate(content)) {
      file.closedDays.push_back(*day);
    } else if (const auto span = ParseYearsHeader(content)) {
      addYears(*span);
    } else {
      reportBad(number, line);
    }
  }
  if (cut) reportBad(number + 1, u"…");  // the lines past the size limit are not read
  std::sort(file.coveredYears.begin(), file.coveredYears.end());
  file.coveredYears.erase(std::unique(file.coveredYears.begin(), file.coveredYears.end()), file.coveredYears.end());
  return file;
}

}  // namespace clk
