// Starting the clock with Windows: the user's Run entry that names the clock's own program. The core
// decides what the entry must say and whether the one found starts this very program; the Win32
// layer reads and writes it (src/win32/run_key.*).
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace clk {

// The entry in the user's start-up list (on Windows the value "veltrano clock" of the user's Run key).
// Nothing here needs administrator rights.
class StartWithWindowsPort {
 public:
  virtual ~StartWithWindowsPort() = default;
  // The full path of the running program.
  virtual std::u16string ProgramPath() = 0;
  // The command line the entry holds; nullopt when there is none (or it cannot be read).
  virtual std::optional<std::u16string> ReadCommand() = 0;
  // Writes the entry; throws Error with the system's text when it cannot.
  virtual void WriteCommand(std::u16string_view command) = 0;
  // Removes the entry (none is fine); throws Error with the system's text when it cannot.
  virtual void DeleteCommand() = 0;
};

// The command line that starts `programPath`: the path in double quotes, so that a folder with
// spaces in its name is never split.
std::u16string StartupCommandFor(std::u16string_view programPath);

// Whether `command` starts the program at `programPath`: the path quoted or not, arguments after it
// allowed, letters compared as Windows compares file names (case-blind). A command that starts
// another program, or this one from another folder, does not.
bool StartupCommandStarts(std::u16string_view command, std::u16string_view programPath);

}  // namespace clk
