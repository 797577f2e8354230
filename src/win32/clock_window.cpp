#include "win32/clock_window.h"

#include <commctrl.h>
#include <windowsx.h>

#include "win32/system_functions.h"

namespace clk::win32 {

namespace {

constexpr wchar_t kClassName[] = L"Tclockform";
constexpr int kDesignLeft = 714, kDesignTop = 152, kDesignWidth = 181, kDesignHeight = 89;

RECT ToRect(const clk::Rect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

}  // namespace

unique_hmenu BuildPopupMenu(const std::vector<MenuItem*>& items) {
  unique_hmenu menu(::CreatePopupMenu());
  for (const MenuItem* item : items) {
    if (item->IsSeparator()) {
      ::AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
      continue;
    }
    std::u16string text;
    for (char16_t c : item->caption) {
      text += c;
      if (c == u'&') text += u'&';  // shown as written, never an access key
    }
    ::AppendMenuW(menu.get(), MF_STRING | (item->checked ? MF_CHECKED : MF_UNCHECKED),
                  static_cast<UINT_PTR>(item->id), W(text));
  }
  return menu;
}

std::unique_ptr<ClockWindow> ClockWindow::Create(HINSTANCE instance, const ExternalPorts& ext) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &ClockWindow::WndProc;
  wc.hInstance = instance;
  wc.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
  wc.hIconSm = wc.hIcon;
  wc.lpszClassName = kClassName;
  // No class cursor: WM_SETCURSOR picks one per label. No background brush: painting covers all.
  if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;

  std::unique_ptr<ClockWindow> self(new ClockWindow());
  // A borderless popup; the tool-window style keeps it off the taskbar and out of the task
  // switcher, and it is topmost from its creation.
  if (!::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kClassName, L"", WS_POPUP, kDesignLeft, kDesignTop,
                         kDesignWidth, kDesignHeight, nullptr, nullptr, instance, self.get()))
    return nullptr;
  self->dialogs_.SetOwner(self->hwnd_);

  Ports ports;
  ports.clock = &self->clock_;
  ports.measurer = &self->measurer_;
  ports.screen = &self->screen_;
  ports.window = self.get();
  ports.dialogs = &self->dialogs_;
  ports.files = &self->files_;
  ports.browser = ext.browser;
  ports.fee = ext.fee;
  self->form_ = std::make_unique<Tclockform>(ports);
  ::SetTimer(self->hwnd_, kTimerFee, kTimerFeeInterval, nullptr);
  ::SetTimer(self->hwnd_, kTimerBijiao, kTimerBijiaoInterval, nullptr);
  ::SetTimer(self->hwnd_, kTimerOnlyOne, kTimerOnlyOneInterval, nullptr);
  Tclockform& form = *self->form_;
  form.Run([&] { form.FormCreate(); });
  self->CreateTooltip();
  return self;
}

ClockWindow::~ClockWindow() {
  pulse_.reset();
  if (hwnd_) ::DestroyWindow(hwnd_);
}

void ClockWindow::Show() {
  if (!hwnd_) return;
  ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
  form_->Run([&] { form_->FormShow(); });
  ::UpdateWindow(hwnd_);
}

bool ClockWindow::PostToWindow(HWND hwnd, std::function<void()> fn) {
  auto* heap = new std::function<void()>(std::move(fn));
  if (hwnd && ::PostMessageW(hwnd, WM_APP_CALLBACK, 0, reinterpret_cast<LPARAM>(heap))) return true;
  delete heap;
  return false;
}

// ---- WindowPort ----

