// Keeps the kernel's view of an emulated world in step with its USB bus: every camera on the
// bus and every FX3 boot device (boot loader, flash programmer) is served over its own USB/IP
// connection, and the server follows re-enumerations: a camera entering program mode leaves
// and its boot loader arrives, the flash programmer arrives after the RAM download's jump, the
// camera comes back after a power cycle. A device the host let go stays off until it has left
// the bus once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "camemu/device_config.h"
#include "camemu/usb/usbip_connection.h"
#include "camemu/world.h"

namespace camemu::usb {

class UsbipServer {
 public:
  // Hands one end of a connected socket to the host controller as device `devid` at
  // `kernelSpeed`; returns the port, or throws std::runtime_error naming what failed. The
  // server closes its copy of `fd` afterwards.
  using Attach = std::function<int(int fd, uint32_t devid, int kernelSpeed)>;
  using Log = std::function<void(const std::string&)>;

  // `configs` are the world's cameras' configurations, in bus order.
  UsbipServer(std::shared_ptr<World> world, std::vector<DeviceConfig> configs, Attach attach,
              Log log);
  ~UsbipServer();
  UsbipServer(const UsbipServer&) = delete;
  UsbipServer& operator=(const UsbipServer&) = delete;

  // One look at the bus: plugs in what arrived, ends the connections of what left. False when
  // a device could not be attached (it is not tried again until it re-enumerates).
  bool Follow();
  // Follows the bus every 50 ms on a thread of its own until Stop.
  void Start();
  // Ends every connection: the host sees all devices unplugged.
  void Stop();
  // Power off and on of camera `index`: whatever it was on the bus leaves the host first.
  void PowerCycle(size_t index);

 private:
  struct Served {
    std::shared_ptr<const void> source;  // the camera or boot device; kept alive while served
    std::string name;
    std::unique_ptr<UsbipConnection> connection;  // null when the attach failed
    std::thread thread;  // serves the connection; joined when the entry goes
  };

  bool FollowLocked();
  bool Plug(std::shared_ptr<const void> source, std::shared_ptr<UsbDevice> device,
            const std::string& name, int kernelSpeed);
  bool Known(const void* source) const;
  void EndLocked(Served& served);

  const std::shared_ptr<World> world_;
  const std::vector<DeviceConfig> configs_;
  const Attach attach_;
  const Log log_;

  std::mutex mutex_;
  std::list<Served> served_;
  uint32_t nextDevice_ = 2;
  bool stopping_ = false;
  std::condition_variable wake_;
  std::thread follower_;
};

}  // namespace camemu::usb
