// The platform thread of the Windows embedding runs the window's message loop, so a message-only
// window made there receives what workers post: one message wakes it, and it runs every task
// queued meanwhile, in order.
#include <windows.h>

#include <deque>
#include <mutex>

#include "platform_thread.h"

namespace orvixsdk {

struct PlatformQueue {
  std::mutex mutex;
  std::deque<std::function<void()>> tasks;
  bool open = true;
  HWND window = nullptr;

  void RunAll() {
    std::deque<std::function<void()>> ready;
    {
      std::lock_guard lock(mutex);
      ready.swap(tasks);
    }
    for (auto& task : ready) task();
  }
};

namespace {

constexpr UINT kRunTasks = WM_APP + 0x4f58;
constexpr const wchar_t* kWindowClass = L"OrvixsdkPlatformThread";

HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunTasks) {
    auto* queue = reinterpret_cast<PlatformQueue*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (queue) queue->RunAll();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

void PlatformTaskRunner::Post(std::function<void()> task) const {
  bool wake;
  {
    std::lock_guard lock(queue_->mutex);
    if (!queue_->open) return;  // the task is dropped here, after the lock
    queue_->tasks.push_back(std::move(task));
    wake = queue_->tasks.size() == 1;
  }
  if (wake && queue_->window) PostMessageW(queue_->window, kRunTasks, 0, 0);
}

PlatformThread::PlatformThread() {
  runner_.queue_ = std::make_shared<PlatformQueue>();
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = ThisModule();
  window_class.lpszClassName = kWindowClass;
  RegisterClassExW(&window_class);  // fails harmlessly when a second engine registers again
  HWND window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ThisModule(), nullptr);
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(runner_.queue_.get()));
  runner_.queue_->window = window;
}

PlatformThread::~PlatformThread() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(runner_.queue_->mutex);
    runner_.queue_->open = false;
    dropped.swap(runner_.queue_->tasks);
  }
  DestroyWindow(runner_.queue_->window);
}

}  // namespace orvixsdk
