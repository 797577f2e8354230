// The clock window's view of the outside world. The core is handed these interfaces; the Win32 layer
// implements them, and the tests hand in fakes.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/local_time.h"
#include "core/ui/color.h"
#include "core/ui/font.h"

namespace clk {

// The time the clock shows: the PC's clock, corrected by the network time's offset while there is one.
class TimeSource {
 public:
  virtual ~TimeSource() = default;
  virtual LocalTime Now() = 0;  // local wall-clock time, read afresh at each call
  // The same instant as 100 ns ticks since 1601-01-01 UTC: the count whose whole seconds the tick
  // follows (second boundaries of UTC and of local time coincide).
  virtual std::int64_t UtcTicks() = 0;
  virtual Locale CurrentLocale() = 0;
  virtual void OnLocaleChanged() = 0;  // the user changed the regional settings: read them afresh
};

// Measures one line of text in a font (an empty text is measured as the caller passes it).
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  virtual Size Measure(const Font& font, std::u16string_view text) = 0;
};

class ScreenPort {
 public:
  virtual ~ScreenPort() = default;
  // Colour of one screen pixel, kInvalidColor where none can be read.
  virtual Color Pixel(Point p) = 0;
  virtual Size PrimarySize() = 0;
  // The virtual screen spanning all monitors.
  virtual Rect VirtualScreen() = 0;
  // Whether `r` touches any monitor of the current desktop.
  virtual bool OnAnyMonitor(const Rect& r) = 0;
  // Class name of the visible window at a screen point; nullopt when there is none.
  virtual std::optional<std::u16string> ClassNameAt(Point p) = 0;
  // The screen's logical pixels per inch (the system dpi), whatever monitor the clock stands on.
  virtual int SystemDpi() = 0;
};

// The window's timers besides the clock tick (which the second pulse drives).
// Flash: the few reversals of the time that show where the clock is after a second start.
enum class Timer { FeePoll, StackingCheck, FirstBackgroundMatch, Flash };

// The clock's own window.
class WindowPort {
 public:
  virtual ~WindowPort() = default;
  virtual void SetBounds(const Rect& r) = 0;  // outer rectangle in screen pixels
  virtual void Invalidate() = 0;              // repaint from the core's state
  // Layers the window: with `colorKey` whatever is painted in `key` is see-through (antialiased text
  // edges blending with what lies behind), with `alpha` the whole window is at `opacity`; both
  // false removes the layering.
  virtual void SetLayered(bool colorKey, bool alpha, Color key, std::uint8_t opacity) = 0;
  virtual void LiftToTop() = 0;        // to the top of the topmost band, without activating
  virtual void BeginSystemMove() = 0;  // the system's interactive move, as dragging a caption
  virtual int Dpi() = 0;
  virtual void Close() = 0;            // asks the window to close (runs the close query)
  virtual void SetTickRunning(bool running) = 0;  // the second pulse that drives the clock tick
  virtual void RequestTick() = 0;      // a tick as soon as possible (after a format change)
  virtual void StartTimer(Timer timer, int periodMs) = 0;
  virtual void StopTimer(Timer timer) = 0;
};

class DialogPort {
 public:
  virtual ~DialogPort() = default;
  // A modal box with the text, one OK button, no icon, captioned with the application title.
  virtual void ShowMessage(std::u16string_view text) = 0;
  // A modal Yes/No question captioned with the application title, No the default; true for Yes.
  virtual bool AskYesNo(std::u16string_view text) = 0;
  // The colour chooser preset to `initial`; nullopt when cancelled. Custom colours live for the run.
  virtual std::optional<Color> PickColor(Color initial) = 0;
  // The font chooser with effects, preset to `initial`; nullopt when cancelled.
  virtual std::optional<Font> PickFont(const Font& initial) = 0;
};

// File access. Errors are reported as clk::Error with the platform's texts.
class FilePort {
 public:
  virtual ~FilePort() = default;
  // The roaming application-data folder, without a trailing separator; empty when unknown.
  virtual std::u16string AppDataDir() = 0;
  // Creates the folder and its missing parents; failures are not reported.
  virtual void CreateDirectories(std::u16string_view path) = 0;
  virtual bool FileExists(std::u16string_view path) = 0;  // false for folders
  // The whole file, or nullopt when it does not exist. Throws Error("Cannot open file ...") otherwise.
  virtual std::optional<std::vector<std::uint8_t>> ReadFile(std::u16string_view path) = 0;
  // Replaces the file whole: written beside it, then swapped in. Throws Error on failure with
  // `errorPattern` ("%s" = path, second "%s" = the system's reason, where the pattern has one), or
  // with `shortWritePattern` (filled alike) when the disk takes fewer bytes than written.
  virtual void ReplaceFile(std::u16string_view path, const std::vector<std::uint8_t>& bytes,
                           std::u16string_view errorPattern, std::u16string_view shortWritePattern) = 0;
};

class BrowserPort {
 public:
  virtual ~BrowserPort() = default;
  virtual void Open(std::u16string_view url) = 0;
};

// One fee poll run off the window's thread: find the contract, and when it differs from
// `lastContract` ask the fee service. `done` is called on the window's thread.
struct FeePollResult {
  std::u16string code;   // the contract found (empty: none)
  std::u16string reply;  // the reply text; empty when no request was made or it failed
};
class FeePort {
 public:
  virtual ~FeePort() = default;
  virtual bool Busy() = 0;
  virtual void Start(std::u16string lastContract, std::function<void(FeePollResult)> done) = 0;
};

// Network time: a worker measures how far the PC's clock is off against a time server. The time
// source already shows the corrected time; the core switches the measuring on and off and passes on
// jumps of the PC's clock. Its findings come back through ClockModel::OnNetTimeUpdate.
class NetTimePort {
 public:
  virtual ~NetTimePort() = default;
  virtual void SetOn(bool on) = 0;
  virtual void OnTimeChanged() = 0;  // the PC's clock was set: the old offset no longer holds
  virtual void OnResumed() = 0;      // the PC woke from sleep: likewise
};

// The entry in the user's start-up list that starts the clock at each log-on (on Windows the value
// "veltrano clock" of the user's Run key). Nothing here needs administrator rights. The core decides
// what the entry says and whether the one found starts this program (core/clock/start_with_windows.h).
class StartWithWindowsPort {
 public:
  virtual ~StartWithWindowsPort() = default;
  // The full path of the running program; throws Error with the system's text when it is unknown.
  virtual std::u16string ProgramPath() = 0;
  // The command line the entry holds; nullopt when there is none (or it cannot be read).
  virtual std::optional<std::u16string> ReadCommand() = 0;
  // Writes the entry; throws Error with the system's text when it cannot.
  virtual void WriteCommand(std::u16string_view command) = 0;
  // Removes the entry (none is fine); throws Error with the system's text when it cannot.
  virtual void DeleteCommand() = 0;
};

struct Ports {
  TimeSource* time = nullptr;
  TextMeasurer* measurer = nullptr;
  ScreenPort* screen = nullptr;
  WindowPort* window = nullptr;
  DialogPort* dialogs = nullptr;
  FilePort* files = nullptr;
  BrowserPort* browser = nullptr;
  FeePort* fee = nullptr;
  NetTimePort* netTime = nullptr;  // none: the PC's time is shown as it is
  StartWithWindowsPort* startWithWindows = nullptr;  // none: the menu has no line to start with Windows
};

}  // namespace clk
