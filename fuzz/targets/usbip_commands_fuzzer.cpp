// The USB/IP commands a virtual host controller sends, as a byte stream into one connection
// serving an emulated UVC camera (control requests reach the camera's USB face).
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <thread>

#include "camemu/usb/usbip_connection.h"
#include "camemu/world.h"

namespace {

using namespace camemu;

// One camera for the run, as a host sees it: frames come at once, with no pacing.
std::shared_ptr<usb::UvcUsbDevice> Device() {
  static const std::shared_ptr<usb::UvcUsbDevice> device = [] {
    DeviceConfig config = PresetConfig("paxi");
    config.freeRunning = true;
    static const std::shared_ptr<World> world = World::Build({config});
    return std::make_shared<usb::UvcUsbDevice>(world->Cameras().front(), config);
  }();
  return device;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) std::abort();
  usb::UsbipConnection connection(pair[1], Device());
  // The host: sends the input, hangs up its sending side, and reads every reply until the end.
  std::thread host([&] {
    for (size_t sent = 0; sent < size;) {
      const ssize_t n = ::send(pair[0], data + sent, size - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += size_t(n);
    }
    ::shutdown(pair[0], SHUT_WR);
    uint8_t sink[4096];
    while (::recv(pair[0], sink, sizeof sink, 0) > 0) {
    }
  });
  connection.Serve();
  host.join();
  ::close(pair[0]);
  return 0;
}