void ClockWindow::SetBounds(const clk::Rect& r) {
  if (!hwnd_) return;
  ::SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void ClockWindow::Invalidate() {
  if (!hwnd_) return;
  ::InvalidateRect(hwnd_, nullptr, FALSE);
  UpdateTooltip();
}

void ClockWindow::SetLayered(bool colorKey, bool alpha, Color key, std::uint8_t opacity) {
  if (!hwnd_) return;
  const LONG_PTR ex = ::GetWindowLongPtrW(hwnd_, GWL_EXSTYLE);
  if (colorKey || alpha) {
    if (!(ex & WS_EX_LAYERED)) ::SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, ex | WS_EX_LAYERED);
    ::SetLayeredWindowAttributes(hwnd_, ToColorRef(key), opacity,
                                 (alpha ? LWA_ALPHA : 0) | (colorKey ? LWA_COLORKEY : 0));
  } else if (ex & WS_EX_LAYERED) {
    ::SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, ex & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
    ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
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
  tickRunning_ = running;
  if (running) {
    if (!pulse_ && hwnd_) pulse_ = std::make_unique<SecondPulse>(hwnd_, WM_APP_TICK);
    RequestTick();
  } else {
    pulse_.reset();
  }
}

void ClockWindow::RequestTick() {
  if (hwnd_) ::PostMessageW(hwnd_, WM_APP_TICK, 0, 0);
}

// ---- tooltip ----

void ClockWindow::CreateTooltip() {
  if (!hwnd_ || !form_->lbltimeShowHint) return;
  tooltip_ = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, TOOLTIPS_CLASSW, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, nullptr, nullptr);
  if (!tooltip_) return;
  const ApplicationState& app = form_->Application;
  // The usage text separates its lines with a lone CR; the tooltip measures lines by CR LF.
  for (char16_t c : form_->lbltimeHint) {
    tooltipText_ += c;
    if (c == u'\r') tooltipText_ += u'\n';
  }
  TTTOOLINFOW ti{};
  ti.cbSize = TTTOOLINFOW_V2_SIZE;
  ti.uFlags = TTF_SUBCLASS;
  ti.hwnd = hwnd_;
  ti.uId = 1;
  ti.rect = ToRect(form_->lbltime.Bounds());
  ti.lpszText = const_cast<wchar_t*>(W(tooltipText_));
  ::SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  ::SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 800);  // several lines
  ::SendMessageW(tooltip_, TTM_SETDELAYTIME, TTDT_INITIAL, 500);
  ::SendMessageW(tooltip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, app.hintHidePause);
  // Plain tooltips take these colours; with visual styles the theme draws its own background.
  ::SendMessageW(tooltip_, TTM_SETTIPBKCOLOR, ToColorRef(app.hintColor), 0);
  ::SendMessageW(tooltip_, TTM_SETTIPTEXTCOLOR, ToColorRef(app.hintFontColor), 0);
  NONCLIENTMETRICSW ncm{};
  ncm.cbSize = sizeof ncm;
  if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0)) {
    LOGFONTW lf = ncm.lfStatusFont;
    lf.lfHeight = -MulDiv(app.hintFontSize, Dpi(), 72);
    tooltipFont_.reset(::CreateFontIndirectW(&lf));
    ::SendMessageW(tooltip_, WM_SETFONT, reinterpret_cast<WPARAM>(tooltipFont_.get()), FALSE);
  }
}

void ClockWindow::UpdateTooltip() {
  if (!tooltip_) return;
  TTTOOLINFOW ti{};
  ti.cbSize = TTTOOLINFOW_V2_SIZE;
  ti.hwnd = hwnd_;
  ti.uId = 1;
  ti.rect = ToRect(form_->lbltime.Bounds());
  ::SendMessageW(tooltip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&ti));
}

// ---- painting ----

void ClockWindow::Paint(HDC dc) {
  RECT client;
  ::GetClientRect(hwnd_, &client);
  const int w = client.right, h = client.bottom;
  if (w <= 0 || h <= 0) return;
  // Drawn off-screen and copied in one go: the second's change never flickers.
  unique_hdc mem(::CreateCompatibleDC(dc));
  unique_hbitmap bitmap(::CreateCompatibleBitmap(dc, w, h));
  select_object selBitmap(mem.get(), bitmap.get());
  unique_hbrush back(::CreateSolidBrush(ToColorRef(form_->WindowColor)));
  ::FillRect(mem.get(), &client, back.get());
  ::SetBkMode(mem.get(), TRANSPARENT);
  for (const Label* label : {&form_->lbltime, &form_->lblfee, &form_->lblfeedesc}) {
    if (!label->visible) continue;
    RECT r = ToRect(label->Bounds());
    if (!label->transparent) {
      unique_hbrush brush(::CreateSolidBrush(ToColorRef(label->color)));
      ::FillRect(mem.get(), &r, brush.get());
    }
    select_object selFont(mem.get(), measurer_.Fonts().Get(label->GetFont()));
    ::SetTextColor(mem.get(), ToColorRef(label->GetFont().color));
    const UINT align = label->alignment == Alignment::Center ? DT_CENTER : DT_LEFT;
    ::DrawTextW(mem.get(), W(label->Caption()), static_cast<int>(label->Caption().size()), &r,
                DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS | align);
  }
  ::BitBlt(dc, 0, 0, w, h, mem.get(), 0, 0, SRCCOPY);
}

// ---- messages ----

LRESULT CALLBACK ClockWindow::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  ClockWindow* self;
  if (msg == WM_NCCREATE) {
    self = static_cast<ClockWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    self->hwnd_ = hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  } else {
    self = reinterpret_cast<ClockWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  if (msg == WM_NCDESTROY && self) {
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    self->tooltip_ = nullptr;
    return ::DefWindowProcW(hwnd, msg, wp, lp);
  }
  if (!self || !self->form_) return ::DefWindowProcW(hwnd, msg, wp, lp);
  return self->HandleMessage(msg, wp, lp);
}

