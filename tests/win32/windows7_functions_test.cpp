// The Win32 layer without the functions Windows 7 lacks. With CLOCK_TEST_WINDOWS7_FUNCTIONS=1 in the
// environment this test program hands the layer a table without GetDpiForWindow and
// GetSystemTimePreciseAsFileTime, whose system time moves in 15.625 ms steps as Windows 7's does,
// before any test runs; CTest runs the tests that touch dpi and time so once more
// (win32_tests_windows7_functions). Wine has both functions, so without this the fallbacks would run
// nowhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "win32/handles.h"
#include "win32/system_functions.h"

namespace clk::win32 {
namespace {

constexpr std::int64_t kWindows7Step = 156'250;  // 15.625 ms
// The steps of Windows 7's clock fall where its timer interrupts do, not on second boundaries.
constexpr std::int64_t kStepPhase = 70'000;

std::int64_t Ticks(const FILETIME& f) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime);
}

void WINAPI SteppedSystemTime(LPFILETIME out) {
  FILETIME precise;
  ::GetSystemTimePreciseAsFileTime(&precise);
  const std::int64_t t = Ticks(precise);
  const auto stepped = static_cast<std::uint64_t>(t - (t - kStepPhase) % kWindows7Step);
  out->dwLowDateTime = static_cast<DWORD>(stepped);
  out->dwHighDateTime = static_cast<DWORD>(stepped >> 32);
}

bool Windows7Run() {
  const char* value = std::getenv("CLOCK_TEST_WINDOWS7_FUNCTIONS");
  return value && std::strcmp(value, "1") == 0;
}

// Before main, so before any test or thread reads the table.
const bool handedIn = [] {
  if (!Windows7Run()) return false;
  SystemFunctions windows7;
  windows7.getDpiForWindow = nullptr;
  windows7.readPreciseSystemTime = nullptr;
  windows7.readSystemTime = &SteppedSystemTime;
  windows7.systemTimeStep = kWindows7Step;
  UseSystemFunctions(windows7);
  return true;
}();

TEST(SystemFunctions, TheLayerUsesTheTableItIsHanded) {
  const window_dc screen(nullptr, ::GetDC(nullptr));
  const int screenDpi = ::GetDeviceCaps(screen.get(), LOGPIXELSY);
  const HWND desktop = ::GetDesktopWindow();
  if (handedIn) {
    EXPECT_EQ(ActiveSystemFunctions().getDpiForWindow, nullptr);
    EXPECT_EQ(ActiveSystemFunctions().readPreciseSystemTime, nullptr);
    EXPECT_EQ(WindowDpi(desktop), screenDpi);
    EXPECT_EQ(PcClockStep100ns(), kWindows7Step);
    // The clock moves in whole steps.
    for (int i = 0; i < 20; ++i) {
      EXPECT_EQ((PreciseNow100ns() - kStepPhase) % kWindows7Step, 0);
      ::Sleep(3);
    }
  } else {
    // Wine has both: the ordinary run takes the precise paths.
    EXPECT_NE(ActiveSystemFunctions().getDpiForWindow, nullptr);
    EXPECT_NE(ActiveSystemFunctions().readPreciseSystemTime, nullptr);
    EXPECT_EQ(PcClockStep100ns(), 0);
    EXPECT_GT(WindowDpi(desktop), 0);
  }
}

}  // namespace
}  // namespace clk::win32
