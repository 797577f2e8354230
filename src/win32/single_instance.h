// One clock per user session. The first clock holds a named mutex in the session's own namespace
// ("Local\"), so two users logged on to one PC (user switching, remote desktop) each have their
// own clock, and only one clock writes the settings files. A second start finds the running clock's
// window by its class, asks it to come into view, and ends.
#pragma once
#include <windows.h>

#include <optional>

#include "win32/handles.h"

namespace clk::win32 {

inline constexpr wchar_t kSingleInstanceMutexName[] = L"Local\\veltrano-clock";
// The message a second start sends the running clock's window, registered by this name.
inline constexpr wchar_t kComeIntoViewMessageName[] = L"veltrano-clock-come-into-view";
// What the clock's window answers to it. A window of another program that happens to have the same
// class answers 0 (the default for a message it does not know) and is passed over.
inline constexpr LRESULT kComeIntoViewAnswer = 0x436C6F63;
// How long a second start waits for the running clock's window (it may be starting up itself).
inline constexpr DWORD kComeIntoViewWaitMs = 700;

// The registered message's id (the same in every process of the session).
UINT ComeIntoViewMessage();

class SingleInstance {
 public:
  // Claims the session's one clock; nullopt when another clock holds the claim. Should the mutex
  // not be made for another reason, the claim succeeds without it: better two clocks than none.
  static std::optional<SingleInstance> Claim(const wchar_t* mutexName = kSingleInstanceMutexName);

 private:
  explicit SingleInstance(unique_handle mutex) : mutex_(std::move(mutex)) {}
  unique_handle mutex_;  // held for the life of the clock
};

// Asks the running clock to come into view: each top-level window of `windowClass` is sent the
// message until one answers as the clock does, for at most `timeoutMs`. Answers whether one did.
bool BringRunningClockIntoView(const wchar_t* windowClass, DWORD timeoutMs = kComeIntoViewWaitMs);

}  // namespace clk::win32
