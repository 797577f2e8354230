// Owning wrappers for Win32 handles: one move-only type per handle kind, and scope guards for what is
// borrowed (a window's DC, a selected object, a paint, a COM apartment), so no handle is ever closed
// or given back by hand.
#pragma once
#include <windows.h>
#include <objbase.h>

#include <utility>

namespace clk::win32 {

// An owned resource described by its traits: `type`, `Invalid()` (the empty value) and `Close`.
template <class Traits>
class unique_resource {
 public:
  using type = typename Traits::type;

  unique_resource() = default;
  explicit unique_resource(type h) : h_(h) {}
  unique_resource(const unique_resource&) = delete;
  unique_resource& operator=(const unique_resource&) = delete;
  unique_resource(unique_resource&& o) noexcept : h_(std::exchange(o.h_, Traits::Invalid())) {}
  unique_resource& operator=(unique_resource&& o) noexcept {
    if (this != &o) reset(std::exchange(o.h_, Traits::Invalid()));
    return *this;
  }
  ~unique_resource() { reset(); }

  type get() const { return h_; }
  explicit operator bool() const { return h_ != Traits::Invalid(); }
  void reset(type h = Traits::Invalid()) {
    if (h_ != Traits::Invalid()) Traits::Close(h_);
    h_ = h;
  }
  type release() { return std::exchange(h_, Traits::Invalid()); }

 private:
  type h_ = Traits::Invalid();
};

// Traits for a handle whose empty value is a constant expression (a null pointer, INVALID_SOCKET).
template <class T, auto CloseFn, T InvalidValue>
struct constant_invalid_traits {
  using type = T;
  static constexpr T Invalid() { return InvalidValue; }
  static void Close(T h) { CloseFn(h); }
};

template <class T, auto Close, T Invalid = T{}>
using unique_any = unique_resource<constant_invalid_traits<T, Close, Invalid>>;

inline void CloseKernelHandle(HANDLE h) { ::CloseHandle(h); }
inline void DeleteGdiObject(HGDIOBJ h) { ::DeleteObject(h); }
inline void DeleteDeviceContext(HDC h) { ::DeleteDC(h); }
inline void DestroyMenuHandle(HMENU h) { ::DestroyMenu(h); }
inline void DestroyWindowHandle(HWND h) { ::DestroyWindow(h); }
inline void FreeLocalMemory(HLOCAL h) { ::LocalFree(h); }  // what the system allocated for us

// CreateFileW answers INVALID_HANDLE_VALUE, not null, when it fails; that value is no constant
// expression, so it is given by a function.
struct file_handle_traits {
  using type = HANDLE;
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { ::CloseHandle(h); }
};
// FindFirstFileW answers INVALID_HANDLE_VALUE too, and its handle is closed with FindClose.
struct find_handle_traits {
  using type = HANDLE;
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { ::FindClose(h); }
};

using unique_handle = unique_any<HANDLE, CloseKernelHandle>;  // events, threads, timers: empty is null

// Makes an event for a worker's thread: CreateEventW, or a stand-in with which a test sees how a
// failed creation, or an event that cannot be waited on, is handled.
using MakeEvent = HANDLE (*)(bool manualReset);
inline HANDLE NewEvent(bool manualReset) { return ::CreateEventW(nullptr, manualReset, FALSE, nullptr); }
using unique_hfile = unique_resource<file_handle_traits>;     // files: empty is INVALID_HANDLE_VALUE
using unique_hfind = unique_resource<find_handle_traits>;     // a FindFirstFileW search
using unique_hlocal = unique_any<HLOCAL, FreeLocalMemory>;     // memory the system allocated (LocalAlloc)
using unique_hfont = unique_any<HFONT, DeleteGdiObject>;
using unique_hbrush = unique_any<HBRUSH, DeleteGdiObject>;
using unique_hbitmap = unique_any<HBITMAP, DeleteGdiObject>;
using unique_hdc = unique_any<HDC, DeleteDeviceContext>;
using unique_hmenu = unique_any<HMENU, DestroyMenuHandle>;
using unique_hwnd = unique_any<HWND, DestroyWindowHandle>;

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

// COM on the calling thread for a scope (CoInitializeEx), balanced by CoUninitialize when it
// succeeded; a thread already in another apartment (RPC_E_CHANGED_MODE) is left alone.
class com_apartment {
 public:
  explicit com_apartment(DWORD flags) : result_(::CoInitializeEx(nullptr, flags)) {}
  com_apartment(const com_apartment&) = delete;
  com_apartment& operator=(const com_apartment&) = delete;
  ~com_apartment() { if (SUCCEEDED(result_)) ::CoUninitialize(); }

 private:
  HRESULT result_;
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

}  // namespace clk::win32
