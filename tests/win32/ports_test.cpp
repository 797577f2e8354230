// The Win32 ports that touch real files, fonts and the clock.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <tlhelp32.h>
#include <objbase.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "win32/browser.h"
#include "win32/dialogs.h"
#include "win32/files.h"
#include "win32/system_error.h"
#include "win32/system_time_source.h"
#include "win32/text_measurer.h"
#include "core/ui/error.h"
#include "core/ui/text.h"
#include "win32/wide_text.h"

namespace clk::win32 {
namespace {

// Each test works in a folder of its own, made afresh and removed afterwards, so that no test
// depends on what an earlier test or an earlier run left in the Wine prefix.
class FilesTest : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t buf[MAX_PATH];
    ::GetTempPathW(MAX_PATH, buf);
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string("clock-ports-") + test->name() + "-" + std::to_string(::GetCurrentProcessId());
    dir = U16(buf) + std::u16string(name.begin(), name.end()) + u"\\";
    RemoveTree(dir);
    ASSERT_TRUE(::CreateDirectoryW(W(dir), nullptr));
  }
  void TearDown() override { RemoveTree(dir); }

  static void RemoveTree(const std::u16string& folder) {
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW(W(folder + u"*"), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::u16string name = U16(found.cFileName);
        if (name == u"." || name == u"..") continue;
        const std::u16string path = folder + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveTree(path + u"\\");
        } else {
          ::SetFileAttributesW(W(path), FILE_ATTRIBUTE_NORMAL);
          ::DeleteFileW(W(path));
        }
      } while (::FindNextFileW(search, &found));
      ::FindClose(search);
    }
    ::RemoveDirectoryW(W(folder));
  }

  // The names in the test's folder, sorted.
  std::vector<std::u16string> Listing() const {
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW(W(dir + u"*"), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      const std::u16string name = U16(found.cFileName);
      if (name != u"." && name != u"..") names.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
  }

  std::u16string dir;
};

TEST_F(FilesTest, ReplaceReadAndErrors) {
  Win32Files files;
  const std::u16string path = dir + u"a.ini";
  EXPECT_FALSE(files.ReadFile(path).has_value());
  EXPECT_FALSE(files.FileExists(path));
  EXPECT_FALSE(files.FileExists(dir));  // a folder is no file

  files.ReplaceFile(path, {'o', 'l', 'd'}, u"Unable to write to %s", u"Unable to write to %s");
  files.ReplaceFile(path, {'n', 'e', 'w', '!'}, u"Unable to write to %s", u"Unable to write to %s");
  EXPECT_EQ(*files.ReadFile(path), (std::vector<std::uint8_t>{'n', 'e', 'w', '!'}));
  EXPECT_EQ(Listing(), std::vector<std::u16string>{u"a.ini"});  // nothing left beside it

  // A folder that does not exist: the error names the path, the old file stays as it was.
  try {
    files.ReplaceFile(dir + u"missing\\b.fnt", {1}, u"Cannot create file \"%s\". %s", u"Stream write error");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.text().rfind(u"Cannot create file \"" + dir + u"missing\\b.fnt\". ", 0), 0u);
  }

  // Held open for writing by another program: reading fails with the system's reason.
  unique_hfile held(::CreateFileW(W(path), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  try {
    files.ReadFile(path);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.text().rfind(u"Cannot open file \"" + path + u"\". ", 0), 0u);
  }
  // And replacing it fails without touching it.
  EXPECT_THROW(files.ReplaceFile(path, {'x'}, u"Unable to write to %s", u"Unable to write to %s"), Error);
  held.reset();
  EXPECT_EQ(*files.ReadFile(path), (std::vector<std::uint8_t>{'n', 'e', 'w', '!'}));
}

