#include "camemu/usb/vhci_attach.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace camemu::usb {

namespace {

constexpr int kSpeedSuper = 5;
constexpr int kPortFree = 4;  // VDEV_ST_NULL

}  // namespace

int KernelSpeed(int speed) {
  switch (speed) {
    case 0:
      return 1;  // USB_SPEED_LOW
    case 1:
      return 2;  // USB_SPEED_FULL
    case 3:
      return kSpeedSuper;
    default:
      return 3;  // USB_SPEED_HIGH
  }
}

std::optional<int> FreeVhciPort(std::string_view statusText, int kernelSpeed) {
  const std::string wanted = kernelSpeed >= kSpeedSuper ? "ss" : "hs";
  std::istringstream lines{std::string(statusText)};
  std::string line;
  while (std::getline(lines, line)) {
    // "hub port sta spd dev sockfd local_busid", the numbers in decimal.
    std::istringstream fields(line);
    std::string hub;
    int port = -1;
    int state = -1;
    if (!(fields >> hub >> port >> state)) continue;  // the title line
    if (hub == wanted && state == kPortFree && port >= 0) return port;
  }
  return std::nullopt;
}

int AttachToVhci(const std::string& sysfsDir, int fd, uint32_t devid, int kernelSpeed) {
  std::ifstream statusFile(sysfsDir + "/status");
  if (!statusFile) throw std::runtime_error(sysfsDir + "/status: cannot read (vhci-hcd loaded?)");
  std::stringstream status;
  status << statusFile.rdbuf();
  auto port = FreeVhciPort(status.str(), kernelSpeed);
  if (!port) throw std::runtime_error("no free vhci port for speed " + std::to_string(kernelSpeed));
  std::ofstream attach(sysfsDir + "/attach");
  attach << *port << ' ' << fd << ' ' << devid << ' ' << kernelSpeed << std::flush;
  if (!attach) {
    throw std::runtime_error(sysfsDir + "/attach: " + std::strerror(errno));
  }
  return *port;
}

}  // namespace camemu::usb
