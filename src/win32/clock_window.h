// The clock window on Win32: registers the class "Tclockform", creates the borderless topmost tool
// window, turns its messages into calls of the core's handlers and paints the core's state through
// an off-screen buffer. One window per instance; `this` lives in GWLP_USERDATA from WM_NCCREATE to
// WM_NCDESTROY.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/clock/clock.h"
#include "win32/handles.h"
#include "win32/ports.h"
#include "win32/second_pulse.h"

namespace clk::win32 {

// Private messages of the window.
inline constexpr UINT WM_APP_TICK = WM_APP + 1;      // the second has changed, or a tick is asked for
inline constexpr UINT WM_APP_CALLBACK = WM_APP + 2;  // lParam: std::function<void()>* to run here

// Timer ids of the window.
enum TimerId : UINT_PTR { kTimerFee = 1, kTimerBijiao = 2, kTimerOnlyOne = 3 };

// Builds the popup menu from the core's items: separators, check marks, captions shown exactly as
// written ('&' doubled, so nothing is underlined).
unique_hmenu BuildPopupMenu(const std::vector<MenuItem*>& items);

struct ExternalPorts {
  FeePort* fee = nullptr;
  BrowserPort* browser = nullptr;
};

class ClockWindow final : public WindowPort {
 public:
  // Creates the window (hidden), then the clock form and its start-up; nullptr when the window
  // cannot be created.
  static std::unique_ptr<ClockWindow> Create(HINSTANCE instance, const ExternalPorts& ports);
  ~ClockWindow() override;

  void Show();  // shows the window without activating it and matches its background
  HWND Handle() const { return hwnd_; }
  Tclockform& Form() { return *form_; }

  // Runs `fn` on the window's thread (safe to call from any thread); false when the window is gone.
  static bool PostToWindow(HWND hwnd, std::function<void()> fn);

  // WindowPort
  void SetBounds(const Rect& r) override;
  void Invalidate() override;
  void SetLayered(bool colorKey, bool alpha, Color key, std::uint8_t opacity) override;
  void LiftToTop() override;
  void BeginSystemMove() override;
  int Dpi() override;
  void Close() override;
  void SetTickRunning(bool running) override;
  void RequestTick() override;

 private:
  ClockWindow() = default;
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);
  void Paint(HDC dc);
  void OnContextMenu(POINT screen);
  void UpdateTooltip();
  void CreateTooltip();

  HWND hwnd_ = nullptr;
  Win32Clock clock_;
  GdiMeasurer measurer_;
  Win32Screen screen_;
  Win32Files files_;
  Win32Dialogs dialogs_;
  std::unique_ptr<Tclockform> form_;
  std::unique_ptr<SecondPulse> pulse_;
  bool tickRunning_ = false;
  bool tracking_ = false;  // WM_MOUSELEAVE asked for
  int wheelDelta_ = 0;
  std::optional<Point> feePress_;  // left button went down on the fee
  HWND tooltip_ = nullptr;
  unique_hfont tooltipFont_;
  std::u16string tooltipText_;
};

}  // namespace clk::win32
