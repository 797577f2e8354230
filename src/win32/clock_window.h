// The clock window on Win32: registers the class "Tclockform", creates the borderless topmost tool
// window, turns its messages into calls of the clock model and paints the model's views through an
// off-screen buffer. One window per instance; `this` lives in GWLP_USERDATA from WM_NCCREATE to
// WM_NCDESTROY. It is the model's WindowPort and owns the model; what else the model talks to is
// handed in (src/app/main.cpp builds and wires it all).
#pragma once
#include <windows.h>

#include <memory>

#include "core/clock/clock_model.h"
#include "win32/handles.h"
#include "win32/second_pulse.h"
#include "win32/see_through_frame.h"
#include "win32/task_queue.h"
#include "win32/text_measurer.h"

namespace clk::win32 {

// Private messages of the window.
inline constexpr UINT WM_APP_TICK = WM_APP + 1;   // the second has changed, or a tick is asked for
inline constexpr UINT WM_APP_TASKS = WM_APP + 2;  // tasks from other threads wait in the queue

// The menu item id of a command, and back.
UINT MenuId(Command command);
std::optional<Command> CommandFromMenuId(UINT id);

// Builds the popup menu from the model's lines: separators, check marks, captions shown exactly as
// written ('&' doubled, so nothing is underlined).
unique_hmenu BuildPopupMenu(const std::vector<MenuEntry>& entries);

class ClockWindow final : public WindowPort {
 public:
  // Creates the window (hidden) and the clock model on `ports`, with the window itself as the model's
  // window and its own text measurer (painting shares its fonts): what `ports` says of those two is
  // not used. nullptr when the window cannot be created. Nothing runs until Start. `post` is how its
  // task queue posts to it.
  static std::unique_ptr<ClockWindow> Create(HINSTANCE instance, Ports ports, std::u16string siteHost,
                                             WindowTaskQueue::PostCall post = ::PostMessageW);
  ~ClockWindow() override;

  void Start();  // the model's start-up (settings, font, timers, the tick) and the tooltip
  void Show();   // shows the window without activating it and matches its background
  HWND Handle() const { return hwnd_; }
  ClockModel& Model() { return *model_; }
  // Where other threads hand results to the window's thread; it outlives the window safely.
  const std::shared_ptr<WindowTaskQueue>& Tasks() const { return tasks_; }
  // The picture last handed to the window in the see-through mode; nullptr in the opaque mode.
  const SeeThroughFrame* SeeThroughPicture() const { return seeThrough_.get(); }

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
  void StartTimer(Timer timer, int periodMs) override;
  void StopTimer(Timer timer) override;

 private:
  ClockWindow() = default;
  // No exception leaves a window procedure: the system's callers cannot pass it on. The model
  // handles its errors inside its entry points.
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept;
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) noexcept;

  void OnPaint();
  void Paint(HDC dc);
  void ShowSeeThrough();
  void OnTimer(UINT_PTR id);
  void OnMouseMove(Point p);
  void OnMouseLeave();
  bool OnSetCursor(LPARAM lp);
  void OnContextMenu(POINT screen);
  void OnMoved();
  void OnDpiChanged(WPARAM wp, LPARAM lp);
  void OnSettingChange(LPARAM lp);
  void OnTimeChange();
  void OnPowerBroadcast(WPARAM event);
  void OnClose();
  void OnQueryEndSession();
  void OnEndSession(bool ending);
  void OnDestroy();
  LRESULT OnStartedAgain();
  void OnNcDestroy();

  void CreateTooltip();
  void UpdateTooltip();
  std::wstring TooltipText() const;
  void ApplyTooltipFont(int dpi);

  HWND hwnd_ = nullptr;
  GdiTextMeasurer measurer_;
  TimeSource* time_ = nullptr;
  std::unique_ptr<ClockModel> model_;
  std::shared_ptr<WindowTaskQueue> tasks_;
  std::unique_ptr<SecondPulse> pulse_;
  bool tracking_ = false;  // WM_MOUSELEAVE asked for
  HWND tooltip_ = nullptr;  // a child of the window: destroyed with it
  unique_hfont tooltipFont_;
  std::wstring tooltipText_;
  std::unique_ptr<SeeThroughFrame> seeThrough_;  // the see-through mode's picture, while it is on
  COLORREF seeThroughColor_ = 0;                 // what is painted in it is transparent
  std::uint8_t opacity_ = 255;
};

}  // namespace clk::win32
