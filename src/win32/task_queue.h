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
  WindowTaskQueue(HWND window, UINT message) : window_(window), message_(message) {}
  WindowTaskQueue(const WindowTaskQueue&) = delete;
  WindowTaskQueue& operator=(const WindowTaskQueue&) = delete;

  // From any thread. False when the queue is closed: the task was not taken.
  bool Post(std::function<void()> task);
  // On the window's thread, when `message` arrives.
  void RunPending();
  void Close();

  // The queue as a worker's way to the window's thread; the worker keeps the queue alive.
  static PostToWindowThread Poster(std::shared_ptr<WindowTaskQueue> queue) {
    return [queue = std::move(queue)](std::function<void()> task) { return queue->Post(std::move(task)); };
  }

 private:
  std::mutex mutex_;
  HWND window_;
  UINT message_;
  std::vector<std::function<void()>> tasks_;
  bool posted_ = false;  // a message is on its way that will run the tasks
  bool closed_ = false;
};

}  // namespace clk::win32
