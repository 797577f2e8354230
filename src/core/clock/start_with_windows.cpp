// Starting the clock with Windows: the start-up entry's rules, and the menu's switch for it. The
// switch stores nothing in the settings file: the entry itself is the setting, read afresh whenever
// the menu opens.
#include "core/clock/start_with_windows.h"

#include "core/clock/clock_model.h"

namespace clk {

const std::u16string_view kStartWithWindowsFailedPattern = u"开机启动设置失败：%s";

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view Trimmed(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// File names are compared case-blind. Only ASCII letters are folded here: the paths the clock can
// have (drive letters, Latin folder names, Chinese folder names) differ in case in those alone.
char16_t Folded(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool SameFileName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Folded(a[i]) != Folded(b[i])) return false;
  return true;
}

}  // namespace

std::u16string StartupCommandFor(std::u16string_view programPath) {
  return u"\"" + std::u16string(programPath) + u"\"";
}

bool StartupCommandStarts(std::u16string_view command, std::u16string_view programPath) {
  if (programPath.empty()) return false;
  command = Trimmed(command);
  if (!command.empty() && command.front() == u'"') {
    const std::size_t close = command.find(u'"', 1);
    if (close == std::u16string_view::npos) return false;
    const std::u16string_view rest = command.substr(close + 1);
    if (!rest.empty() && !IsBlank(rest.front())) return false;
    return SameFileName(command.substr(1, close - 1), programPath);
  }
  // Unquoted: the whole line, or the path followed by arguments.
  if (command.size() < programPath.size()) return false;
  if (command.size() > programPath.size() && !IsBlank(command[programPath.size()])) return false;
  return SameFileName(command.substr(0, programPath.size()), programPath);
}

bool ClockModel::EntryStartsThisProgram() {
  StartWithWindowsPort* entry = ports_.startWithWindows;
  if (!entry) return false;
  try {
    const std::optional<std::u16string> command = entry->ReadCommand();
    return command && StartupCommandStarts(*command, entry->ProgramPath());
  } catch (const Error&) {
    return false;  // a program that does not know its own path is started by no entry
  }
}

void ClockModel::ToggleStartWithWindows() {
  StartWithWindowsPort* entry = ports_.startWithWindows;
  if (!entry) return;
  // The user asks for the opposite of what the menu showed. An entry that starts the program from
  // another folder showed as off: switching on writes this program's path over it.
  const bool on = startsWithWindows_;
  try {
    if (on) {
      entry->DeleteCommand();
    } else {
      entry->WriteCommand(StartupCommandFor(entry->ProgramPath()));
    }
  } catch (const Error& e) {
    startsWithWindows_ = EntryStartsThisProgram();
    throw Error(Format(kStartWithWindowsFailedPattern, {e.text()}));
  }
  startsWithWindows_ = !on;
}

}  // namespace clk
