// The clock window: its components, start-up and closing, the time display and its formats, the
// label layout and mouse handling, background and stacking, the context menu and its commands, and
// the fee under the time. Plain C++: the Win32 layer turns window messages into calls of these
// handlers and paints what this state says.
#pragma once
#include <string>
#include <vector>

#include "core/ports.h"
#include "core/ui/error.h"
#include "core/ui/label.h"
#include "core/ui/menu.h"

namespace clk {

inline constexpr char16_t kWindowClassName[] = u"Tclockform";
inline constexpr char16_t kApplicationTitle[] = u"vedu";
inline constexpr char16_t kSettingsFileName[] = u"raviraz_uvuza.ini";
inline constexpr char16_t kFontFileName[] = u"raviraz_uvuza.fnt";
extern const std::u16string_view kUsageText;
extern const std::u16string_view kWheelMessage;

// Timer periods of the window, in milliseconds.
inline constexpr int kTimer1Interval = 50;
inline constexpr int kTimerFeeInterval = 500;
inline constexpr int kTimerBijiaoInterval = 5000;
inline constexpr int kTimerOnlyOneInterval = 1000;

// Menu command ids; the Win32 menu uses them as its item ids.
enum MenuId : int {
  kIdN6 = 100, kIdN9, kIdN2, kIdN4, kIdN7, kIdMenuDate, kIdMenuTime, kIdMenuMiao, kIdN8,
  kIdMenuTouming, kIdMenuFee, kIdN3, kIdN5, kIdN10, kIdN1
};

// Settings of the application object that the window's start-up sets: tooltips and title.
struct ApplicationState {
  std::u16string title = kApplicationTitle;
  Color hintColor = 0xFF000018;  // clInfoBk until start-up sets it
  int hintHidePause = 2500;
  int hintFontSize = 9;
  Color hintFontColor = clWindowText;
};

class Tclockform {
 public:
  explicit Tclockform(const Ports& ports);
  Tclockform(const Tclockform&) = delete;
  Tclockform& operator=(const Tclockform&) = delete;

  // ---- components ----
  Label lbltime;
  Label lblfee;
  Label lblfeedesc;
  MenuItem N6, N9, N2, N4, N7, menudate, menutime, menumiao, N8, menutouming, menufee, N3, N5, N10, N1;
  std::vector<MenuItem*> PopupMenu1;  // the items in their order, top to bottom
  ApplicationState Application;

  bool Timer1Enabled = false;
  bool TimerOnlyOneEnabled = true;
  Color ColorDialog1Color = clBlack;
  std::u16string lbltimeHint;
  bool lbltimeShowHint = false;

  // The window's own properties.
  int Left = 714, Top = 152;
  int Width = 181, Height = 89;
  Color WindowColor = clWhite;
  bool TransparentColor = true;
  Color TransparentColorValue = clWhite;
  bool AlphaBlend = false;
  std::uint8_t AlphaBlendValue = 255;

  std::u16string datestr;
  std::u16string datestr_old;
  std::u16string LastContract;

  // ---- start-up and closing ----
  void FormCreate();
  void FormShow();
  void FormCloseQuery();
  void N1Click();

  // ---- time display ----
  void Timer1Timer();
  void menudateClick();
  void menutimeClick();
  void menumiaoClick();
  void PopupMenu1Popup();

  // ---- layout and mouse ----
  void ArrangeLabels();
  void FormMouseWheelUp();
  void FormMouseWheelDown();
  void lbltimeMouseDown();
  void lbltimeMouseEnter();
  void lbltimeMouseLeave();
  void lblfeeMouseEnter();
  void lblfeeMouseLeave();

  // ---- settings ----
  void LoadSettings();
  void SaveSettings();
  void SaveAll();
  void EnsureOnScreen();
  std::u16string SettingsDir();

  // ---- background and stacking ----
  Color SampleBackground();
  void MatchBackground();
  void TimerBijiaoTimer();
  void TimerOnlyOneTimer();
  void menutoumingClick();

  // ---- fee ----
  void TimerFeeTimer();
  void ApplyFeeResult(const FeePollResult& result);
  void menufeeClick();
  void lblfeeClick();

  // ---- commands ----
  void N2Click();
  void N3Click();
  void N4Click();
  void N5Click();
  void N6Click();

  // ---- events from the window, routed to the handlers above ----
  // Runs a handler the way the window's event loop does: an Error ends the handler at the failing
  // step and is reported in a message box captioned with the application title.
  // Answers whether the handler ran to its end.
  template <class F> bool Run(F&& handler) {
    try {
      handler();
      return true;
    } catch (const Error& e) {
      ReportError(e.text());
      return false;
    }
  }
  void MenuCommand(int id);
  void MouseMove(Point client);   // pointer over the client area
  void MouseLeftWindow();         // pointer left the window
  void MouseDown(Point client);   // a button pressed that may drag
  void Click(Point client);       // a left click released over the same place
  void Wheel(int notches);        // positive: away from the user
  void Moved(int left, int top);  // the system moved the window
  void DpiChanged(int dpi);

  Rect Bounds() const { return {Left, Top, Left + Width, Top + Height}; }
  void SetBounds(int left, int top, int width, int height);

 private:
  void ReportError(const std::u16string& text);
  void SetWindowColor(Color c);
  void SetTransparentColorValue(Color c);
  void ApplyLayered();
  void SelectFormat(bool miao, bool time, bool date, std::u16string_view format);

  Ports ports_;
  bool overTime_ = false;  // pointer on lbltime
  bool overFee_ = false;   // pointer on lblfee
};

}  // namespace clk
