#include "win32/clock_window.h"

#include <commctrl.h>
#include <windowsx.h>

#include <utility>

#include "win32/single_instance.h"
#include "win32/system_functions.h"
#include "win32/wide_text.h"

namespace clk::win32 {

namespace {

constexpr int kDesignLeft = 714, kDesignTop = 152, kDesignWidth = 181, kDesignHeight = 89;
constexpr UINT kFirstMenuId = 100;
constexpr UINT_PTR kTooltipId = 1;
constexpr int kTooltipMaxWidth = 800;  // wide enough for the usage text's longest line
constexpr int kTooltipDelayMs = 500;

RECT ToRect(const clk::Rect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }
UINT_PTR TimerId(Timer timer) { return static_cast<UINT_PTR>(timer) + 1; }
constexpr Timer kTimers[] = {Timer::FeePoll, Timer::StackingCheck, Timer::FirstBackgroundMatch, Timer::Flash};

}  // namespace

UINT MenuId(Command command) { return kFirstMenuId + static_cast<UINT>(command); }

std::optional<Command> CommandFromMenuId(UINT id) {
  if (id < kFirstMenuId || id > MenuId(Command::Exit)) return std::nullopt;
  return static_cast<Command>(id - kFirstMenuId);
}

unique_hmenu BuildPopupMenu(const std::vector<MenuEntry>& entries) {
  unique_hmenu menu(::CreatePopupMenu());
  for (const MenuEntry& entry : entries) {
    if (entry.IsSeparator()) {
      ::AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
      continue;
    }
    std::u16string text;
    for (char16_t c : entry.caption) {
      text += c;
      if (c == u'&') text += u'&';  // shown as written, never an access key
    }
    ::AppendMenuW(menu.get(), MF_STRING | (entry.checked ? MF_CHECKED : MF_UNCHECKED), MenuId(*entry.command),
                  W(text));
  }
  return menu;
}

std::unique_ptr<ClockWindow> ClockWindow::Create(HINSTANCE instance, Ports ports, std::u16string siteHost,
                                                 WindowTaskQueue::PostCall post) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &ClockWindow::WndProc;
  wc.hInstance = instance;
  wc.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
  wc.hIconSm = wc.hIcon;
  wc.lpszClassName = W(kWindowClassName);
  // No class cursor: WM_SETCURSOR picks one per label. No background brush: painting covers all.
  if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;

  std::unique_ptr<ClockWindow> self(new ClockWindow());
  // A borderless popup; the tool-window style keeps it off the taskbar and out of the task
  // switcher, and it is topmost from its creation.
  if (!::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, wc.lpszClassName, L"", WS_POPUP, kDesignLeft,
                         kDesignTop, kDesignWidth, kDesignHeight, nullptr, nullptr, instance, self.get()))
    return nullptr;
  self->tasks_ = std::make_shared<WindowTaskQueue>(self->hwnd_, WM_APP_TASKS, post);
  self->time_ = ports.time;
  ports.window = self.get();
  ports.measurer = &self->measurer_;
  self->model_ = std::make_unique<ClockModel>(ports, std::move(siteHost));
  return self;
}

void ClockWindow::Start() {
  model_->Start();
  CreateTooltip();
}

ClockWindow::~ClockWindow() {
  pulse_.reset();
  if (hwnd_) ::DestroyWindow(hwnd_);
}

void ClockWindow::Show() {
  if (!hwnd_) return;
  ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
  model_->OnShown();
  ::UpdateWindow(hwnd_);
}

// ---- WindowPort ----

void ClockWindow::SetBounds(const clk::Rect& r) {
  if (!hwnd_) return;
  ::SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  if (seeThrough_) ShowSeeThrough();  // the picture takes the new size at once, not at the next paint
}

void ClockWindow::Invalidate() {
  if (!hwnd_) return;
  ::InvalidateRect(hwnd_, nullptr, FALSE);
  UpdateTooltip();
}

