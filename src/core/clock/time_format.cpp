#include "core/clock/time_format.h"

#include "core/ui/text.h"

namespace clk {
namespace {

void AppendNumber(std::u16string& out, int value, int digits) {
  std::u16string s;
  if (value < 0) value = 0;
  do {
    s.insert(s.begin(), char16_t(u'0' + value % 10));
    value /= 10;
  } while (value > 0);
  while (static_cast<int>(s.size()) < digits) s.insert(s.begin(), u'0');
  out += s;
}

}  // namespace

std::u16string FormatDateTime(std::u16string_view f, const LocalTime& t, const Locale& locale) {
  std::u16string out;
  bool afterHour = false;  // the nearest letter token before this point was an hour
  std::size_t i = 0;
  while (i < f.size()) {
    const char16_t c = f[i];
    const char16_t lc = AsciiLower(c);
    std::size_t run = 1;
    while (i + run < f.size() && AsciiLower(f[i + run]) == lc) ++run;
    switch (lc) {
      case u'y':
        if (run >= 3) AppendNumber(out, t.year, 4); else AppendNumber(out, t.year % 100, 2);
        afterHour = false;
        break;
      case u'm':
        if (afterHour) AppendNumber(out, t.minute, run >= 2 ? 2 : 1);
        else AppendNumber(out, t.month, run >= 2 ? 2 : 1);
        run = run >= 2 ? 2 : 1;
        afterHour = false;
        break;
      case u'd':
        if (run >= 3) {
          out += locale.shortDayNames[(t.weekday % 7 + 7) % 7];
          run = 3;
        } else {
          AppendNumber(out, t.day, run);
        }
        afterHour = false;
        break;
      case u'h':
        run = run >= 2 ? 2 : 1;
        AppendNumber(out, t.hour, run);
        afterHour = true;
        break;
      case u'n':
        run = run >= 2 ? 2 : 1;
        AppendNumber(out, t.minute, run);
        afterHour = false;
        break;
      case u's':
        run = run >= 2 ? 2 : 1;
        AppendNumber(out, t.second, run);
        afterHour = false;
        break;
      case u':':
        run = 1;
        out += locale.timeSeparator;
        break;
      case u'"':
      case u'\'': {
        const std::size_t end = f.find(c, i + 1);
        const std::size_t stop = end == std::u16string_view::npos ? f.size() : end;
        out.append(f.substr(i + 1, stop - i - 1));
        run = (stop - i) + (end == std::u16string_view::npos ? 0 : 1);
        break;
      }
      default:
        run = 1;
        out += c;
        break;
    }
    i += run;
  }
  return out;
}

}  // namespace clk
