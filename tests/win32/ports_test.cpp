// The Win32 ports that touch real files, fonts and the clock.
#include <gtest/gtest.h>
#include <windows.h>

#include "win32/ports.h"
#include "core/ui/error.h"

namespace clk::win32 {
namespace {

std::u16string TempDir() {
  wchar_t buf[MAX_PATH];
  ::GetTempPathW(MAX_PATH, buf);
  std::u16string dir = U16(buf) + u"clock-ports-test\\";
  ::CreateDirectoryW(W(dir), nullptr);
  return dir;
}

TEST(Files, ReplaceReadAndErrors) {
  Win32Files files;
  const std::u16string dir = TempDir();
  const std::u16string path = dir + u"a.ini";
  ::DeleteFileW(W(path));
  EXPECT_FALSE(files.ReadFile(path).has_value());
  EXPECT_FALSE(files.FileExists(path));
  EXPECT_FALSE(files.FileExists(dir));  // a folder is no file

  files.ReplaceFile(path, {'o', 'l', 'd'}, u"Unable to write to %s");
  files.ReplaceFile(path, {'n', 'e', 'w', '!'}, u"Unable to write to %s");
  EXPECT_EQ(*files.ReadFile(path), (std::vector<std::uint8_t>{'n', 'e', 'w', '!'}));
  EXPECT_FALSE(files.FileExists(path + u".new"));  // nothing left beside it

  // A folder that does not exist: the error names the path, the old file stays as it was.
  try {
    files.ReplaceFile(dir + u"missing\\b.fnt", {1}, u"Cannot create file \"%s\". %s");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.text().rfind(u"Cannot create file \"" + dir + u"missing\\b.fnt\". ", 0), 0u);
  }

  // Held open for writing by another program: reading fails with the system's reason.
  HANDLE held = ::CreateFileW(W(path), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  try {
    files.ReadFile(path);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.text().rfind(u"Cannot open file \"" + path + u"\". ", 0), 0u);
  }
  // And replacing it fails without touching it.
  EXPECT_THROW(files.ReplaceFile(path, {'x'}, u"Unable to write to %s"), Error);
  ::CloseHandle(held);
  EXPECT_EQ(*files.ReadFile(path), (std::vector<std::uint8_t>{'n', 'e', 'w', '!'}));
}

TEST(Files, ReadOnlyFileIsNotReplaced) {
  Win32Files files;
  const std::u16string path = TempDir() + u"ro.ini";
  ::SetFileAttributesW(W(path), FILE_ATTRIBUTE_NORMAL);
  files.ReplaceFile(path, {'k', 'e', 'e', 'p'}, u"Unable to write to %s");
  ASSERT_TRUE(::SetFileAttributesW(W(path), FILE_ATTRIBUTE_READONLY));
  try {
    files.ReplaceFile(path, {'l', 'o', 's', 't'}, u"Unable to write to %s");
    ADD_FAILURE() << "a read-only file was replaced";
  } catch (const Error& e) {
    EXPECT_EQ(e.text(), u"Unable to write to " + path);
  }
  EXPECT_EQ(*files.ReadFile(path), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
  ::SetFileAttributesW(W(path), FILE_ATTRIBUTE_NORMAL);
}

TEST(Files, CreateDirectoriesMakesMissingParents) {
  Win32Files files;
  const std::u16string dir = TempDir() + u"x\\y\\z\\";
  files.CreateDirectories(dir);
  const DWORD a = ::GetFileAttributesW(W(dir));
  ASSERT_NE(a, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(a & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_FALSE(files.AppDataDir().empty());
}

TEST(Measurer, SizesGrowWithTheFont) {
  GdiMeasurer m;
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

TEST(Clock, LocalTimeAndLocale) {
  Win32Clock clock;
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

}  // namespace
}  // namespace clk::win32