// Another program's handle on the file: an antivirus or indexer looking at it, another clock swapping
// its own save in. Reading shares the file with it; a replace waits out a short hold.
TEST_F(FilesTest, AFileAnotherProgramHasOpenIsStillReadAndReplaced) {
  Win32Files files;
  const std::u16string path = dir + u"raviraz_uvuza.ini";
  files.ReplaceFile(path, {'o', 'l', 'd'}, u"Unable to write to %s", u"Unable to write to %s");
  struct Hold { const char* what; DWORD access, share; };
  const Hold reads[] = {
      {"a rename under way (delete access)", GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE},
      {"a writer that shares reading and writing", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE},
  };
  for (const Hold& h : reads) {
    const unique_hfile held(::CreateFileW(W(path), h.access, h.share, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held) << h.what;
    try {
      EXPECT_EQ(files.ReadFile(path), (std::vector<std::uint8_t>{'o', 'l', 'd'})) << h.what;
    } catch (const Error& e) {
      ADD_FAILURE() << h.what << ": " << ToUtf8(e.text());
    }
  }

  // Held for 100 ms by a program that reads it (no delete sharing): the replace is tried again
  // until the file is let go.
  unique_hfile held(::CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  std::thread releaser([&] {
    ::Sleep(100);
    held.reset();
  });
  const ULONGLONG start = ::GetTickCount64();
  try {
    files.ReplaceFile(path, {'n', 'e', 'w'}, u"Unable to write to %s", u"Unable to write to %s");
  } catch (const Error& e) {
    ADD_FAILURE() << "a hold of 100 ms made the save fail: " << ToUtf8(e.text());
  }
  const ULONGLONG took = ::GetTickCount64() - start;
  releaser.join();
  EXPECT_GE(took, 80u) << "the replace did not wait for the file";
  EXPECT_EQ(*files.ReadFile(path), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
  EXPECT_EQ(Listing(), std::vector<std::u16string>{u"raviraz_uvuza.ini"});
}

TEST(SystemErrorText, TheSystemsWordsOrTheNumber) {
  EXPECT_FALSE(SystemErrorText(ERROR_SHARING_VIOLATION).empty());
  EXPECT_NE(SystemErrorText(ERROR_SHARING_VIOLATION).rfind(u"Error ", 0), 0u);
  EXPECT_NE(SystemErrorText(ERROR_SHARING_VIOLATION).back(), u'\n');
  // A code with the customer bit set is none of the system's: it has no text.
  EXPECT_EQ(SystemErrorText(0x2000'0020), u"Error 536870944");
}

TEST_F(FilesTest, ReadOnlyFileIsNotReplaced) {
  Win32Files files;
  const std::u16string path = dir + u"ro.ini";
  files.ReplaceFile(path, {'k', 'e', 'e', 'p'}, u"Unable to write to %s", u"Unable to write to %s");
  ASSERT_TRUE(::SetFileAttributesW(W(path), FILE_ATTRIBUTE_READONLY));
  try {
    files.ReplaceFile(path, {'l', 'o', 's', 't'}, u"Unable to write to %s", u"Unable to write to %s");
    ADD_FAILURE() << "a read-only file was replaced";
  } catch (const Error& e) {
    EXPECT_EQ(e.text(), u"Unable to write to " + path);
  }
  EXPECT_EQ(*files.ReadFile(path), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
}

// A disk that takes only half of what is written, and one that refuses the write: both are a full
// disk to the caller.
BOOL WINAPI WriteHalf(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  return ::WriteFile(file, data, size / 2, written, overlapped);
}
BOOL WINAPI WriteNothing(HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED) {
  *written = 0;
  ::SetLastError(ERROR_DISK_FULL);
  return FALSE;
}

TEST_F(FilesTest, ShortWriteIsReportedInTheCallersWordsAndKeepsTheOldFile) {
  const std::u16string path = dir + u"raviraz_uvuza.fnt";
  Win32Files{}.ReplaceFile(path, {'o', 'l', 'd'}, u"Cannot create file \"%s\". %s", u"Stream write error");
  for (const Win32Files::WriteCall write : {&WriteHalf, &WriteNothing}) {
    Win32Files full(write);
    try {
      full.ReplaceFile(path, {1, 2, 3, 4, 5, 6}, u"Cannot create file \"%s\". %s", u"Stream write error");
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.text(), u"Stream write error");
    }
    try {
      full.ReplaceFile(dir + u"a.ini", {'x', 'y'}, u"Unable to write to %s", u"Unable to write to %s");
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.text(), u"Unable to write to " + dir + u"a.ini");
    }
    EXPECT_EQ(*full.ReadFile(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(Listing(), std::vector<std::u16string>{u"raviraz_uvuza.fnt"});  // no temporary file left
  }
}

TEST_F(FilesTest, TwoClocksSavingAtOnceUseTheirOwnTemporaryFiles) {
  const std::u16string path = dir + u"raviraz_uvuza.ini";
  const DWORD self = ::GetCurrentProcessId();
  const std::u16string mine = TemporaryPathFor(path, self);
  const std::u16string theirs = TemporaryPathFor(path, self + 4);
  EXPECT_NE(mine, theirs);
  EXPECT_NE(mine, path);
  EXPECT_EQ(mine.rfind(dir, 0), 0u);  // beside the file, on its volume

  // The other clock is half-way through its save: its temporary file is open for writing.
  unique_hfile other(::CreateFileW(W(theirs), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  ASSERT_TRUE(other);
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(other.get(), "theirs", 6, &written, nullptr));
  Win32Files files;
  files.ReplaceFile(path, {'m', 'i', 'n', 'e'}, u"Unable to write to %s", u"Unable to write to %s");
  other.reset();
  EXPECT_EQ(*files.ReadFile(path), (std::vector<std::uint8_t>{'m', 'i', 'n', 'e'}));
  EXPECT_EQ(*files.ReadFile(theirs), (std::vector<std::uint8_t>{'t', 'h', 'e', 'i', 'r', 's'}));
  EXPECT_FALSE(files.FileExists(mine));
}

TEST_F(FilesTest, ASaveClearsTheTemporaryFilesOfClocksThatEnded) {
  const std::u16string path = dir + u"raviraz_uvuza.ini";
  // A process that runs now, other than this one, stands for a clock in the middle of its save.
  DWORD running = 0;
  {
    const unique_handle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more && !running;
         more = ::Process32NextW(snapshot.get(), &entry))
      if (entry.th32ProcessID != ::GetCurrentProcessId() && entry.th32ProcessID != 0) running = entry.th32ProcessID;
  }
  ASSERT_NE(running, 0u);
  const DWORD ended = 0xFFFFFFF0;  // no process has this id
  ASSERT_EQ(::OpenProcess(SYNCHRONIZE, FALSE, ended), nullptr);
  const auto put = [](const std::u16string& p) {
    unique_hfile f(::CreateFileW(W(p), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(f);
  };
  put(TemporaryPathFor(path, ended));
  put(TemporaryPathFor(path, running));
  put(path + u".x1.new");  // not one of ours: no process id
  Win32Files files;
  files.ReplaceFile(path, {'o', 'k'}, u"Unable to write to %s", u"Unable to write to %s");
  EXPECT_FALSE(files.FileExists(TemporaryPathFor(path, ended)));
  EXPECT_TRUE(files.FileExists(TemporaryPathFor(path, running)));
  EXPECT_TRUE(files.FileExists(path + u".x1.new"));
  EXPECT_EQ(*files.ReadFile(path), (std::vector<std::uint8_t>{'o', 'k'}));
}

TEST_F(FilesTest, CreateDirectoriesMakesMissingParents) {
  Win32Files files;
  const std::u16string nested = dir + u"x\\y\\z\\";
  files.CreateDirectories(nested);
  const DWORD a = ::GetFileAttributesW(W(nested));
  ASSERT_NE(a, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(a & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_FALSE(files.AppDataDir().empty());
}

// The colour dialog: custom colours edited in a dialog that was then cancelled are dropped; those
// of an accepted dialog are kept for the next one.
TEST(ColorDialog, CustomColorsSurviveOnlyAnAcceptedDialog) {
  CustomColors kept{};
  kept[0] = RGB(1, 2, 3);
  const auto editAndAnswer = [](bool accept) {
    return [accept](COLORREF* custom) {
      custom[0] = RGB(9, 9, 9);
      custom[15] = RGB(7, 7, 7);
      return accept;
    };
  };
  EXPECT_FALSE(RunColorDialog(kept, editAndAnswer(false)));
  EXPECT_EQ(kept[0], RGB(1, 2, 3));
  EXPECT_EQ(kept[15], 0u);

  COLORREF seen = 0;
  EXPECT_TRUE(RunColorDialog(kept, [&](COLORREF* custom) {
    seen = custom[0];  // the dialog opens on the kept colours
    return editAndAnswer(true)(custom);
  }));
  EXPECT_EQ(seen, RGB(1, 2, 3));
  EXPECT_EQ(kept[0], RGB(9, 9, 9));
  EXPECT_EQ(kept[15], RGB(7, 7, 7));
}

// The font dialog counts points at the system dpi: a 24-point font on a 144-dpi monitor is shown
// as 24 points on a 96-dpi system, and the size picked comes back at the monitor's dpi.
TEST(FontDialog, ShowsAndAnswersPointsWhateverTheMonitorsDpi) {
  Font label;
  label.name = u"Arial";
  label.pixelsPerInch = 144;
  label.SetSize(24);
  label.color = clWindowText;
  struct Case {
    int systemDpi;
    LONG shownHeight;   // what the dialog is handed: 24 points at the system dpi
    LONG pickedHeight;  // the user picks 12 points
  };
  for (const Case c : {Case{96, -32, -16}, Case{144, -48, -24}, Case{120, -40, -20}}) {
    LONG shown = 0;
    const std::optional<Font> chosen = RunFontDialog(label, c.systemDpi, [&](LOGFONTW& font, COLORREF&) {
      shown = font.lfHeight;
      font.lfHeight = c.pickedHeight;
      font.lfWeight = FW_BOLD;
      return true;
    });
    EXPECT_EQ(shown, c.shownHeight) << c.systemDpi;
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->pixelsPerInch, 144);
    EXPECT_EQ(chosen->Size(), 12) << c.systemDpi;
    EXPECT_EQ(chosen->height, -24);
    EXPECT_TRUE(chosen->style.bold);
    EXPECT_EQ(chosen->name, u"Arial");
    EXPECT_EQ(chosen->color, clWindowText);  // the colour left alone keeps its system colour name
  }
  // A colour picked in the dialog, and a cancelled dialog.
  const auto red = RunFontDialog(label, 96, [](LOGFONTW&, COLORREF& color) { color = RGB(255, 0, 0); return true; });
  EXPECT_EQ(red->color, clRed);
  EXPECT_FALSE(RunFontDialog(label, 96, [](LOGFONTW&, COLORREF&) { return false; }).has_value());
}

// The shell is called on an apartment-threaded COM thread, and the thread's COM state is as before
// once the address is handed over.
HRESULT g_apartmentSeenByShell = E_FAIL;
int g_shellCalls = 0;
void RecordApartment(const wchar_t*) {
  ++g_shellCalls;
  g_apartmentSeenByShell = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (SUCCEEDED(g_apartmentSeenByShell)) ::CoUninitialize();
}

TEST(Browser, ShellRunsInAnApartmentThreadedThreadAndComIsBalanced) {
  std::thread([] {
    ShellBrowser browser(RecordApartment);
    browser.Open(u"https://example.invalid/p/2395");
    EXPECT_EQ(g_shellCalls, 1);
    EXPECT_EQ(g_apartmentSeenByShell, S_FALSE);  // already initialised, apartment-threaded
    // Nothing is left initialised: the thread can still choose the multi-threaded apartment.
    const HRESULT after = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    EXPECT_EQ(after, S_OK);
    if (SUCCEEDED(after)) ::CoUninitialize();

    browser.Open(u"file:///C:/windows/system32/calc.exe");  // no web address: never handed over
    EXPECT_EQ(g_shellCalls, 1);
  }).join();

  // A thread that is in the multi-threaded apartment already stays there, and its count is kept.
  std::thread([] {
    ASSERT_EQ(::CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    ShellBrowser(RecordApartment).Open(u"https://example.invalid/shouxufei");
    EXPECT_EQ(g_shellCalls, 2);
    EXPECT_EQ(g_apartmentSeenByShell, RPC_E_CHANGED_MODE);
    EXPECT_EQ(::CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);  // still initialised
    ::CoUninitialize();
    ::CoUninitialize();
  }).join();
}

TEST(Measurer, SizesGrowWithTheFont) {
  GdiTextMeasurer m;
  Font f;
  f.name = u"微软雅黑";
  f.SetSize(24);
  const Size big = m.Measure(f, u"08:22:22");
  f.SetSize(12);
  const Size small = m.Measure(f, u"08:22:22");
  EXPECT_GT(big.width, small.width);
  EXPECT_GT(big.height, small.height);
  EXPECT_GT(m.Measure(f, u" ").height, 0);
}

TEST(SystemTimeSource, LocalTimeAndLocale) {
  SystemTimeSource clock;
  SYSTEMTIME st;
  ::GetLocalTime(&st);
  const LocalTime t = clock.Now();
  EXPECT_EQ(t.year, st.wYear);
  EXPECT_EQ(t.weekday, st.wDayOfWeek);
  const Locale l = clock.CurrentLocale();
  for (const auto& name : l.shortDayNames) EXPECT_FALSE(name.empty());
  // The test session runs as a Chinese user: the weekday names come from that locale.
  wchar_t locale[LOCALE_NAME_MAX_LENGTH] = {};
  ::GetUserDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH);
  EXPECT_STREQ(locale, L"zh-CN");
  EXPECT_EQ(l.shortDayNames[0], u"周日");
  EXPECT_EQ(l.timeSeparator, u":");
}

// The wall time the clock shows is the PC's zone; the UTC instant (the trading line runs on it) is the
// same moment. CTest runs this also under TZ=Etc/GMT+5 and TZ=Asia/Tokyo, naming the zone's offset in
// CLOCK_TEST_UTC_OFFSET_MINUTES: a PC in UTC-5 or UTC+9 gives the same instant.
TEST(SystemTimeSource, WallTimeAndUtcAreOneInstant) {
  SystemTimeSource clock;
  const std::int64_t before = clock.UtcTicks();
  const LocalTime wall = clock.Now();
  const std::int64_t after = clock.UtcTicks();
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(wall.year);
  st.wMonth = static_cast<WORD>(wall.month);
  st.wDay = static_cast<WORD>(wall.day);
  st.wHour = static_cast<WORD>(wall.hour);
  st.wMinute = static_cast<WORD>(wall.minute);
  st.wSecond = static_cast<WORD>(wall.second);
  st.wMilliseconds = static_cast<WORD>(wall.millisecond);
  FILETIME ft;
  ASSERT_TRUE(::SystemTimeToFileTime(&st, &ft));
  const std::int64_t wallTicks = static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) |
                                                           ft.dwLowDateTime);
  // The wall time less the zone's offset lies between the two readings (to the millisecond).
  constexpr std::int64_t kMinute = 600'000'000, kMs = 10'000;
  const std::int64_t offsetMinutes = std::llround(static_cast<double>(wallTicks - before) / kMinute);
  const std::int64_t instant = wallTicks - offsetMinutes * kMinute;
  EXPECT_GE(instant, before - kMs);
  EXPECT_LE(instant, after);
  if (const char* expected = std::getenv("CLOCK_TEST_UTC_OFFSET_MINUTES")) {
    EXPECT_EQ(offsetMinutes, std::atoi(expected)) << "TZ=" << (std::getenv("TZ") ? std::getenv("TZ") : "");
  }
}

}  // namespace
}  // namespace clk::win32
