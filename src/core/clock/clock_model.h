// The clock window's behaviour, free of any window system: start-up and closing, the time and its
// formats, the labels' layout and the mouse, the background and staying on top, the fee line and
// the context menu's commands. The Win32 layer turns window messages into the On… calls below and
// paints what the read-only views say; everything else goes through the ports it was handed.
//
// Every entry point handles its own errors: a settings or font file that cannot be read or written
// ends the step that needed it, the text is shown in a message box captioned "vedu", and the clock
// goes on ticking.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/clock/names.h"
#include "core/sessions/trading_line.h"
#include "core/ports.h"
#include "core/ui/error.h"
#include "core/ui/label.h"

namespace clk {

extern const std::u16string_view kUsageText;
extern const std::u16string_view kWheelMessage;
extern const std::u16string_view kExitUnsavedQuestion;
extern const std::u16string_view kStartWithWindowsFailedPattern;  // "%s": the system's reason

// The context menu's commands, in menu order.
enum class Command {
  ShowUsage, PickColor, PickFont, FormatDate, FormatTime, FormatSeconds, Transparent, ShowFee,
  ShowTradingLine, NetTime, StartWithWindows, OpenSite, OpenFeeList, Exit
};

// One line of the context menu; a line without a command is a separator (caption "-").
struct MenuEntry {
  std::optional<Command> command;
  std::u16string caption;
  bool checked = false;
  bool IsSeparator() const { return !command; }
};

// The periods of the window's timers.
inline constexpr int kFeePollIntervalMs = 500;
inline constexpr int kStackingCheckIntervalMs = 5000;     // the stay-on-top watchdog
inline constexpr int kFirstBackgroundMatchDelayMs = 1000;  // once, after the window has settled
// After a second start the time is shown reversed this many times, each phase this long.
inline constexpr int kFlashTimes = 3;
inline constexpr int kFlashPhaseMs = 150;

enum class Cursor { Arrow, Move, Hand };
enum class MouseButton { Left, Middle };

// The user's format choice as stored: three independent switches (a hand-edited file may set
// several; the longer format wins, each keeps its check mark).
struct FormatSwitches {
  bool longDate = false;
  bool time = false;
  bool secondsOnly = false;
};

// How the window is layered: a colour key (see-through where the background colour is painted)
// and a constant opacity.
struct Layering {
  bool colorKey = true;
  Color key = clWhite;
  bool alpha = false;
  std::uint8_t opacity = 255;
};

// The tooltip that shows the usage text over the time.
struct TooltipStyle {
  bool shown = false;
  std::u16string text;
  Color background = 0xFF000018;  // the system's tooltip colour until start-up sets it
  Color textColor = clWindowText;
  int fontSizePt = 9;
  int hidePauseMs = 2500;
};

class ClockModel {
 public:
  // `siteHost` is the maker's web site ("host[:port]"): the menu names it and its pages open there.
  ClockModel(const Ports& ports, std::u16string siteHost);
  ClockModel(const ClockModel&) = delete;
  ClockModel& operator=(const ClockModel&) = delete;

  // ---- life cycle ----
  void Start();   // once, after the window exists: settings, font, layering, timers, the tick
  void OnShown();  // the window has just been shown
  // The window is asked to close: stops the tick and saves. Answers whether it may close; when the
  // save failed the user is asked whether to close anyway, and a clock that stays keeps ticking.
  bool OnCloseRequest();
  // The session is ending (log-off, shutdown): saves without ever showing a box, so nothing blocks
  // the shutdown. When the ending is cancelled the tick starts again and a failed save is reported.
  void OnSessionEnding();
  void OnSessionEndCancelled();

  // ---- events ----
  void OnSecond();  // the second has changed (or a tick was asked for)
  void OnTimer(Timer timer);
  void OnCommand(Command command);
  // The menu is about to open: its format captions show the current time, and the line to start
  // with Windows is checked when the user's start-up entry starts this program.
  void OnMenuOpening();
  // The program was started again while this clock runs: the clock comes into view (back where a
  // clock starts when it lies off every monitor), on top, and flashes.
  void OnStartedAgain();
  void OnFeeResult(const FeePollResult& result);
  void OnMouseMove(Point client);
  void OnMouseLeave();
  void OnButtonDown(Point client, MouseButton button);
  void OnButtonUp(Point client);
  void OnWheel(int delta);  // in the system's units, 120 a notch; positive: away from the user
  void OnMoved(Point topLeft);
  void OnDpiChanged(int dpi, Point suggestedTopLeft);
  void OnTimeChanged();  // the PC's clock was set
  void OnResumed();      // the PC woke from sleep
  void OnLocaleChanged();  // the user changed the regional settings (day names, time separator)
  // The network time has a new finding; `statusLine` is the tooltip's last line (empty: none).
  void OnNetTimeUpdate(const std::u16string& statusLine);