void ClockWindow::OnContextMenu(POINT pt) {
  if (pt.x == -1 && pt.y == -1) pt = POINT{form_->Left, form_->Top};  // from the keyboard
  form_->Run([&] { form_->PopupMenu1Popup(); });
  unique_hmenu menu = BuildPopupMenu(form_->PopupMenu1);
  // The user opened the menu: the clock may take the foreground so the menu closes properly.
  ::SetForegroundWindow(hwnd_);
  const int cmd = static_cast<int>(::TrackPopupMenuEx(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                                      pt.x, pt.y, hwnd_, nullptr));
  ::PostMessageW(hwnd_, WM_NULL, 0, 0);
  if (cmd) form_->MenuCommand(cmd);
}

LRESULT ClockWindow::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  Tclockform& form = *form_;
  const HWND hwnd = hwnd_;
  switch (msg) {
    case WM_PAINT: {
      paint_scope ps(hwnd);
      Paint(ps.dc());
      return 0;
    }
    case WM_PRINTCLIENT:
      Paint(reinterpret_cast<HDC>(wp));
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_APP_TICK:
      if (tickRunning_) form.Run([&] { form.Timer1Timer(); });
      return 0;
    case WM_APP_CALLBACK: {
      std::unique_ptr<std::function<void()>> fn(reinterpret_cast<std::function<void()>*>(lp));
      if (fn && *fn) (*fn)();
      return 0;
    }
    case WM_TIMER:
      switch (wp) {
        case kTimerFee: form.Run([&] { form.TimerFeeTimer(); }); break;
        case kTimerBijiao: form.Run([&] { form.TimerBijiaoTimer(); }); break;
        case kTimerOnlyOne:
          ::KillTimer(hwnd, kTimerOnlyOne);
          form.Run([&] { form.TimerOnlyOneTimer(); });
          break;
        default: break;
      }
      return 0;
    case WM_MOUSEMOVE:
      if (!tracking_) {
        TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, hwnd, 0};
        tracking_ = ::TrackMouseEvent(&tme) != FALSE;
      }
      form.MouseMove({GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      return 0;
    case WM_MOUSELEAVE:
      tracking_ = false;
      form.MouseLeftWindow();
      return 0;
    case WM_LBUTTONDOWN: {
      const Point p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      feePress_.reset();
      if (form.lblfee.Contains(p)) feePress_ = p;
      form.MouseDown(p);
      return 0;
    }
    case WM_LBUTTONUP: {
      const Point p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      if (feePress_ && form.lblfee.Contains(p)) form.Click(p);
      feePress_.reset();
      return 0;
    }
    case WM_MBUTTONDOWN:
      // Left and middle buttons drag; the right button is kept for the context menu.
      form.MouseDown({GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      return 0;
    case WM_CONTEXTMENU:
      OnContextMenu(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      return 0;
    case WM_MOUSEWHEEL: {
      wheelDelta_ += GET_WHEEL_DELTA_WPARAM(wp);
      const int notches = wheelDelta_ / WHEEL_DELTA;
      wheelDelta_ -= notches * WHEEL_DELTA;
      if (notches) form.Wheel(notches);
      return 0;
    }
    case WM_SETCURSOR:
      if (LOWORD(lp) == HTCLIENT) {
        POINT pt;
        ::GetCursorPos(&pt);
        ::ScreenToClient(hwnd, &pt);
        const Point p{pt.x, pt.y};
        const wchar_t* cursor = form.lbltime.Contains(p) ? IDC_SIZEALL : form.lblfee.Contains(p) ? IDC_HAND : IDC_ARROW;
        ::SetCursor(::LoadCursorW(nullptr, cursor));
        return TRUE;
      }
      break;
    case WM_MOVE: {
      RECT wr;
      ::GetWindowRect(hwnd, &wr);
      form.Moved(wr.left, wr.top);
      return 0;
    }
    case WM_DPICHANGED:
      form.DpiChanged(HIWORD(wp));
      return 0;
    case WM_SETTINGCHANGE:
      if (lp && std::wstring_view(reinterpret_cast<const wchar_t*>(lp)) == L"intl") {
        clock_.RefreshLocale();
        RequestTick();
      }
      break;
    case WM_TIMECHANGE:
      RequestTick();
      return 0;
    case WM_CLOSE:
      if (form.Run([&] { form.FormCloseQuery(); })) ::DestroyWindow(hwnd);
      return 0;
    case WM_QUERYENDSESSION:
      form.Run([&] { form.FormCloseQuery(); });
      return TRUE;
    case WM_ENDSESSION:
      if (wp) ::DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      ::KillTimer(hwnd, kTimerFee);
      ::KillTimer(hwnd, kTimerBijiao);
      ::KillTimer(hwnd, kTimerOnlyOne);
      pulse_.reset();
      ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace clk::win32
