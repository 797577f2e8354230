// Work that other threads hand to the clock window's thread. A worker pushes a task; the window runs
// every pending task on one posted message. When the window is gone (WM_NCDESTROY) the queue is
// closed: pending tasks are dropped and later ones refused, so nothing leaks and nothing runs
// against a window that no longer exists.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace clk::win32 {

// How a worker hands a task to the clock window's thread: runs it there later, or answers false when
// it cannot (the window has gone), and the task is then dropped. The one way results leave a worker.
using PostToWindowThread = std::function<bool(std::function<void()> task)>;

class WindowTaskQueue {
 public:
  // The call that posts `message`: PostMessageW, or a stand-in with which a test fills the queue.
  using PostCall = BOOL(WINAPI*)(HWND, UINT, WPARAM, LPARAM);

  WindowTaskQueue(HWND window, UINT message, PostCall post = ::PostMessageW)
      : window_(window), message_(message), post_(post) {}
  WindowTaskQueue(const WindowTaskQueue&) = delete;
  WindowTaskQueue& operator=(const WindowTaskQueue&) = delete;

  // From any thread. False when the queue is closed: the task was not taken.
  bool Post(std::function<void()> task);
  // On the window's thread, when `message` arrives.
  void RunPending();
  // On the window's thread at each of its timers: runs the tasks whose message could not be posted
  // (the window's message queue was full), so that none waits for a next task that may never come.
  void RunStranded();
  void Close();

  // The queue as a worker's way to the window's thread; the worker keeps the queue alive.
  static PostToWindowThread Poster(std::shared_ptr<WindowTaskQueue> queue) {
    return [queue = std::move(queue)](std::function<void()> task) { return queue->Post(std::move(task)); };
  }

 private:
  std::mutex mutex_;
  HWND window_;
  UINT message_;
  PostCall post_;
  std::vector<std::function<void()>> tasks_;
  bool posted_ = false;  // a message is on its way that will run the tasks
  bool closed_ = false;
};

}  // namespace clk::win32