  // ---- views, for painting and for the window's decisions ----
  const Label& TimeLabel() const { return timeLabel_; }
  const Label& FeeLabel() const { return feeLabel_; }
  const Label& FeeNoteLabel() const { return feeNoteLabel_; }
  // The trading line under the fee: where the fee's contract trades now and what comes next.
  const Label& TradingLineLabel() const { return tradingLabel_; }
  Color Background() const { return background_; }
  const Layering& WindowLayering() const { return layering_; }
  Rect Bounds() const { return bounds_; }
  Cursor CursorAt(Point client) const;
  std::vector<MenuEntry> Menu() const;
  const TooltipStyle& Tooltip() const { return tooltip_; }
  const FormatSwitches& Formats() const { return formats_; }
  const std::u16string& TimeFormat() const { return format_; }
  const std::u16string& LaidOutFormat() const { return laidOutFormat_; }
  bool Transparent() const { return transparent_; }
  bool ShowsFee() const { return showFee_; }
  bool UsesNetTime() const { return netTime_; }
  bool ShowsTradingLine() const { return showTradingLine_; }
  // Whether the start-up entry starts this program, as read when the menu last opened or set since.
  bool StartsWithWindows() const { return startsWithWindows_; }
  // While the clock flashes: the time is drawn reversed in the phases when this is true, its colour
  // as the background and the background's as its colour.
  bool TimeReversed() const { return flash_.reversed; }
  const std::u16string& ShownContract() const { return fee_.shownContract; }
  bool Ticking() const { return ticking_; }

 private:
  // Runs one step of an entry point; an Error is reported in a box. Answers whether it ran through.
  template <class F> bool Guarded(F&& step) {
    try {
      step();
      return true;
    } catch (const Error& e) {
      Report(e.text());
      return false;
    }
  }
  void Report(const std::u16string& text);

  // clock_model.cpp: start-up and closing
  void Exit();
  bool SaveBeforeClose();
  void SetTicking(bool on);

  // settings_io.cpp: loading and saving, and a saved place that lies off every monitor
  void LoadSettings();
  void EnsureOnScreen();
  void SaveSettings();
  void SaveAll();
  std::u16string SettingsDir();

  // time_display.cpp: time, formats and the network time
  void SelectFormat(FormatSwitches switches, std::u16string_view format);
  void ToggleNetTime();
  void SetNetTimeLine(const std::u16string& line);

  // trading_display.cpp: the trading line and the time's tooltip
  void ToggleTradingLine();
  void LoadHolidayFile();
  void UpdateTradingLine();
  void ComposeTooltip();

  // layout.cpp
  void ArrangeLabels();
  void SetBounds(const Rect& r);

  // mouse.cpp
  void GrowFont();
  void ShrinkFont();
  void OnEnterTime();
  void OnLeaveTime();

  // appearance.cpp: background and stacking
  Color SampleBackground();
  void MatchBackground();
  void CheckStacking();
  void SetBackground(Color c);
  void SetLayeringKey(Color c);
  void ApplyLayering();
  void ToggleTransparent();

  // fee_line.cpp
  void PollFee();
  void ToggleFee();
  void OnEnterFee();
  void OnLeaveFee();
  void OnFeeClick();

  // commands.cpp: the dialogs' commands
  void PickColor();
  void PickFont();

  // start_with_windows.cpp: the user's start-up entry
  bool EntryStartsThisProgram();
  void ToggleStartWithWindows();

  // appearance.cpp: a second start's flash
  void OnFlashPhaseEnd();

  Ports ports_;
  std::u16string siteHost_;
  Label timeLabel_;
  Label feeLabel_;
  Label feeNoteLabel_;
  Label tradingLabel_;
  TooltipStyle tooltip_;
  std::u16string netTimeLine_;  // the tooltip's line on the network time; empty: none

  Rect bounds_;
  Color background_ = clWhite;
  Layering layering_;
  bool transparent_ = false;
  bool showFee_ = true;
  bool netTime_ = false;  // the time is corrected by the network time
  bool showTradingLine_ = false;
  bool startsWithWindows_ = false;  // the start-up entry starts this program
  FormatSwitches formats_;
  std::u16string format_;
  std::u16string laidOutFormat_;  // the format the labels were last laid out for
  std::array<std::u16string, 3> formatCaptions_;  // date, time, seconds: the menu's lines
  Color colorDialogPreset_ = clBlack;  // the last colour accepted in the colour dialog
  bool ticking_ = false;

  struct FeeLine {
    std::u16string shownContract;  // whose two-field reply is on display; empty at start
  } fee_;

  struct TradingDisplay {
    TradingLine line;
    bool holidaysLoaded = false;         // holidays.txt was looked for since the switch went on
    std::uint64_t laidOutGeneration = 0;  // the line's phase the labels were last laid out for
    int reservedWidth = 0;               // the widest the line gets in that phase
  } trading_;

  struct Pointer {
    bool overTime = false;
    bool overFee = false;
    std::optional<Point> feePress;  // the left button went down on the fee
    int wheelRemainder = 0;         // wheel delta short of a whole notch
  } pointer_;

  struct Flash {
    bool reversed = false;
    int phasesLeft = 0;  // phase ends still to come
  } flash_;

  struct Closing {
    bool withoutSaving = false;                  // the user chose to close with unsaved settings
    std::optional<std::u16string> sessionError;  // a save at session end that failed, unreported
  } closing_;
};

}  // namespace clk
