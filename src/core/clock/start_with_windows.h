// Starting the clock with Windows: what the user's start-up entry must say to start the clock, and
// whether the one found starts this very program. The entry itself is read and written through
// StartWithWindowsPort (core/ports.h).
#pragma once
#include <string>
#include <string_view>

namespace clk {

// The command line that starts `programPath`: the path in double quotes, so that a folder with
// spaces in its name is never split.
std::u16string StartupCommandFor(std::u16string_view programPath);

// Whether `command` starts the program at `programPath`: the path quoted or not, arguments after it
// allowed, letters compared as Windows compares file names (case-blind). A command that starts
// another program, or this one from another folder, does not.
bool StartupCommandStarts(std::u16string_view command, std::u16string_view programPath);

}  // namespace clk
