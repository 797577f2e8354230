#include "win32/task_queue.h"

namespace clk::win32 {

bool WindowTaskQueue::Post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  tasks_.push_back(std::move(task));
  // One message for any number of tasks. Should the window's message queue be full, the next task
  // tries again, and the window's next timer runs them (RunStranded).
  if (!posted_) posted_ = post_(window_, message_, 0, 0) != FALSE;
  return true;
}

void WindowTaskQueue::RunStranded() {
  {
    std::lock_guard lock(mutex_);
    if (posted_ || tasks_.empty()) return;
  }
  RunPending();
}

void WindowTaskQueue::RunPending() {
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard lock(mutex_);
    tasks.swap(tasks_);
    posted_ = false;
  }
  for (auto& task : tasks)
    if (task) task();
}

void WindowTaskQueue::Close() {
  std::vector<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(tasks_);
  }
  // Destroyed here, outside the lock.
}

}  // namespace clk::win32
