// Cameras arriving and leaving, for Python: a callback, and iterators that queue the events.
// One SDK watch serves all of them; it runs while anything listens.
#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bindings.h"
#include "orvixsdk/orvixsdk.h"
#include "sdk_call.h"

namespace orvixpy {
namespace {

struct DeviceEvent {
  OX_DEVICE_EVENT kind;
  std::string name;
  std::string path;
};

// How often a wait looks for a Ctrl-C.
constexpr auto kSignalCheck = std::chrono::milliseconds(50);

class EventQueue {
 public:
  void Push(const DeviceEvent& event) {
    {
      std::lock_guard lock(mutex_);
      events_.push_back(event);
    }
    added_.notify_all();
  }

  // The next event, or none when `timeout` seconds pass first (no timeout: wait for one). Called
  // with the GIL, which it gives up while it waits.
  std::optional<DeviceEvent> Pop(std::optional<double> timeout) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(timeout.value_or(0)));
    for (;;) {
      {
        py::gil_scoped_release release;
        std::unique_lock lock(mutex_);
        auto until = std::chrono::steady_clock::now() + kSignalCheck;
        if (timeout) until = std::min(until, deadline);
        added_.wait_until(lock, until, [&] { return !events_.empty(); });
        if (!events_.empty()) {
          DeviceEvent event = std::move(events_.front());
          events_.pop_front();
          return event;
        }
      }
      if (timeout && std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable added_;
  std::deque<DeviceEvent> events_;
};

class EventHub {
 public:
  static EventHub& Instance() {
    static EventHub* hub = new EventHub;  // outlives the interpreter's teardown; never destroyed
    return *hub;
  }

  // With the GIL held.
  void SetCallback(py::object callback) {
    const bool had = !callback_.is_none();
    callback_ = std::move(callback);
    const bool has = !callback_.is_none();
    if (has != had) listeners_ += has ? 1 : -1;
    Update();
  }

  void Subscribe(const std::shared_ptr<EventQueue>& queue) {
    {
      std::lock_guard lock(queuesMutex_);
      queues_.push_back(queue);
    }
    ++listeners_;
    Update();
  }

  void Unsubscribe(const std::shared_ptr<EventQueue>& queue) {
    {
      std::lock_guard lock(queuesMutex_);
      std::erase(queues_, queue);
    }
    --listeners_;
    Update();
  }

  // Stops everything before the interpreter goes: no event may reach Python after that.
  void Shutdown() {
    callback_ = py::none();
    listeners_ = 0;
    Update();
  }

 private:
  // Starts or stops the SDK's watch to match the listeners. From inside an event the watch cannot
  // be stopped (that waits for the very thread): it stays, and delivers to no one.
  void Update() {
    if (delivering_.load() == std::this_thread::get_id()) return;
    Checked("OxSetDeviceEventCallback", [this] {
      std::lock_guard lock(registrationMutex_);
      const bool wanted = listeners_.load() > 0;
      if (wanted == watching_) return 0;
      const int result = OxSetDeviceEventCallback(wanted ? OxDeviceEventCallback(
                                                               [this](OX_DEVICE_EVENT kind, const std::string& name,
                                                                      const std::string& path) {
                                                                 Deliver({kind, name, path});
                                                               })
                                                         : OxDeviceEventCallback());
      if (result == 0) watching_ = wanted;
      return result;
    });
  }

  // On the SDK's thread.
  void Deliver(const DeviceEvent& event) {
    {
      std::lock_guard lock(queuesMutex_);
      for (const auto& queue : queues_) queue->Push(event);
    }
    py::gil_scoped_acquire gil;
    if (callback_.is_none()) return;
    delivering_ = std::this_thread::get_id();
    const py::object callback = callback_;
    try {
      callback(event);
    } catch (py::error_already_set& e) {
      e.discard_as_unraisable("orvixsdk device event callback");
    }
    delivering_ = std::thread::id();
  }

  py::object callback_ = py::none();  // guarded by the GIL
  std::atomic<int> listeners_{0};
  std::atomic<std::thread::id> delivering_;
  std::mutex queuesMutex_;
  std::vector<std::shared_ptr<EventQueue>> queues_;
  std::mutex registrationMutex_;
  bool watching_ = false;
};

// An iterator over the events from its creation on; iteration ends when `timeout` seconds pass
// without one.
class DeviceEvents {
 public:
  explicit DeviceEvents(std::optional<double> timeout) : timeout_(timeout) {
    EventHub::Instance().Subscribe(queue_);
  }
  ~DeviceEvents() { Close(); }
  DeviceEvents(const DeviceEvents&) = delete;
  DeviceEvents& operator=(const DeviceEvents&) = delete;

  std::optional<DeviceEvent> Get(std::optional<double> timeout) {
    if (closed_) return std::nullopt;
    return queue_->Pop(timeout);
  }

  DeviceEvent Next() {
    if (closed_) throw py::stop_iteration();
    auto event = queue_->Pop(timeout_);
    if (!event) throw py::stop_iteration();
    return *event;
  }

  void Close() {
    if (closed_) return;
    closed_ = true;
    EventHub::Instance().Unsubscribe(queue_);
  }

 private:
  std::optional<double> timeout_;
  std::shared_ptr<EventQueue> queue_ = std::make_shared<EventQueue>();
  bool closed_ = false;
};

}  // namespace

void BindDeviceEvents(py::module_& m) {
  py::class_<DeviceEvent>(m, "DeviceEvent")
      .def_readonly("kind", &DeviceEvent::kind)
      .def_readonly("name", &DeviceEvent::name)
      .def_readonly("path", &DeviceEvent::path)
      .def("__repr__", [](const DeviceEvent& e) {
        return std::string("DeviceEvent(") + (e.kind == OX_DEVICE_ARRIVAL ? "ARRIVAL" : "REMOVAL") + ", '" +
               e.name + "', '" + e.path + "')";
      });
  py::class_<DeviceEvents>(m, "DeviceEvents")
      .def(py::init<std::optional<double>>(), py::arg("timeout") = py::none(),
           "Events from now on; iteration ends after `timeout` seconds without one")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", &DeviceEvents::Next)
      .def("get", &DeviceEvents::Get, py::arg("timeout") = py::none(),
           "The next event, or None after `timeout` seconds")
      .def("close", &DeviceEvents::Close)
      .def("__enter__", [](py::object self) { return self; })
      .def("__exit__", [](DeviceEvents& events, py::args) { events.Close(); });
  m.def(
      "set_device_event_callback",
      [](py::object callback) {
        if (!callback.is_none() && !PyCallable_Check(callback.ptr())) throw py::type_error("callback must be callable or None");
        EventHub::Instance().SetCallback(std::move(callback));
      },
      py::arg("callback"),
      "Call `callback(event)` on an SDK thread for each camera arriving or leaving; None stops");
  m.def("_shutdown", [] { EventHub::Instance().Shutdown(); });
}

}  // namespace orvixpy
