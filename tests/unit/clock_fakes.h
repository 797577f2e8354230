// Stand-ins for the outside world of the clock: a settable clock, a measurer with simple metrics, a
// screen of one colour, a window that records what it was asked, dialogs with scripted answers and
// an in-memory file system.
#pragma once
#include <functional>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "core/clock/clock_model.h"
#include "core/ports.h"
#include "core/ui/error.h"

namespace clk::test {

// The maker's web site the tests' clocks are built for.
inline constexpr char16_t kSiteHost[] = u"www.veltrano.example";

struct FakeTimeSource : TimeSource {
  LocalTime now{2023, 9, 10, 0, 11, 58, 15, 0};
  std::int64_t utcTicks = 133'387'918'950'000'000;  // 2023-09-10 03:58:15 UTC: `now` in UTC+8
  Locale locale;
  int localeChanges = 0;
  FakeTimeSource() {
    const char16_t* zh[7] = {u"周日", u"周一", u"周二", u"周三", u"周四", u"周五", u"周六"};
    for (int i = 0; i < 7; ++i) locale.shortDayNames[i] = zh[i];
  }
  LocalTime Now() override { return now; }
  std::int64_t UtcTicks() override { return utcTicks; }
  Locale CurrentLocale() override { return locale; }
  void OnLocaleChanged() override { ++localeChanges; }
};

// Each character is `size` pixels wide (a space too); a line is twice the size high.
struct FakeMeasurer : TextMeasurer {
  Size Measure(const Font& font, std::u16string_view text) override {
    const int size = font.Size();
    return {static_cast<int>(text.size()) * size, 2 * size};
  }
};

struct FakeScreen : ScreenPort {
  Color pixel = 0x00336699;
  Size primary{1920, 1080};
  Rect virtualScreen{0, 0, 1920, 1080};
  std::vector<Rect> monitors{{0, 0, 1920, 1080}};
  std::optional<std::u16string> classAtProbe = std::u16string(u"Tclockform");
  std::vector<Point> sampled;
  int systemDpi = 96;
  int SystemDpi() override { return systemDpi; }
  Color Pixel(Point p) override { sampled.push_back(p); return pixel; }
  Size PrimarySize() override { return primary; }
  Rect VirtualScreen() override { return virtualScreen; }
  bool OnAnyMonitor(const Rect& r) override {
    for (const Rect& m : monitors)
      if (r.left < m.right && r.right > m.left && r.top < m.bottom && r.bottom > m.top) return true;
    return false;
  }
  std::optional<std::u16string> ClassNameAt(Point) override { return classAtProbe; }
};

struct FakeWindow : WindowPort {
  ClockModel* model = nullptr;
  Rect bounds;
  int setBounds = 0, invalidates = 0, lifts = 0, moves = 0, tickRequests = 0, layeredCalls = 0;
  bool tickRunning = false, closed = false;
  bool layeredKey = false, layeredAlpha = false;
  Color key = 0;
  int dpi = 96;
  std::map<Timer, int> timers;  // the running timers and their periods
  void SetBounds(const Rect& r) override { bounds = r; ++setBounds; }
  void Invalidate() override { ++invalidates; }
  void SetLayered(bool colorKey, bool alpha, Color k, std::uint8_t) override {
    layeredKey = colorKey; layeredAlpha = alpha; key = k; ++layeredCalls;
  }
  void LiftToTop() override { ++lifts; }
  void BeginSystemMove() override { ++moves; }
  int Dpi() override { return dpi; }
  // As the window does on WM_CLOSE: the close request runs, and the window goes when it agrees.
  void Close() override { if (model->OnCloseRequest()) closed = true; }
  std::optional<std::u16string> tickFailure;  // starting the tick throws Error with this text
  void SetTickRunning(bool running) override {
    if (running && tickFailure) throw Error(*tickFailure);
    tickRunning = running;
  }
  void RequestTick() override { ++tickRequests; }
  void StartTimer(Timer t, int periodMs) override { timers[t] = periodMs; }
  void StopTimer(Timer t) override { timers.erase(t); }
};

struct FakeDialogs : DialogPort {
  std::vector<std::u16string> messages;
  std::vector<std::u16string> questions;
  bool yesAnswer = false;
  std::optional<Color> colorAnswer;
  std::optional<Font> fontAnswer;
  std::vector<Color> colorPresets;
  std::vector<Font> fontPresets;
  void ShowMessage(std::u16string_view text) override { messages.emplace_back(text); }
  bool AskYesNo(std::u16string_view text) override { questions.emplace_back(text); return yesAnswer; }
  std::optional<Color> PickColor(Color initial) override { colorPresets.push_back(initial); return colorAnswer; }
  std::optional<Font> PickFont(const Font& initial) override { fontPresets.push_back(initial); return fontAnswer; }
};

struct MemFiles : FilePort {
  std::u16string appData = u"C:\\Users\\t\\AppData\\Roaming";
  std::map<std::u16string, std::vector<std::uint8_t>> files;
  std::vector<std::u16string> dirs;
  std::vector<std::u16string> writes;  // paths, in order
  bool failWrites = false;
  std::set<std::u16string> unreadable;  // files that exist but cannot be opened
  std::u16string AppDataDir() override { return appData; }
  void CreateDirectories(std::u16string_view p) override { dirs.emplace_back(p); }
  bool FileExists(std::u16string_view p) override { return files.count(std::u16string(p)) > 0; }
  std::optional<std::vector<std::uint8_t>> ReadFile(std::u16string_view p) override {
    if (unreadable.count(std::u16string(p))) throw Error(u"Cannot open file \"" + std::u16string(p) + u"\".");
    auto it = files.find(std::u16string(p));
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
  void ReplaceFile(std::u16string_view p, const std::vector<std::uint8_t>& bytes,
                   std::u16string_view pattern, std::u16string_view /*shortWritePattern*/) override {
    if (failWrites) throw Error(Format(pattern, {p, u"Access denied."}));
    files[std::u16string(p)] = bytes;
    writes.emplace_back(p);
  }
  std::string Text(std::u16string_view p) const {
    auto it = files.find(std::u16string(p));
    return it == files.end() ? std::string() : std::string(it->second.begin(), it->second.end());
  }
  void Put(std::u16string_view p, std::string_view text) {
    files[std::u16string(p)] = std::vector<std::uint8_t>(text.begin(), text.end());
  }
};

struct FakeBrowser : BrowserPort {
  std::vector<std::u16string> opened;
  void Open(std::u16string_view url) override { opened.emplace_back(url); }
};

struct FakeFee : FeePort {
  bool busy = false;
  std::vector<std::u16string> started;  // the shown contract handed to each poll
  std::function<void(FeePollResult)> done;
  bool Busy() override { return busy; }
  void Start(std::u16string last, std::function<void(FeePollResult)> d) override {
    started.push_back(std::move(last));
    done = std::move(d);
    busy = true;
  }
  void Finish(std::u16string code, std::u16string reply) {
    busy = false;
    done(FeePollResult{std::move(code), std::move(reply)});
  }
};

struct FakeNetTime : NetTimePort {
  std::vector<std::string> calls;
  void SetOn(bool on) override { calls.push_back(on ? "on" : "off"); }
  void OnTimeChanged() override { calls.push_back("time changed"); }
  void OnResumed() override { calls.push_back("resumed"); }
};

// The user's start-up entry, in memory; a refused write or delete throws as the registry's would.
struct FakeStartWithWindows : StartWithWindowsPort {
  std::u16string programPath = u"D:\\工具\\clock.exe";
  std::optional<std::u16string> command;
  std::optional<std::u16string> refusal;  // the system's text of a refused write or delete
  int writes = 0, deletes = 0;
  std::u16string ProgramPath() override { return programPath; }
  std::optional<std::u16string> ReadCommand() override { return command; }
  void WriteCommand(std::u16string_view c) override {
    ++writes;
    if (refusal) throw Error(*refusal);
    command = std::u16string(c);
  }
  void DeleteCommand() override {
    ++deletes;
    if (refusal) throw Error(*refusal);
    command.reset();
  }
};

// A clock wired to fakes.
struct Rig {
  FakeTimeSource time;
  FakeMeasurer measurer;
  FakeScreen screen;
  FakeWindow window;
  FakeDialogs dialogs;
  MemFiles files;
  FakeBrowser browser;
  FakeFee fee;
  FeePort* feePort = &fee;  // another fee port may stand in
  FakeNetTime netTime;
  FakeStartWithWindows startWithWindows;
  std::optional<ClockModel> model;

