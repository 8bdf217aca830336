// The configuration manager's notifications as camera events. Wine sends none (it has no
// CM_Register_Notification), so the notifications are made here as the system lays them out.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "orvixsdk/orvixsdk.h"
#include "platform/win/device_monitor_win.h"

namespace {

constexpr size_t kLinkOffset = offsetof(CM_NOTIFY_EVENT_DATA, u.DeviceInterface.SymbolicLink);
const std::wstring kLink =
    L"\\\\?\\USB#VID_2B7A&PID_0822&MI_00#6&2C5E2B0B&0&0000#{e5323777-f976-4f5b-9b55-b94699c46e44}\\GLOBAL";
const std::string kPath =
    "\\\\?\\usb#vid_2b7a&pid_0822&mi_00#6&2c5e2b0b&0&0000#{e5323777-f976-4f5b-9b55-b94699c46e44}\\global";

// A device-interface notification holding `link` and its null.
std::vector<std::byte> Notification(const std::wstring& link, CM_NOTIFY_FILTER_TYPE type) {
  std::vector<std::byte> bytes(kLinkOffset + (link.size() + 1) * sizeof(wchar_t));
  auto* data = reinterpret_cast<CM_NOTIFY_EVENT_DATA*>(bytes.data());
  data->FilterType = type;
  std::memcpy(bytes.data() + kLinkOffset, link.c_str(), (link.size() + 1) * sizeof(wchar_t));
  return bytes;
}

// What a monitor delivered of the notifications given to it, once it is gone.
struct Delivered {
  std::vector<DeviceEvent> events;
  std::vector<std::thread::id> threads;

  explicit Delivered(const std::function<void(DeviceMonitorWin&)>& notify) {
    DeviceMonitorWin monitor([this](const DeviceEvent& event) {
      events.push_back(event);
      threads.push_back(std::this_thread::get_id());
    });
    notify(monitor);
  }
};

void Notify(DeviceMonitorWin& monitor, CM_NOTIFY_ACTION action, const std::vector<std::byte>& bytes, size_t size) {
  monitor.Notify(action, reinterpret_cast<const CM_NOTIFY_EVENT_DATA*>(bytes.data()), static_cast<DWORD>(size));
}

TEST(DeviceMonitorWin, InterfaceArrivalAndRemovalAreCameraEventsOnTheMonitorsThread) {
  const auto bytes = Notification(kLink, CM_NOTIFY_FILTER_TYPE_DEVICEINTERFACE);
  const Delivered d([&](DeviceMonitorWin& monitor) {
    Notify(monitor, CM_NOTIFY_ACTION_DEVICEINTERFACEARRIVAL, bytes, bytes.size());
    Notify(monitor, CM_NOTIFY_ACTION_DEVICEINTERFACEREMOVAL, bytes, bytes.size());
  });
  ASSERT_EQ(d.events.size(), 2u);
  EXPECT_EQ(d.events[0].event, OX_DEVICE_ARRIVAL);
  EXPECT_EQ(d.events[1].event, OX_DEVICE_REMOVAL);
  for (const DeviceEvent& event : d.events) {
    EXPECT_EQ(event.path, kPath);  // Media Foundation's spelling of the link
    EXPECT_EQ(event.name, "");     // the system knows no interface of this link
  }
  // Not on the system's thread that notified: the sink may take its time.
  EXPECT_NE(d.threads[0], std::this_thread::get_id());
}

TEST(DeviceMonitorWin, OtherNotificationsAndShortDataGiveNoEvent) {
  const auto bytes = Notification(kLink, CM_NOTIFY_FILTER_TYPE_DEVICEINTERFACE);
  const auto instance = Notification(kLink, CM_NOTIFY_FILTER_TYPE_DEVICEINSTANCE);
  const auto empty = Notification(L"", CM_NOTIFY_FILTER_TYPE_DEVICEINTERFACE);
  const Delivered d([&](DeviceMonitorWin& monitor) {
    Notify(monitor, CM_NOTIFY_ACTION_DEVICEQUERYREMOVE, bytes, bytes.size());
    Notify(monitor, CM_NOTIFY_ACTION_DEVICEINSTANCEREMOVED, bytes, bytes.size());
    Notify(monitor, CM_NOTIFY_ACTION_DEVICEINTERFACEARRIVAL, instance, instance.size());
    Notify(monitor, CM_NOTIFY_ACTION_DEVICEINTERFACEARRIVAL, empty, empty.size());
    Notify(monitor, CM_NOTIFY_ACTION_DEVICEINTERFACEARRIVAL, bytes, kLinkOffset);
    monitor.Notify(CM_NOTIFY_ACTION_DEVICEINTERFACEARRIVAL, nullptr, 0);
  });
  EXPECT_TRUE(d.events.empty());
}

TEST(DeviceMonitorWin, ALinkIsReadOnlyWithinTheBytesGiven) {
  const auto bytes = Notification(kLink, CM_NOTIFY_FILTER_TYPE_DEVICEINTERFACE);
  // Six characters, then the end of the data instead of a null.
  const Delivered d([&](DeviceMonitorWin& monitor) {
    Notify(monitor, CM_NOTIFY_ACTION_DEVICEINTERFACEARRIVAL, bytes, kLinkOffset + 6 * sizeof(wchar_t));
  });
  ASSERT_EQ(d.events.size(), 1u);
  EXPECT_EQ(d.events[0].path, kPath.substr(0, 6));
}

TEST(DeviceMonitorWin, TheCallbackIsRefusedOnlyWhereTheSystemCannotNotify) {
  ::unsetenv("ORVIXSDK_CAMEMU");  // the native backend
  const bool notifies = DeviceMonitorWin::Start([](const DeviceEvent&) {}) != nullptr;
  EXPECT_EQ(OxSetDeviceEventCallback([](OX_DEVICE_EVENT, const std::string&, const std::string&) {}),
            notifies ? 0 : -1);
  EXPECT_EQ(OxSetDeviceEventCallback(nullptr), 0);
}

}  // namespace