void ClockWindow::SetLayered(bool colorKey, bool alpha, Color key, std::uint8_t opacity) {
  if (!hwnd_) return;
  // The see-through mode (a colour key) is shown with per-pixel alpha rather than the system's
  // colour key: the key colour's pixels are transparent all the same, and the text's antialiased
  // edges blend with what lies behind instead of keeping a fringe of the key colour.
  const bool seeThrough = colorKey;
  LONG_PTR ex = ::GetWindowLongPtrW(hwnd_, GWL_EXSTYLE);
  // A window layered through SetLayeredWindowAttributes refuses UpdateLayeredWindow, and the other
  // way round, until its layered style has been taken off and set again.
  if ((ex & WS_EX_LAYERED) && (!(colorKey || alpha) || seeThrough != (seeThrough_ != nullptr))) {
    ex &= ~static_cast<LONG_PTR>(WS_EX_LAYERED);
    ::SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, ex);
    if (!(colorKey || alpha))
      ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
  }
  if (!seeThrough) seeThrough_.reset();
  if (!(colorKey || alpha)) return;
  if (!(ex & WS_EX_LAYERED)) ::SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, ex | WS_EX_LAYERED);
  if (seeThrough) {
    if (!seeThrough_) seeThrough_ = std::make_unique<SeeThroughFrame>();
    seeThroughColor_ = ToColorRef(key);
    opacity_ = alpha ? opacity : 255;
    ShowSeeThrough();  // a layered window shows nothing until it has been handed a picture
  } else {
    ::SetLayeredWindowAttributes(hwnd_, 0, opacity, LWA_ALPHA);
  }
}

void ClockWindow::LiftToTop() {
  if (!hwnd_) return;
  // Never activates: the trader's keystrokes stay with the window that has them. Whether the lift
  // took is seen by the next watchdog tick, which tries again.
  ::SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void ClockWindow::BeginSystemMove() {
  if (!hwnd_) return;
  ::ReleaseCapture();
  ::SendMessageW(hwnd_, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
}

int ClockWindow::Dpi() {
  const UINT dpi = hwnd_ ? static_cast<UINT>(WindowDpi(hwnd_)) : 0;
  return dpi ? static_cast<int>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

void ClockWindow::Close() {
  if (hwnd_) ::SendMessageW(hwnd_, WM_CLOSE, 0, 0);
}

void ClockWindow::SetTickRunning(bool running) {
  if (running) {
    if (!pulse_ && hwnd_) {
      // The pulse follows the seconds of the time the clock shows.
      SecondPulse::ReadTicks now = PreciseNow100ns;
      if (time_) now = [time = time_] { return time->UtcTicks(); };
      pulse_ = std::make_unique<SecondPulse>(hwnd_, WM_APP_TICK, std::move(now));
    }
    RequestTick();
  } else {
    pulse_.reset();
  }
}

void ClockWindow::RequestTick() {
  // The time may have moved (a set clock, a new network offset): the pulse finds the next second
  // boundary afresh as well.
  if (pulse_) pulse_->Resync();
  if (hwnd_) ::PostMessageW(hwnd_, WM_APP_TICK, 0, 0);
}

void ClockWindow::StartTimer(Timer timer, int periodMs) {
  if (hwnd_) ::SetTimer(hwnd_, TimerId(timer), static_cast<UINT>(periodMs), nullptr);
}

void ClockWindow::StopTimer(Timer timer) {
  if (hwnd_) ::KillTimer(hwnd_, TimerId(timer));
}

// ---- tooltip ----

void ClockWindow::CreateTooltip() {
  const TooltipStyle& style = model_->Tooltip();
  if (!hwnd_ || !style.shown) return;
  tooltip_ = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, TOOLTIPS_CLASSW, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, nullptr, nullptr);
  if (!tooltip_) return;
  tooltipText_ = TooltipText();
  TTTOOLINFOW ti{};
  ti.cbSize = TTTOOLINFOW_V2_SIZE;
  ti.uFlags = TTF_SUBCLASS;
  ti.hwnd = hwnd_;
  ti.uId = kTooltipId;
  ti.rect = ToRect(model_->TimeLabel().Bounds());
  ti.lpszText = tooltipText_.data();
  ::SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  ::SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, kTooltipMaxWidth);  // several lines
  ::SendMessageW(tooltip_, TTM_SETDELAYTIME, TTDT_INITIAL, kTooltipDelayMs);
  ::SendMessageW(tooltip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, style.hidePauseMs);
  // Plain tooltips take these colours; with visual styles the theme draws its own background.
  ::SendMessageW(tooltip_, TTM_SETTIPBKCOLOR, ToColorRef(style.background), 0);
  ::SendMessageW(tooltip_, TTM_SETTIPTEXTCOLOR, ToColorRef(style.textColor), 0);
  ApplyTooltipFont(Dpi());
}

void ClockWindow::ApplyTooltipFont(int dpi) {
  if (!tooltip_) return;
  NONCLIENTMETRICSW ncm{};
  ncm.cbSize = sizeof ncm;
  if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0)) return;
  LOGFONTW lf = ncm.lfStatusFont;
  lf.lfHeight = -MulDivRound(model_->Tooltip().fontSizePt, dpi, 72);
  unique_hfont font(::CreateFontIndirectW(&lf));
  if (!font) return;
  ::SendMessageW(tooltip_, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
  tooltipFont_ = std::move(font);  // the old font goes only once the tooltip no longer uses it
}

