// probe screen-text CLASS FACE POINTS TEXT [--bold] [--colour #RRGGBB] [--timeout MS] [--every MS]
//
// Whether TEXT stands on the screen inside the first visible top-level window of CLASS, drawn in the
// font FACE of POINTS points (at the screen's dpi, regular or --bold). The probe grabs the window's
// pixels from the screen, takes their most common colour as the background and the text's colour from
// --colour (default: the most common colour that stands out from the background), draws TEXT in those
// colours the way the clock draws its labels (into a bitmap compatible with the screen), and looks for
// the drawing among the grabbed pixels: over the drawing's whole ink box, the pixels must match, give or
// take 1 % of the ink pixels (anti-aliased edges). So "00:00:03" is not found where the screen shows
// "00:00:08", nor a text that the window does not show in that font.
// Looks again every MS milliseconds (default 20) until TIMEOUT_MS (default 0: once) have passed.
// Prints found=1 x= y= (the ink box's top-left corner on the screen) at_unix_ms= (when the grab that
// showed it was taken) looks=N, or found=0 looks=N and exit status 1; 2 on bad usage.
#include "screen_text.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <unordered_map>

namespace {

struct Bitmap {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, top-down
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Draws into a bitmap compatible with the screen, as the clock paints its labels (text drawn into a
// device-independent bitmap is rasterised differently under Wine), and reads its pixels back.
template <class Draw>
Bitmap Render(HDC source, int width, int height, Draw draw) {
  HDC mem = CreateCompatibleDC(source);
  HBITMAP bitmap = CreateCompatibleBitmap(source, width, height);
  Bitmap out;
  if (bitmap) {
    HGDIOBJ old = SelectObject(mem, bitmap);
    draw(mem);
    SelectObject(mem, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    out.pixels.resize(static_cast<std::size_t>(width) * height);
    if (GetDIBits(mem, bitmap, 0, static_cast<UINT>(height), out.pixels.data(), &info, DIB_RGB_COLORS) == height) {
      out.width = width;
      out.height = height;
      for (auto& px : out.pixels) px &= 0x00FFFFFF;
    } else {
      out.pixels.clear();
    }
    DeleteObject(bitmap);
  }
  DeleteDC(mem);
  return out;
}

COLORREF ToColorRef(std::uint32_t rgb) { return RGB(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF); }

int Distance(std::uint32_t a, std::uint32_t b) {
  const int dr = std::abs(int(a >> 16 & 0xFF) - int(b >> 16 & 0xFF));
  const int dg = std::abs(int(a >> 8 & 0xFF) - int(b >> 8 & 0xFF));
  const int db = std::abs(int(a & 0xFF) - int(b & 0xFF));
  return std::max(dr, std::max(dg, db));
}

// The text drawn in the window's colours, cut to its ink box (the pixels that differ from the
// background).
struct Drawing {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  std::vector<POINT> inkAt;
};

struct Request {
  std::wstring face;
  int points = 0;
  bool bold = false;
  std::wstring text;
};

std::optional<Drawing> Draw(const Request& q, std::uint32_t background, std::uint32_t colour) {
  HDC screen = GetDC(nullptr);
  LOGFONTW lf{};
  lf.lfHeight = -MulDiv(q.points, GetDeviceCaps(screen, LOGPIXELSY), 72);
  lf.lfWeight = q.bold ? FW_BOLD : FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = DEFAULT_QUALITY;
  q.face.copy(lf.lfFaceName, LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectW(&lf);
  RECT r{0, 0, 0, 0};
  HDC measure = CreateCompatibleDC(screen);
  HGDIOBJ oldFont = SelectObject(measure, font);
  DrawTextW(measure, q.text.c_str(), static_cast<int>(q.text.size()), &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(measure, oldFont);
  DeleteDC(measure);
  const int w = r.right + 8, h = r.bottom + 8;
  const Bitmap drawn = Render(screen, w, h, [&](HDC dc) {
    RECT all{0, 0, w, h};
    HBRUSH brush = CreateSolidBrush(ToColorRef(background));
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ToColorRef(colour));
    RECT at{4, 4, w - 4, h - 4};
    DrawTextW(dc, q.text.c_str(), static_cast<int>(q.text.size()), &at, DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
  });
  DeleteObject(font);
  ReleaseDC(nullptr, screen);
  if (drawn.pixels.empty()) return std::nullopt;
  int left = w, top = h, right = -1, bottom = -1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (drawn.at(x, y) == background) continue;
      left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return std::nullopt;
  Drawing d;
  d.width = right - left + 1;
  d.height = bottom - top + 1;
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x) {
      d.pixels.push_back(drawn.at(left + x, top + y));
      if (d.pixels.back() != background) d.inkAt.push_back({x, y});
    }
  }
  return d;
}

std::uint32_t MostCommon(const Bitmap& grab, std::optional<std::uint32_t> awayFrom) {
  std::unordered_map<std::uint32_t, int> counts;
  for (std::uint32_t p : grab.pixels) {
    if (!awayFrom || Distance(p, *awayFrom) > 128) ++counts[p];
  }
  std::uint32_t best = awayFrom ? (*awayFrom ^ 0xFFFFFF) : 0;
  int most = 0;
  for (const auto& [colour, n] : counts) {
    if (n > most || (n == most && colour < best)) most = n, best = colour;
  }
  return best;
}

std::optional<POINT> Find(const Drawing& d, const Bitmap& grab, std::uint32_t background) {
  constexpr int kClose = 24;  // a pixel within this of the drawing's counts as the same
  const int tolerance = std::max<int>(2, static_cast<int>(d.inkAt.size() / 100));
  const std::size_t step = std::max<std::size_t>(1, d.inkAt.size() / 8);
  for (int oy = 0; oy + d.height <= grab.height; ++oy) {
    for (int ox = 0; ox + d.width <= grab.width; ++ox) {
      bool candidate = true;  // a few ink pixels first: most places are background there
      for (std::size_t i = 0; i < d.inkAt.size() && candidate; i += step) {
        const POINT p = d.inkAt[i];
        candidate = Distance(grab.at(ox + p.x, oy + p.y), background) > kClose;
      }
      if (!candidate) continue;
      int wrong = 0;
      for (int y = 0; y < d.height && wrong <= tolerance; ++y) {
        for (int x = 0; x < d.width && wrong <= tolerance; ++x) {
          if (Distance(grab.at(ox + x, oy + y), d.pixels[static_cast<std::size_t>(y) * d.width + x]) > kClose) ++wrong;
        }
      }
      if (wrong <= tolerance) return POINT{ox, oy};
    }
  }
  return std::nullopt;
}

long long UnixMsNow() {
  FILETIME ft;
  GetSystemTimePreciseAsFileTime(&ft);
  const long long ticks = (static_cast<long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return (ticks - 116444736000000000LL) / 10000;
}

std::optional<std::uint32_t> ParseColour(const std::wstring& s) {
  if (s.size() != 7 || s[0] != L'#') return std::nullopt;
  wchar_t* end = nullptr;
  const unsigned long v = wcstoul(s.c_str() + 1, &end, 16);
  if (!end || *end) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

}  // namespace

int ScreenTextCommand(const std::vector<std::wstring>& a, void (*out)(const std::wstring&)) {
  if (a.size() < 5) return 2;
  const std::wstring& cls = a[1];
  Request request{a[2], _wtoi(a[3].c_str()), false, a[4]};
  std::optional<std::uint32_t> colour;
  DWORD timeoutMs = 0, everyMs = 20;
  for (std::size_t i = 5; i < a.size(); ++i) {
    if (a[i] == L"--bold") {
      request.bold = true;
    } else if (a[i] == L"--colour" && i + 1 < a.size()) {
      colour = ParseColour(a[++i]);
      if (!colour) return 2;
    } else if (a[i] == L"--timeout" && i + 1 < a.size()) {
      timeoutMs = static_cast<DWORD>(_wtoi(a[++i].c_str()));
    } else if (a[i] == L"--every" && i + 1 < a.size()) {
      everyMs = static_cast<DWORD>(_wtoi(a[++i].c_str()));
    } else {
      return 2;
    }
  }
  if (request.points <= 0 || request.text.empty()) return 2;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::optional<Drawing>> drawings;  // by colours
  const DWORD start = GetTickCount();
  int looks = 0;
  for (;;) {
    HWND window = FindWindowExW(nullptr, nullptr, cls.c_str(), nullptr);
    while (window && !IsWindowVisible(window)) window = FindWindowExW(nullptr, window, cls.c_str(), nullptr);
    RECT r{};
    if (window && GetWindowRect(window, &r) && r.right > r.left && r.bottom > r.top) {
      ++looks;
      const long long at = UnixMsNow();
      HDC screen = GetDC(nullptr);
      const Bitmap grab = Render(screen, r.right - r.left, r.bottom - r.top, [&](HDC dc) {
        BitBlt(dc, 0, 0, r.right - r.left, r.bottom - r.top, screen, r.left, r.top, SRCCOPY);
      });
      ReleaseDC(nullptr, screen);
      if (!grab.pixels.empty()) {
        const std::uint32_t background = MostCommon(grab, std::nullopt);
        const std::uint32_t ink = colour ? *colour : MostCommon(grab, background);
        auto it = drawings.find({background, ink});
        if (it == drawings.end()) it = drawings.emplace(std::pair{background, ink}, Draw(request, background, ink)).first;
        if (!it->second) return 2;
        if (const auto found = Find(*it->second, grab, background)) {
          out(L"found=1");
          out(L"x=" + std::to_wstring(r.left + found->x));
          out(L"y=" + std::to_wstring(r.top + found->y));
          out(L"at_unix_ms=" + std::to_wstring(at));
          out(L"looks=" + std::to_wstring(looks));
          return 0;
        }
      }
    }
    if (GetTickCount() - start >= timeoutMs) break;
    Sleep(everyMs);
  }
  out(L"found=0");
  out(L"looks=" + std::to_wstring(looks));
  return 1;
}
