#include "camemu/usb/usbip_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "camemu/inspector.h"
#include "camemu/usb/boot_usb_device.h"
#include "camemu/usb/uvc_usb_device.h"
#include "camemu/usb/vhci_attach.h"

namespace camemu::usb {

namespace {

constexpr auto kFollowPeriod = std::chrono::milliseconds(50);
constexpr int kBootDeviceSpeed = 2;  // the boot devices enumerate at high speed
constexpr uint32_t kBusNumber = 1;

std::string CameraName(const DeviceConfig& config) {
  std::string name = "\"" + config.identity.friendlyName + "\"";
  if (!config.identity.serialNumber.empty()) name += " serial \"" + config.identity.serialNumber + "\"";
  return name;
}

std::string BootDeviceName(const UsbBootDevice& device) {
  char id[16];
  std::snprintf(id, sizeof id, "%04x:%04x", device.VendorId(), device.ProductId());
  return "\"" + device.ProductName() + "\" " + id;
}

}  // namespace

UsbipServer::UsbipServer(std::shared_ptr<World> world, std::vector<DeviceConfig> configs,
                         Attach attach, Log log)
    : world_(std::move(world)),
      configs_(std::move(configs)),
      attach_(std::move(attach)),
      log_(std::move(log)) {
  if (configs_.size() != world_->Cameras().size()) {
    throw std::invalid_argument("one configuration per camera is needed");
  }
}

UsbipServer::~UsbipServer() { Stop(); }

bool UsbipServer::Known(const void* source) const {
  return std::any_of(served_.begin(), served_.end(),
                     [source](const Served& s) { return s.source.get() == source; });
}

bool UsbipServer::Plug(std::shared_ptr<const void> source, std::shared_ptr<UsbDevice> device,
                       const std::string& name, int kernelSpeed) {
  Served& served = served_.emplace_back();
  served.source = std::move(source);
  served.name = name;
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    log_(name + ": socketpair: " + std::strerror(errno));
    return false;
  }
  served.connection = std::make_unique<UsbipConnection>(pair[1], std::move(device));
  const uint32_t devid = kBusNumber << 16 | nextDevice_++;
  int port = -1;
  try {
    port = attach_(pair[0], devid, kernelSpeed);
  } catch (const std::exception& e) {
    ::close(pair[0]);
    served.connection.reset();
    log_(name + ": " + e.what());
    return false;
  }
  ::close(pair[0]);  // the host holds its own reference now
  log_("attached " + name + " to vhci port " + std::to_string(port) + " at speed " +
       std::to_string(kernelSpeed));
  served.thread = std::thread(
      [this, &served] { log_(served.name + " detached: " + served.connection->Serve()); });
  return true;
}

void UsbipServer::EndLocked(Served& served) {
  if (served.connection) served.connection->Close();
  if (served.thread.joinable()) served.thread.join();
}

bool UsbipServer::Follow() {
  std::lock_guard lock(mutex_);
  return FollowLocked();
}

bool UsbipServer::FollowLocked() {
  bool plugged = true;
  std::vector<const void*> present;
  // A camera that re-enumerated is a new instance: its old connection ends, a new one starts.
  const auto cameras = world_->Cameras();
  for (size_t i = 0; i < cameras.size(); ++i) {
    const auto& camera = cameras[i];
    if (!camera->Present()) continue;
    present.push_back(camera.get());
    if (Known(camera.get())) continue;
    std::shared_ptr<UsbDevice> device;
    try {
      device = std::make_shared<UvcUsbDevice>(camera, configs_[i]);
    } catch (const std::exception& e) {
      log_(CameraName(configs_[i]) + ": " + e.what());
      served_.emplace_back().source = camera;  // not tried again until it re-enumerates
      plugged = false;
      continue;
    }
    plugged &= Plug(camera, std::move(device), CameraName(configs_[i]),
                    KernelSpeed(configs_[i].identity.speed));
  }
  for (const auto& boot : world_->BootDevices()) {
    present.push_back(boot.get());
    if (Known(boot.get())) continue;
    plugged &= Plug(boot, std::make_shared<BootUsbDevice>(boot), BootDeviceName(*boot),
                    KernelSpeed(kBootDeviceSpeed));
  }
  // What left the bus leaves the host at once, without waiting for its next transfer; once its
  // connection is over it is forgotten, so that it plugs in anew when it comes back.
  served_.remove_if([&](Served& s) {
    if (std::find(present.begin(), present.end(), s.source.get()) != present.end()) return false;
    EndLocked(s);
    return true;
  });
  return plugged;
}

void UsbipServer::Start() {
  std::lock_guard lock(mutex_);
  if (follower_.joinable()) return;
  stopping_ = false;
  follower_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, kFollowPeriod, [this] { return stopping_; })) FollowLocked();
  });
}

void UsbipServer::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (follower_.joinable()) follower_.join();
  std::lock_guard lock(mutex_);
  for (Served& s : served_) EndLocked(s);
  served_.clear();
}

void UsbipServer::PowerCycle(size_t index) {
  std::lock_guard lock(mutex_);
  const auto camera = world_->Cameras().at(index);
  // The camera drops off the bus before it comes back: the host must see it go.
  served_.remove_if([&](Served& s) {
    if (s.source.get() != camera.get()) return false;
    EndLocked(s);
    return true;
  });
  camera->Inspect().PowerCycle();
  FollowLocked();
}

}  // namespace camemu::usb