// The tooltip's text in the form the control measures: the model separates lines with a lone CR,
// the tooltip wants CR LF.
std::wstring ClockWindow::TooltipText() const {
  std::wstring text;
  for (char16_t c : model_->Tooltip().text) {
    text += static_cast<wchar_t>(c);
    if (c == u'\r') text += L'\n';
  }
  return text;
}

void ClockWindow::UpdateTooltip() {
  if (!tooltip_) return;
  TTTOOLINFOW ti{};
  ti.cbSize = TTTOOLINFOW_V2_SIZE;
  ti.hwnd = hwnd_;
  ti.uId = kTooltipId;
  ti.rect = ToRect(model_->TimeLabel().Bounds());
  ::SendMessageW(tooltip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&ti));
  if (std::wstring text = TooltipText(); text != tooltipText_) {
    tooltipText_ = std::move(text);
    ti.lpszText = tooltipText_.data();
    ::SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
  }
}

// ---- painting ----

void ClockWindow::OnPaint() {
  paint_scope ps(hwnd_);
  // See-through, the window shows the picture it is handed, not what is drawn into its DC.
  if (seeThrough_) {
    ShowSeeThrough();
  } else {
    Paint(ps.dc());
  }
}

void ClockWindow::ShowSeeThrough() {
  RECT wr;
  if (!::GetWindowRect(hwnd_, &wr)) return;
  if (seeThrough_->Compose(*model_, wr.right - wr.left, wr.bottom - wr.top, seeThroughColor_, opacity_))
    seeThrough_->Present(hwnd_, POINT{wr.left, wr.top});
}

