// Serves one USB device over one USB/IP connection: control transfers at once on the receiving
// thread, IN transfers queued per endpoint and filled by a thread of that endpoint as data comes
// (a camera's video, its status packets), unlinks answered against those queues. A malformed command, a host that hangs up, and a
// device that leaves the bus each end the connection (the host then sees the device unplugged).
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "camemu/usb/usbip_codec.h"
#include "camemu/usb/usb_device.h"

namespace camemu::usb {

class UsbipConnection {
 public:
  // Takes ownership of `fd`, one end of a connected stream socket.
  UsbipConnection(int fd, std::shared_ptr<UsbDevice> device);
  ~UsbipConnection();
  UsbipConnection(const UsbipConnection&) = delete;
  UsbipConnection& operator=(const UsbipConnection&) = delete;

  // Serves until the connection ends; returns why it ended.
  std::string Serve();
  // Ends the connection from any thread (the device is unplugged); Serve then returns. A control
  // transfer under way is answered first: a device that leaves the bus in answer to a request (the
  // boot loader's jump) acknowledged it, as a device does before it goes.
  void Close();

 private:
  struct PendingIn {
    uint32_t seqnum;
    uint32_t length;
    bool filling = false;    // the device is filling it now
    bool unlinking = false;  // an unlink waits for the filling to end; not filled again
  };
  using InQueue = std::deque<PendingIn>;

  bool HandleSubmit(const usbip::Submit& submit, std::span<uint8_t> trailing);
  void HandleUnlink(const usbip::Unlink& unlink);
  // Fills the transfers queued on IN endpoint `endpoint`, oldest first.
  void InLoop(uint32_t endpoint);
  void Reply(const usbip::Header& header, std::span<const uint8_t> data = {});
  void End(const std::string& why);

  const int fd_;
  const std::shared_ptr<UsbDevice> device_;
  // Held while a control transfer is handled and answered; Close waits for it.
  std::mutex controlMutex_;
  std::mutex writeMutex_;
  std::mutex queueMutex_;  // taken before writeMutex_ where both are held
  std::condition_variable queueWake_;
  std::array<InQueue, 16> in_;  // by endpoint number
  bool ending_ = false;  // guarded by queueMutex_
  std::string endReason_;
  // Receiving thread only.
  std::vector<uint8_t> controlIn_;
  uint32_t lastSubmit_ = 0;         // seqnum of the newest submit received
  std::deque<uint32_t> cancelled_;  // unlinked before their submit arrived
};

}  // namespace camemu::usb
