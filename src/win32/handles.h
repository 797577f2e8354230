// Owning wrappers for Win32 handles: one move-only type per handle kind, so no handle is ever
// closed by hand.
#pragma once
#include <windows.h>

#include <string>
#include <utility>

namespace clk::win32 {

template <class T, auto Close, T Invalid = T{}>
class unique_any {
 public:
  unique_any() = default;
  explicit unique_any(T h) : h_(h) {}
  unique_any(const unique_any&) = delete;
  unique_any& operator=(const unique_any&) = delete;
  unique_any(unique_any&& o) noexcept : h_(std::exchange(o.h_, Invalid)) {}
  unique_any& operator=(unique_any&& o) noexcept {
    if (this != &o) reset(std::exchange(o.h_, Invalid));
    return *this;
  }
  ~unique_any() { reset(); }

  T get() const { return h_; }
  explicit operator bool() const { return h_ != Invalid; }
  void reset(T h = Invalid) {
    if (h_ != Invalid) Close(h_);
    h_ = h;
  }
  T release() { return std::exchange(h_, Invalid); }

 private:
  T h_ = Invalid;
};

inline void CloseHandleChecked(HANDLE h) { ::CloseHandle(h); }
inline void DeleteGdiObject(HGDIOBJ h) { ::DeleteObject(h); }
inline void DeleteDcChecked(HDC h) { ::DeleteDC(h); }
inline void DestroyMenuChecked(HMENU h) { ::DestroyMenu(h); }
inline void DestroyWindowChecked(HWND h) { ::DestroyWindow(h); }

using unique_handle = unique_any<HANDLE, CloseHandleChecked>;
using unique_hfont = unique_any<HFONT, DeleteGdiObject>;
using unique_hbrush = unique_any<HBRUSH, DeleteGdiObject>;
using unique_hbitmap = unique_any<HBITMAP, DeleteGdiObject>;
using unique_hdc = unique_any<HDC, DeleteDcChecked>;
using unique_hmenu = unique_any<HMENU, DestroyMenuChecked>;
using unique_hwnd = unique_any<HWND, DestroyWindowChecked>;

// A device context got with GetDC/GetWindowDC, given back with ReleaseDC.
class window_dc {
 public:
  window_dc(HWND hwnd, HDC dc) : hwnd_(hwnd), dc_(dc) {}
  window_dc(const window_dc&) = delete;
  window_dc& operator=(const window_dc&) = delete;
  ~window_dc() { if (dc_) ::ReleaseDC(hwnd_, dc_); }
  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HWND hwnd_;
  HDC dc_;
};

// Selects an object into a DC for a scope and puts the old one back.
class select_object {
 public:
  select_object(HDC dc, HGDIOBJ obj) : dc_(dc), old_(::SelectObject(dc, obj)) {}
  select_object(const select_object&) = delete;
  select_object& operator=(const select_object&) = delete;
  ~select_object() { if (old_ && old_ != HGDI_ERROR) ::SelectObject(dc_, old_); }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// BeginPaint/EndPaint for one WM_PAINT.
class paint_scope {
 public:
  explicit paint_scope(HWND hwnd) : hwnd_(hwnd) { dc_ = ::BeginPaint(hwnd, &ps_); }
  paint_scope(const paint_scope&) = delete;
  paint_scope& operator=(const paint_scope&) = delete;
  ~paint_scope() { ::EndPaint(hwnd_, &ps_); }
  HDC dc() const { return dc_; }

 private:
  HWND hwnd_;
  PAINTSTRUCT ps_{};
  HDC dc_;
};

// UTF-16 strings of the core as Windows wide strings.
inline const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
inline std::u16string U16(const wchar_t* s) { return s ? std::u16string(reinterpret_cast<const char16_t*>(s)) : std::u16string(); }
inline std::u16string U16(const wchar_t* s, std::size_t n) {
  return std::u16string(reinterpret_cast<const char16_t*>(s), n);
}

}  // namespace clk::win32
