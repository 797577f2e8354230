// What the trading line costs the clock's tick: a simulated week of seconds through TradingLine (the
// phase worked out only at boundaries, the countdown formatted each second) against working the
// phase out afresh every second, for a night product, a CZCE product and a CFFEX product.
//   build/native/native_trading_line
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/sessions/trading_line.h"
#include "core/ui/text.h"

namespace {

using Steady = std::chrono::steady_clock;

double Nanoseconds(Steady::duration d) { return std::chrono::duration<double, std::nano>(d).count(); }

}  // namespace

int main() {
  // Monday 2026-09-28 00:00 Beijing to Monday 2026-10-12: ordinary days, National Day, a working Saturday.
  const std::int64_t from = clk::UtcSecondsFromWallTime({2026, 9, 28, 1, 0, 0, 0, 0}, 8 * 60);
  const std::int64_t seconds = 14 * 86'400;
  std::printf("%-8s %10s %13s %15s %15s %15s\n", "product", "new phases", "tick mean ns", "tick median ns",
              "tick p99.9 ns", "afresh mean ns");
  for (const char16_t* code : {u"au2612", u"SR701", u"IF2610"}) {
    clk::TradingLine line;
    line.SetContract(code);
    std::vector<double> ticks;
    ticks.reserve(std::size_t(seconds));
    std::uint64_t generations = 0, last = line.Generation();
    std::size_t checksum = 0;
    for (std::int64_t t = from; t < from + seconds; ++t) {
      const auto start = Steady::now();
      line.Update(t);
      const double ns = Nanoseconds(Steady::now() - start);
      ticks.push_back(ns);
      checksum += line.Text().size();
      if (line.Generation() != last) ++generations, last = line.Generation();
    }
    // The same seconds worked out afresh each time, sampled every 7 s to keep the run short.
    const clk::TradingCalendar calendar;
    const clk::Product& product = *clk::FindProduct(code);
    double afresh = 0;
    int samples = 0;
    for (std::int64_t t = from; t < from + seconds; t += 7, ++samples) {
      const auto start = Steady::now();
      const clk::TradingStatus status = clk::WorkOutTradingStatus(product, calendar, t);
      checksum += clk::TradingLineText(status, t).size();
      afresh += Nanoseconds(Steady::now() - start);
    }
    double total = 0;
    for (double ns : ticks) total += ns;
    std::sort(ticks.begin(), ticks.end());
    std::printf("%-8s %10llu %13.0f %15.0f %15.0f %15.0f\n", clk::ToUtf8(code).c_str(),
                static_cast<unsigned long long>(generations), total / double(ticks.size()), ticks[ticks.size() / 2],
                ticks[ticks.size() * 999 / 1000], afresh / samples);
    if (checksum == 0) return 1;
  }
  return 0;
}
