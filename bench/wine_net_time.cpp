// How close does the network time come to the server's true time? Runs SNTP bursts against stand-in
// servers whose clocks run a known shift ahead of the PC's, over simulated network delays, and prints
// for each the error of the measured offset against the true shift (median and p99 of its size, and
// the median with its sign). Then the clock's second pulse runs on the corrected time for a few
// seconds, and each tick (where the clock changes the shown second) is timed against the server's
// second boundary: "tick" columns, the offset's error plus the pulse's own delay. The PC's own clock
// is off by the whole shift.
//
//   wine wine_net_time.exe BURSTS PORT:SHIFT_S:DELAY_MS:sym|one ...
// Each server listens on 127.0.0.1:PORT (tests/fixtures/sntp_server.py with those settings).
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "win32/net_time.h"
#include "win32/second_pulse.h"

namespace {

struct Config {
  std::uint16_t port = 0;
  double shiftS = 0;
  double delayMs = 0;
  bool oneSided = false;
};

bool Parse(const char* text, Config& c) {
  char sided[8] = {};
  unsigned port = 0;
  if (std::sscanf(text, "%u:%lf:%lf:%7s", &port, &c.shiftS, &c.delayMs, sided) != 4) return false;
  c.port = static_cast<std::uint16_t>(port);
  c.oneSided = std::string(sided) == "one";
  return true;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
  return v[std::min(i, v.size() - 1)];
}

struct Errors {
  std::vector<double> signedMs;
  std::vector<double> sizeMs;
  std::vector<double> tickMs;  // how long after the server's second boundary each tick came
  int failed = 0;
};

void PrintRow(const char* label, const Errors& e, double pcErrorMs) {
  std::printf("%-28s %5zu %4d %10.3f %10.3f %12.3f %10.3f %10.3f %12.1f\n", label, e.sizeMs.size(), e.failed,
              Percentile(e.sizeMs, 0.5), Percentile(e.sizeMs, 0.99), Percentile(e.signedMs, 0.5),
              Percentile(e.tickMs, 0.5), Percentile(e.tickMs, 0.99), pcErrorMs);
}

// Runs the second pulse on the PC's time plus `offset` for `ticks` ticks and gives, for each, how far
// the server's clock (the PC's plus `shift`) was past its second boundary when the tick arrived, in
// ms (negative: before it).
std::vector<double> TickErrors(std::int64_t offset, std::int64_t shift, int ticks) {
  std::vector<double> out;
  const HWND sink = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!sink) return out;
  {
    clk::win32::SecondPulse pulse(sink, WM_APP + 5, [offset] { return clk::win32::PreciseNow100ns() + offset; });
    const ULONGLONG deadline = ::GetTickCount64() + 1000ULL * static_cast<ULONGLONG>(ticks + 2);
    while (static_cast<int>(out.size()) < ticks && ::GetTickCount64() < deadline) {
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
      MSG msg;
      while (::PeekMessageW(&msg, sink, WM_APP + 5, WM_APP + 5, PM_REMOVE)) {
        const std::int64_t server = clk::win32::PreciseNow100ns() + shift;
        std::int64_t past = server % clk::kTicksPerSecond;
        if (past > clk::kTicksPerSecond / 2) past -= clk::kTicksPerSecond;
        out.push_back(static_cast<double>(past) / clk::kTicksPerMs);
      }
    }
  }
  ::DestroyWindow(sink);
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** wideArgv) {
  std::vector<std::string> args;  // the arguments are ASCII
  for (int i = 0; i < argc; ++i) {
    std::string a;
    for (const wchar_t* p = wideArgv[i]; *p; ++p) a += static_cast<char>(*p);
    args.push_back(a);
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: wine_net_time BURSTS PORT:SHIFT_S:DELAY_MS:sym|one ...\n");
    return 2;
  }
  const int bursts = std::atoi(args[1].c_str());
  // Bursts of four as in the clock, closer together: the spacing does not change what is measured.
  const clk::win32::SntpBurstOptions options{.requests = 4, .spacingMs = 20, .replyTimeoutMs = 500};

  std::printf("%-28s %5s %4s %10s %10s %12s %10s %10s %12s\n", "server (shift, delay)", "n", "fail", "|err| med",
              "|err| p99", "err median", "tick med", "tick p99", "PC alone");
  std::printf("%-28s %5s %4s %10s %10s %12s %10s %10s %12s\n", "", "", "", "ms", "ms", "ms", "ms", "ms", "ms");
  Errors symmetric, oneSided;
  std::vector<double> pcSym, pcOne;
  for (int i = 2; i < argc; ++i) {
    Config c;
    if (!Parse(args[i].c_str(), c)) {
      std::fprintf(stderr, "bad server: %s\n", args[i].c_str());
      return 2;
    }
    Errors e;
    const auto shift = static_cast<std::int64_t>(std::llround(c.shiftS * clk::kTicksPerSecond));
    std::optional<std::int64_t> lastOffset;
    for (int b = 0; b < bursts; ++b) {
      const auto report = clk::win32::MeasureBurst({u"127.0.0.1", c.port}, options, nullptr);
      if (!report.result.best) {
        ++e.failed;
        continue;
      }
      lastOffset = report.result.best->offset;
      const double err = static_cast<double>(report.result.best->offset - shift) / clk::kTicksPerMs;
      e.signedMs.push_back(err);
      e.sizeMs.push_back(std::fabs(err));
    }
    if (lastOffset) e.tickMs = TickErrors(*lastOffset, shift, 3);
    char label[64];
    std::snprintf(label, sizeof label, "%+5.1f s, %2.0f ms %s", c.shiftS, c.delayMs,
                  c.delayMs == 0 ? "" : c.oneSided ? "one-sided" : "symmetric");
    PrintRow(label, e, std::fabs(c.shiftS) * 1000);
    Errors& total = c.oneSided ? oneSided : symmetric;
    total.signedMs.insert(total.signedMs.end(), e.signedMs.begin(), e.signedMs.end());
    total.sizeMs.insert(total.sizeMs.end(), e.sizeMs.begin(), e.sizeMs.end());
    total.tickMs.insert(total.tickMs.end(), e.tickMs.begin(), e.tickMs.end());
    total.failed += e.failed;
    (c.oneSided ? pcOne : pcSym).push_back(std::fabs(c.shiftS) * 1000);
  }
  std::printf("\n");
  PrintRow("all symmetric (and 0 ms)", symmetric, Percentile(pcSym, 0.5));
  PrintRow("all one-sided", oneSided, Percentile(pcOne, 0.5));
  std::printf("\n(tick: when the pulse on the corrected time fired, after the server's second boundary;\n"
              " PC alone: the error of the PC's clock, the whole shift; in the summary rows its median.)\n");
  return 0;
}