void ClockWindow::Paint(HDC dc) {
  RECT client;
  ::GetClientRect(hwnd_, &client);
  const int w = client.right, h = client.bottom;
  if (w <= 0 || h <= 0) return;
  // Drawn off-screen and copied in one go: the second's change never flickers.
  unique_hdc mem(::CreateCompatibleDC(dc));
  unique_hbitmap bitmap(::CreateCompatibleBitmap(dc, w, h));
  select_object selBitmap(mem.get(), bitmap.get());
  unique_hbrush back(::CreateSolidBrush(ToColorRef(model_->Background())));
  ::FillRect(mem.get(), &client, back.get());
  ::SetBkMode(mem.get(), TRANSPARENT);
  for (const Label* label :
       {&model_->TimeLabel(), &model_->FeeLabel(), &model_->TradingLineLabel(), &model_->FeeNoteLabel()}) {
    if (!label->visible) continue;
    RECT r = ToRect(label->Bounds());
    Color fill = label->color, text = label->GetFont().color;
    // A second start's flash: the time reversed.
    const bool reversed = label == &model_->TimeLabel() && model_->TimeReversed();
    if (reversed) std::swap(fill, text);
    if (!label->transparent || reversed) {
      unique_hbrush brush(::CreateSolidBrush(ToColorRef(fill)));
      ::FillRect(mem.get(), &r, brush.get());
    }
    select_object selFont(mem.get(), measurer_.Fonts().Get(label->GetFont()));
    ::SetTextColor(mem.get(), ToColorRef(text));
    const UINT align = label->alignment == Alignment::Center ? DT_CENTER : DT_LEFT;
    ::DrawTextW(mem.get(), W(label->Caption()), static_cast<int>(label->Caption().size()), &r,
                DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS | align);
  }
  ::BitBlt(dc, 0, 0, w, h, mem.get(), 0, 0, SRCCOPY);
}

// ---- messages ----

LRESULT CALLBACK ClockWindow::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  ClockWindow* self;
  if (msg == WM_NCCREATE) {
    self = static_cast<ClockWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    self->hwnd_ = hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  } else {
    self = reinterpret_cast<ClockWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  if (self && msg == WM_NCDESTROY) {
    self->OnNcDestroy();
    return ::DefWindowProcW(hwnd, msg, wp, lp);
  }
  // Until the model exists (messages of the window's creation) the system's defaults answer.
  if (!self || !self->model_) return ::DefWindowProcW(hwnd, msg, wp, lp);
  return self->HandleMessage(msg, wp, lp);
}

LRESULT ClockWindow::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) noexcept {
  const Point at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  switch (msg) {
    case WM_PAINT: OnPaint(); return 0;
    case WM_PRINTCLIENT: Paint(reinterpret_cast<HDC>(wp)); return 0;
    case WM_ERASEBKGND: return 1;  // painting covers everything
    case WM_APP_TICK:
      tasks_->RunStranded();
      model_->OnSecond();
      return 0;
    case WM_APP_TASKS: tasks_->RunPending(); return 0;
    case WM_TIMER: OnTimer(wp); return 0;
    case WM_MOUSEMOVE: OnMouseMove(at); return 0;
    case WM_MOUSELEAVE: OnMouseLeave(); return 0;
    case WM_LBUTTONDOWN: model_->OnButtonDown(at, MouseButton::Left); return 0;
    case WM_MBUTTONDOWN: model_->OnButtonDown(at, MouseButton::Middle); return 0;
    case WM_LBUTTONUP: model_->OnButtonUp(at); return 0;
    case WM_CONTEXTMENU: OnContextMenu(POINT{at.x, at.y}); return 0;
    case WM_MOUSEWHEEL: model_->OnWheel(GET_WHEEL_DELTA_WPARAM(wp)); return 0;
    case WM_SETCURSOR: if (OnSetCursor(lp)) return TRUE; break;
    case WM_MOVE: OnMoved(); return 0;
    case WM_DPICHANGED: OnDpiChanged(wp, lp); return 0;
    case WM_SETTINGCHANGE: OnSettingChange(lp); break;
    case WM_TIMECHANGE: OnTimeChange(); return 0;
    case WM_POWERBROADCAST: OnPowerBroadcast(wp); return TRUE;
    case WM_CLOSE: OnClose(); return 0;
    case WM_QUERYENDSESSION: OnQueryEndSession(); return TRUE;  // never holds up a shutdown
    case WM_ENDSESSION: OnEndSession(wp != FALSE); return 0;
    case WM_DESTROY: OnDestroy(); return 0;
    default: break;
  }
  if (msg == ComeIntoViewMessage() && msg != 0) return OnStartedAgain();
  return ::DefWindowProcW(hwnd_, msg, wp, lp);
}