  Rig() = default;
  ClockModel& Make() {
    Ports p{&time, &measurer, &screen, &window, &dialogs, &files, &browser, feePort, &netTime, &startWithWindows};
    model.emplace(p, kSiteHost);
    window.model = &*model;
    return *model;
  }
  ClockModel& Start() {
    Make();
    model->Start();
    return *model;
  }
  // Saves everything as it stands: the colour dialog, cancelled, still saves.
  void SaveNow() {
    const auto answer = dialogs.colorAnswer;
    dialogs.colorAnswer.reset();
    model->OnCommand(Command::PickColor);
    dialogs.colorAnswer = answer;
  }
  // A fee poll that the worker answers with `reply` for contract `code`.
  void FeeReply(std::u16string code, std::u16string reply) {
    model->OnTimer(Timer::FeePoll);
    fee.Finish(std::move(code), std::move(reply));
  }
  // A press and a release of the left button at the middle of a label.
  void ClickAt(const Label& label) {
    const Rect r = label.Bounds();
    const Point p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    model->OnButtonDown(p, MouseButton::Left);
    model->OnButtonUp(p);
  }
  int WindowWidth() const { return window.bounds.right - window.bounds.left; }
  int WindowHeight() const { return window.bounds.bottom - window.bounds.top; }
  static constexpr char16_t kDir[] = u"C:\\Users\\t\\AppData\\Roaming\\veltrano\\";
  std::u16string IniPath() const { return std::u16string(kDir) + u"raviraz_uvuza.ini"; }
  std::u16string FontPath() const { return std::u16string(kDir) + u"raviraz_uvuza.fnt"; }
};

// The menu's line for a command.
inline MenuEntry EntryFor(const ClockModel& c, Command command) {
  for (const MenuEntry& e : c.Menu())
    if (e.command == command) return e;
  return {};
}

}  // namespace clk::test
