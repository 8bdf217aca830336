#include "platform/win/device_monitor_win.h"

#include <devpropdef.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "common/logger.h"
#include "common/module_paths.h"
#include "common/process_exit.h"
#include "platform/win/wide_text.h"

namespace {

// The configuration manager's notification and interface-property functions came with Windows 8;
// cfgmgr32.dll is asked for them, so that the library still loads where they are missing.
using RegisterNotification = CONFIGRET(WINAPI*)(PCM_NOTIFY_FILTER, PVOID, PCM_NOTIFY_CALLBACK, PHCMNOTIFICATION);
using UnregisterNotification = CONFIGRET(WINAPI*)(HCMNOTIFICATION);
using GetInterfaceProperty = CONFIGRET(WINAPI*)(LPCWSTR, const DEVPROPKEY*, DEVPROPTYPE*, PBYTE, PULONG, ULONG);

struct ConfigManager {
  RegisterNotification registerNotification = nullptr;
  UnregisterNotification unregisterNotification = nullptr;
  GetInterfaceProperty getInterfaceProperty = nullptr;
};

const ConfigManager& Functions() {
  static const ConfigManager functions = [] {
    ConfigManager found;
    // Kept loaded for the life of the process: a registration may outlive any one caller.
    const HMODULE module = LoadLibraryExW(L"cfgmgr32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) return found;
    found.registerNotification =
        reinterpret_cast<RegisterNotification>(orvix::ModuleSymbol(module, "CM_Register_Notification"));
    found.unregisterNotification =
        reinterpret_cast<UnregisterNotification>(orvix::ModuleSymbol(module, "CM_Unregister_Notification"));
    found.getInterfaceProperty =
        reinterpret_cast<GetInterfaceProperty>(orvix::ModuleSymbol(module, "CM_Get_Device_Interface_PropertyW"));
    return found;
  }();
  return functions;
}

// KSCATEGORY_VIDEO_CAMERA: the interfaces of video capture devices.
constexpr GUID kVideoCameraInterfaces = {0xE5323777, 0xF976, 0x4F5B, {0x9B, 0x55, 0xB9, 0x46, 0x99, 0xC4, 0x6E, 0x44}};
// DEVPKEY_DeviceInterface_FriendlyName: the name Media Foundation gives the source.
constexpr DEVPROPKEY kInterfaceFriendlyName = {
    {0x026E516E, 0xB814, 0x414B, {0x83, 0xCD, 0x85, 0x6D, 0x6F, 0xEF, 0x48, 0x22}}, 2};

// The interface's friendly name; an interface's properties outlive its removal. Empty when the
// system does not say.
std::string FriendlyNameOf(const wchar_t* link) {
  const auto get = Functions().getInterfaceProperty;
  if (!get) return "";
  DEVPROPTYPE type = 0;
  ULONG bytes = 0;
  if (get(link, &kInterfaceFriendlyName, &type, nullptr, &bytes, 0) != CR_BUFFER_SMALL || type != DEVPROP_TYPE_STRING) {
    return "";
  }
  std::vector<wchar_t> name(bytes / sizeof(wchar_t) + 1, L'\0');
  if (get(link, &kInterfaceFriendlyName, &type, reinterpret_cast<PBYTE>(name.data()), &bytes, 0) != CR_SUCCESS) {
    return "";
  }
  return Utf8Of(name.data());
}

DWORD CALLBACK OnNotification(HCMNOTIFICATION, PVOID context, CM_NOTIFY_ACTION action, PCM_NOTIFY_EVENT_DATA data,
                              DWORD size) {
  static_cast<DeviceMonitorWin*>(context)->Notify(action, data, size);
  return ERROR_SUCCESS;
}

}  // namespace

DeviceMonitorWin::DeviceMonitorWin(DeviceEventSink sink) : sink_(std::move(sink)) {
  orvix::KeepModuleLoaded();  // the thread and the system's callbacks run this module's code
  thread_ = std::thread([this] { Run(); });
}

std::unique_ptr<DeviceMonitorWin> DeviceMonitorWin::Start(DeviceEventSink sink) {
  const ConfigManager& functions = Functions();
  if (!functions.registerNotification || !functions.unregisterNotification) return nullptr;
  auto monitor = std::make_unique<DeviceMonitorWin>(std::move(sink));
  CM_NOTIFY_FILTER filter{};
  filter.cbSize = sizeof filter;
  filter.FilterType = CM_NOTIFY_FILTER_TYPE_DEVICEINTERFACE;
  filter.u.DeviceInterface.ClassGuid = kVideoCameraInterfaces;
  const CONFIGRET result =
      functions.registerNotification(&filter, monitor.get(), OnNotification, &monitor->registration_);
  if (result != CR_SUCCESS) {
    OX_ERROR("Cannot watch for devices: CM_Register_Notification failed ({})", result);
    return nullptr;
  }
  return monitor;
}

DeviceMonitorWin::~DeviceMonitorWin() {
  if (orvix::ProcessThreadsEnded()) {
    thread_.detach();  // already ended by the system, wherever it stood
    return;
  }
  // Returns once a callback under way has ended: nothing is queued after it.
  if (registration_) Functions().unregisterNotification(registration_);
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void DeviceMonitorWin::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;
    const DeviceEvent event = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    Deliver(sink_, event);
    lock.lock();
  }
}

void DeviceMonitorWin::Notify(CM_NOTIFY_ACTION action, const CM_NOTIFY_EVENT_DATA* data, DWORD size) {
  if (action != CM_NOTIFY_ACTION_DEVICEINTERFACEARRIVAL && action != CM_NOTIFY_ACTION_DEVICEINTERFACEREMOVAL) return;
  const size_t linkOffset = offsetof(CM_NOTIFY_EVENT_DATA, u.DeviceInterface.SymbolicLink);
  if (!data || size <= linkOffset || data->FilterType != CM_NOTIFY_FILTER_TYPE_DEVICEINTERFACE) return;
  // The link within the bytes given, ended by its null or by their end.
  const wchar_t* link = data->u.DeviceInterface.SymbolicLink;
  const size_t capacity = (size - linkOffset) / sizeof(wchar_t);
  const std::wstring wide(link, std::find(link, link + capacity, L'\0'));
  if (wide.empty()) return;
  DeviceEvent event;
  event.event = action == CM_NOTIFY_ACTION_DEVICEINTERFACEARRIVAL ? OX_DEVICE_ARRIVAL : OX_DEVICE_REMOVAL;
  event.name = FriendlyNameOf(wide.c_str());
  // Media Foundation spells a camera's link in lower case; the event's path is that spelling.
  event.path = Utf8Of(wide.c_str());
  std::transform(event.path.begin(), event.path.end(), event.path.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(event));
  }
  changed_.notify_all();
}