LRESULT ClockWindow::OnStartedAgain() {
  // Hidden or minimised by another program: shown again, still without taking the focus.
  if (!::IsWindowVisible(hwnd_) || ::IsIconic(hwnd_)) ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
  model_->OnStartedAgain();
  return kComeIntoViewAnswer;  // tells the second start that the clock has heard it
}

void ClockWindow::OnTimer(UINT_PTR id) {
  tasks_->RunStranded();
  for (Timer timer : kTimers)
    if (TimerId(timer) == id) model_->OnTimer(timer);
}

void ClockWindow::OnMouseMove(Point p) {
  if (!tracking_) {
    TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, hwnd_, 0};
    tracking_ = ::TrackMouseEvent(&tme) != FALSE;
  }
  model_->OnMouseMove(p);
}

void ClockWindow::OnMouseLeave() {
  tracking_ = false;
  model_->OnMouseLeave();
}

bool ClockWindow::OnSetCursor(LPARAM lp) {
  if (LOWORD(lp) != HTCLIENT) return false;
  POINT pt;
  ::GetCursorPos(&pt);
  ::ScreenToClient(hwnd_, &pt);
  const wchar_t* cursor = IDC_ARROW;
  switch (model_->CursorAt({pt.x, pt.y})) {
    case Cursor::Move: cursor = IDC_SIZEALL; break;
    case Cursor::Hand: cursor = IDC_HAND; break;
    case Cursor::Arrow: break;
  }
  ::SetCursor(::LoadCursorW(nullptr, cursor));
  return true;
}

void ClockWindow::OnContextMenu(POINT pt) {
  if (pt.x == -1 && pt.y == -1) pt = POINT{model_->Bounds().left, model_->Bounds().top};  // from the keyboard
  model_->OnMenuOpening();
  unique_hmenu menu = BuildPopupMenu(model_->Menu());
  // The user opened the menu: the clock may take the foreground so the menu closes properly.
  ::SetForegroundWindow(hwnd_);
  const UINT id = static_cast<UINT>(
      ::TrackPopupMenuEx(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, pt.x, pt.y, hwnd_, nullptr));
  ::PostMessageW(hwnd_, WM_NULL, 0, 0);
  if (const auto command = CommandFromMenuId(id)) model_->OnCommand(*command);
}

void ClockWindow::OnMoved() {
  RECT wr;
  ::GetWindowRect(hwnd_, &wr);
  model_->OnMoved({wr.left, wr.top});
}

void ClockWindow::OnDpiChanged(WPARAM wp, LPARAM lp) {
  const auto* suggested = reinterpret_cast<const RECT*>(lp);
  model_->OnDpiChanged(HIWORD(wp), {suggested->left, suggested->top});
  ApplyTooltipFont(HIWORD(wp));
}

void ClockWindow::OnSettingChange(LPARAM lp) {
  if (lp && std::wstring_view(reinterpret_cast<const wchar_t*>(lp)) == L"intl") {
    model_->OnLocaleChanged();
  }
}

void ClockWindow::OnTimeChange() { model_->OnTimeChanged(); }

void ClockWindow::OnPowerBroadcast(WPARAM event) {
  if (event == PBT_APMRESUMEAUTOMATIC) model_->OnResumed();
}

void ClockWindow::OnClose() {
  if (model_->OnCloseRequest()) ::DestroyWindow(hwnd_);
}

void ClockWindow::OnQueryEndSession() { model_->OnSessionEnding(); }

void ClockWindow::OnEndSession(bool ending) {
  if (ending) {
    ::DestroyWindow(hwnd_);
  } else {
    model_->OnSessionEndCancelled();
  }
}

void ClockWindow::OnDestroy() {
  for (Timer timer : kTimers) StopTimer(timer);
  pulse_.reset();
  ::PostQuitMessage(0);
}

void ClockWindow::OnNcDestroy() {
  ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  if (tasks_) tasks_->Close();
  hwnd_ = nullptr;
  tooltip_ = nullptr;
}

}  // namespace clk::win32
