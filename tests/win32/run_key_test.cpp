// The clock's entry in the user's Run key, through the registry itself: written, read back and
// deleted; a value naming another program reads as not ours; a write that the registry refuses
// reports the system's text. Whatever value the prefix held before a test is put back after it.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "core/clock/start_with_windows.h"
#include "core/ui/error.h"
#include "win32/clock_window.h"
#include "win32/run_key.h"
#include "win32/system_error.h"
#include "win32/wide_text.h"
#include "window_rig.h"

namespace clk::win32 {
namespace {

struct RawValue {
  DWORD type = 0;
  std::wstring text;
};

// The value as the registry holds it, unexpanded; nullopt when there is none.
std::optional<RawValue> ReadRaw() {
  DWORD type = 0;
  wchar_t text[1024] = {};
  DWORD bytes = sizeof text - sizeof(wchar_t);
  const LSTATUS s = ::RegGetValueW(HKEY_CURRENT_USER, kRunKeyPath, kRunValueName,
                                   RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &type, text, &bytes);
  if (s != ERROR_SUCCESS) return std::nullopt;
  return RawValue{type, text};
}

void WriteRaw(DWORD type, const std::wstring& text) {
  ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, kRunKeyPath, kRunValueName, type, text.c_str(),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

void DeleteRaw() { ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKeyPath, kRunValueName); }

struct RunKey : ::testing::Test {
  std::optional<RawValue> before;
  void SetUp() override {
    before = ReadRaw();
    DeleteRaw();
  }
  void TearDown() override {
    DeleteRaw();
    if (before) WriteRaw(before->type, before->text);
  }
};

TEST_F(RunKey, TheProgramPathIsThisProgramsFullPath) {
  RunKeyEntry entry;
  wchar_t path[MAX_PATH] = {};
  ASSERT_GT(::GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
  EXPECT_EQ(Wide(entry.ProgramPath()), path);
  EXPECT_NE(entry.ProgramPath().find(u":\\"), std::u16string::npos) << "a full path with its drive";
}

TEST_F(RunKey, WritesReadsBackAndDeletesTheValue) {
  RunKeyEntry entry;
  EXPECT_EQ(entry.ReadCommand(), std::nullopt);
  const std::u16string command = StartupCommandFor(entry.ProgramPath());
  entry.WriteCommand(command);

  const auto raw = ReadRaw();
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(raw->text, L"\"" + Wide(entry.ProgramPath()) + L"\"");
  EXPECT_EQ(entry.ReadCommand(), command);
  EXPECT_TRUE(StartupCommandStarts(*entry.ReadCommand(), entry.ProgramPath()));

  entry.DeleteCommand();
  EXPECT_EQ(ReadRaw(), std::nullopt);
  EXPECT_EQ(entry.ReadCommand(), std::nullopt);
  EXPECT_NO_THROW(entry.DeleteCommand()) << "deleting what is not there is no error";
}

TEST_F(RunKey, AValueNamingAnotherProgramIsReadButIsNotThisOne) {
  RunKeyEntry entry;
  WriteRaw(REG_SZ, L"\"C:\\Old place\\clock.exe\"");
  ASSERT_EQ(entry.ReadCommand(), u"\"C:\\Old place\\clock.exe\"");
  EXPECT_FALSE(StartupCommandStarts(*entry.ReadCommand(), entry.ProgramPath()));
  entry.WriteCommand(StartupCommandFor(entry.ProgramPath()));  // switching on rewrites it
  EXPECT_TRUE(StartupCommandStarts(*entry.ReadCommand(), entry.ProgramPath()));
}

TEST_F(RunKey, AnExpandableValueIsReadExpanded) {
  RunKeyEntry entry;
  WriteRaw(REG_EXPAND_SZ, L"\"%SystemRoot%\\clock.exe\"");
  const auto command = entry.ReadCommand();
  ASSERT_TRUE(command);
  wchar_t expected[MAX_PATH] = {};
  ASSERT_GT(::ExpandEnvironmentStringsW(L"\"%SystemRoot%\\clock.exe\"", expected, MAX_PATH), 0u);
  EXPECT_EQ(Wide(*command), expected);
  EXPECT_EQ(command->find(u'%'), std::u16string::npos);
}

LSTATUS WINAPI RefuseSetValue(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD) { return ERROR_ACCESS_DENIED; }
LSTATUS WINAPI RefuseDeleteValue(HKEY, LPCWSTR) { return ERROR_ACCESS_DENIED; }

TEST_F(RunKey, ARefusedWriteOrDeleteThrowsTheSystemsTextAndChangesNothing) {
  RunKeyEntry refusing(RefuseSetValue, RefuseDeleteValue);
  try {
    refusing.WriteCommand(u"\"C:\\clock.exe\"");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.text(), SystemErrorText(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(e.text().empty());
  }
  EXPECT_EQ(ReadRaw(), std::nullopt);

  WriteRaw(REG_SZ, L"\"C:\\clock.exe\"");
  try {
    refusing.DeleteCommand();
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.text(), SystemErrorText(ERROR_ACCESS_DENIED));
  }
  EXPECT_TRUE(ReadRaw());
}

// The menu's switch on a real clock window, through the registry.
bool MenuLineChecked(ClockWindow& window) {
  window.Model().OnMenuOpening();
  const unique_hmenu menu = BuildPopupMenu(window.Model().Menu());
  const UINT state = ::GetMenuState(menu.get(), MenuId(Command::StartWithWindows), MF_BYCOMMAND);
  EXPECT_NE(state, static_cast<UINT>(-1)) << "no such line";
  return (state & MF_CHECKED) != 0;
}

TEST_F(RunKey, TheMenuSwitchWritesAndDeletesTheValueAndItsCheckMarkReadsTheRegistry) {
  RunKeyEntry entry;
  NoFee fee;
  WindowRig rig;
  rig.startWithWindows = &entry;
  const auto window = rig.Create(fee);
  ASSERT_TRUE(window);
  const std::wstring own = L"\"" + Wide(entry.ProgramPath()) + L"\"";

  WriteRaw(REG_SZ, L"\"C:\\Old place\\clock.exe\"");
  EXPECT_FALSE(MenuLineChecked(*window)) << "a value naming another folder";
  window->Model().OnCommand(Command::StartWithWindows);
  ASSERT_TRUE(ReadRaw());
  EXPECT_EQ(ReadRaw()->text, own) << "rewritten";
  EXPECT_TRUE(MenuLineChecked(*window));

  DeleteRaw();  // removed elsewhere while the clock runs
  EXPECT_FALSE(MenuLineChecked(*window));
  WriteRaw(REG_SZ, own);
  EXPECT_TRUE(MenuLineChecked(*window));
  window->Model().OnCommand(Command::StartWithWindows);
  EXPECT_EQ(ReadRaw(), std::nullopt);
  EXPECT_FALSE(MenuLineChecked(*window));
  EXPECT_TRUE(rig.dialogs.messages.empty());
  EXPECT_TRUE(rig.files.writes.empty()) << "nothing in the settings";
}

TEST_F(RunKey, ARefusedWriteFromTheMenuShowsTheSystemsTextAndTheClockGoesOn) {
  RunKeyEntry refusing(RefuseSetValue, RefuseDeleteValue);
  NoFee fee;
  WindowRig rig;
  rig.startWithWindows = &refusing;
  const auto window = rig.Create(fee);
  ASSERT_TRUE(window);
  EXPECT_FALSE(MenuLineChecked(*window));
  window->Model().OnCommand(Command::StartWithWindows);
  ASSERT_EQ(rig.dialogs.messages.size(), 1u);
  EXPECT_EQ(rig.dialogs.messages[0], u"开机启动设置失败：" + SystemErrorText(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ReadRaw(), std::nullopt);
  EXPECT_FALSE(MenuLineChecked(*window));
  EXPECT_TRUE(window->Model().Ticking());
}

}  // namespace
}  // namespace clk::win32
