// The clock window's components, start-up, closing, the time display and the event routing.
#include "core/clock/clock.h"

#include "core/clock/time_format.h"
#include "core/settings/font_file.h"
#include "core/ui/text.h"

namespace clk {

const std::u16string_view kUsageText =
    u"使用说明V3：\r"
    u"1，可以显示多种时间格式、可以只显示秒跳动；\r"
    u"2，滚动鼠标滚轮，调整字体大小；\r"
    u"3，鼠标右键：可以调整字体和颜色、以及关闭我\r"
    u"4，按住我，可以拖动到任何地方\r"
    u"5，可以显示当前文华财经行情软件正在浏览的合约手续费\r"
    u"6，你做的任何操作都会保存起来，下次自动按照你设置的方式显示！";

const std::u16string_view kWheelMessage = u"不要再缩了，再缩就看不见我了!";

namespace {

Font DesignFont(int points, Color color) {
  Font f;
  f.name = u"微软雅黑";
  f.pixelsPerInch = 96;
  f.SetSize(points);
  f.color = color;
  f.charset = kDefaultCharset;
  return f;
}

std::u16string SiteCaption() { return u"veltrano(" + FromUtf8(CLOCK_SITE_HOST) + u")-更多期货小工具"; }

}  // namespace

Tclockform::Tclockform(const Ports& ports)
    : lbltime(ports.measurer), lblfee(ports.measurer), lblfeedesc(ports.measurer), ports_(ports) {
  // The form as designed: what start-up does not replace stays like this.
  lbltime.left = 0;
  lbltime.top = 0;
  lbltime.alignment = Alignment::Center;
  lbltime.color = clWhite;
  lbltime.transparent = false;
  lbltime.SetFont(DesignFont(24, clRed));
  lbltime.SetCaption(u"08:22:22");

  lblfee.left = 0;
  lblfee.top = 36;
  lblfee.alignment = Alignment::Center;
  lblfee.transparent = true;
  lblfee.color = WindowColor;
  lblfee.SetFont(DesignFont(8, clWindowText));
  lblfee.SetCaption(u"");

  lblfeedesc.left = 72;
  lblfeedesc.top = 40;
  lblfeedesc.transparent = true;
  lblfeedesc.visible = false;
  lblfeedesc.SetFont(DesignFont(8, clHighlight));
  lblfeedesc.SetCaption(u"");

  const struct { MenuItem* item; int id; const char16_t* caption; } items[] = {
      {&N6, kIdN6, u"使用说明"},
      {&N9, kIdN9, u"-"},
      {&N2, kIdN2, u"切换颜色"},
      {&N4, kIdN4, u"切换字体"},
      {&N7, kIdN7, u"-"},
      {&menudate, kIdMenuDate, u"显示格式：2023-09-10 周日 11:58:15"},
      {&menutime, kIdMenuTime, u"显示格式：11:58:15"},
      {&menumiao, kIdMenuMiao, u"显示格式：15（只显示秒钟）"},
      {&N8, kIdN8, u"-"},
      {&menutouming, kIdMenuTouming, u"底色透明(选中后，录屏软件可能无法录制此悬浮时间)"},
      {&menufee, kIdMenuFee, u"显示手续费"},
      {&N3, kIdN3, u""},
      {&N5, kIdN5, u"期货手续费列表（每天与交易所同步更新）"},
      {&N10, kIdN10, u"-"},
      {&N1, kIdN1, u"退出时钟"},
  };
  for (const auto& it : items) {
    it.item->id = it.id;
    it.item->caption = it.caption;
    PopupMenu1.push_back(it.item);
  }
  N3.caption = SiteCaption();

  // The design is drawn at 96 dpi; the fonts keep their point sizes at the window's dpi.
  if (const int dpi = ports_.window ? ports_.window->Dpi() : 96; dpi != 96) {
    lbltime.SetPixelsPerInch(dpi);
    lblfee.SetPixelsPerInch(dpi);
    lblfeedesc.SetPixelsPerInch(dpi);
  }
}

void Tclockform::FormCreate() {
  Application.hintColor = clBtnFace;
  Application.hintFontColor = clBlack;
  Application.hintFontSize = 10;
  lbltimeHint = std::u16string(kUsageText);
  lbltimeShowHint = true;
  Application.hintHidePause = 20000;
  // Double buffering and the absence of any taskbar button are the Win32 layer's: it paints through
  // an off-screen buffer, and the window is an ownerless tool window.
  lbltime.left = 0;
  lbltime.top = 0;
  // A settings or font file that cannot be read is reported, and start-up goes on without it: the
  // clock must tick whatever its files hold.
  Run([&] { LoadSettings(); });
  EnsureOnScreen();
  if (!menumiao.checked && !menudate.checked) menutime.checked = true;
  datestr = kFormatTime;
  if (menumiao.checked) datestr = kFormatSeconds;
  if (menudate.checked) datestr = kFormatDate;
  datestr_old.clear();
  Run([&] {
    Font font = lbltime.GetFont();
    LoadFontFile(SettingsDir() + kFontFileName, font, *ports_.files, ports_.screen->SystemDpi());
    lbltime.SetFont(font);
  });
  TransparentColor = menutouming.checked;
  ApplyLayered();
  lblfee.visible = menufee.checked;
  Timer1Enabled = true;
  ports_.window->SetTickRunning(true);
  ArrangeLabels();
}

void Tclockform::FormShow() { MatchBackground(); }

void Tclockform::FormCloseQuery() {
  Timer1Enabled = false;
  ports_.window->SetTickRunning(false);
  try {
    SaveAll();
  } catch (const Error&) {
    // The close does not happen; the clock stays and must not stand still.
    Timer1Enabled = true;
    ports_.window->SetTickRunning(true);
    throw;
  }
}

void Tclockform::N1Click() {
  Timer1Enabled = false;
  ports_.window->SetTickRunning(false);
  SaveAll();
  ports_.window->Close();
}

// ---- time display ----

void Tclockform::Timer1Timer() {
  const std::u16string text = FormatDateTime(datestr, ports_.clock->Now(), ports_.clock->CurrentLocale());
  if (text != lbltime.Caption()) {
    lbltime.SetCaption(text);
    ports_.window->Invalidate();
  }
  if (datestr != datestr_old) {
    ArrangeLabels();
    datestr_old = datestr;
  }
}

void Tclockform::SelectFormat(bool miao, bool time, bool date, std::u16string_view format) {
  menumiao.checked = miao;
  menutime.checked = time;
  menudate.checked = date;
  datestr = format;
  // The next tick shows the new format; ask for it now rather than at the next second.
  if (Timer1Enabled) ports_.window->RequestTick();
  SaveAll();
}

void Tclockform::menutimeClick() { SelectFormat(false, true, false, kFormatTime); }
void Tclockform::menudateClick() { SelectFormat(false, false, true, kFormatDate); }
void Tclockform::menumiaoClick() { SelectFormat(true, false, false, kFormatSeconds); }

void Tclockform::PopupMenu1Popup() {
  menumiao.caption = u"显示格式：" +
      FormatDateTime(kFormatSeconds, ports_.clock->Now(), ports_.clock->CurrentLocale()) + u"（只显示秒）";
  menutime.caption = u"显示格式：" +
      FormatDateTime(kFormatTime, ports_.clock->Now(), ports_.clock->CurrentLocale());
  menudate.caption = u"显示格式：" +
      FormatDateTime(kFormatDate, ports_.clock->Now(), ports_.clock->CurrentLocale());
}

// ---- event routing ----

void Tclockform::ReportError(const std::u16string& text) { ports_.dialogs->ShowMessage(text); }

void Tclockform::MenuCommand(int id) {
  Run([&] {
    switch (id) {
      case kIdN6: N6Click(); break;
      case kIdN2: N2Click(); break;
      case kIdN4: N4Click(); break;
      case kIdMenuDate: menudateClick(); break;
      case kIdMenuTime: menutimeClick(); break;
      case kIdMenuMiao: menumiaoClick(); break;
      case kIdMenuTouming: menutoumingClick(); break;
      case kIdMenuFee: menufeeClick(); break;
      case kIdN3: N3Click(); break;
      case kIdN5: N5Click(); break;
      case kIdN1: N1Click(); break;
      default: break;
    }
  });
}

void Tclockform::SetBounds(int left, int top, int width, int height) {
  if (left == Left && top == Top && width == Width && height == Height) return;
  Left = left;
  Top = top;
  Width = width;
  Height = height;
  ports_.window->SetBounds(Bounds());
  ports_.window->Invalidate();
}

void Tclockform::Moved(int left, int top) {
  Left = left;
  Top = top;
}

void Tclockform::DpiChanged(int dpi) {
  // The time keeps its size in points on a monitor of another dpi.
  lbltime.SetPixelsPerInch(dpi);
  lblfee.SetPixelsPerInch(dpi);
  lblfeedesc.SetPixelsPerInch(dpi);
  Run([&] { ArrangeLabels(); });
}

}  // namespace clk
