// The virtual host controller's side of one USB/IP connection, played by a test over its end of
// a socket.
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <span>
#include <utility>
#include <vector>

#include "camemu/usb/usb_device.h"
#include "camemu/usb/usbip_codec.h"

namespace camemu::usb::usbtest {

class UsbipHost {
 public:
  explicit UsbipHost(int fd) : fd_(fd) {}
  ~UsbipHost() { Hangup(); }
  UsbipHost(const UsbipHost&) = delete;
  UsbipHost& operator=(const UsbipHost&) = delete;

  void Hangup() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  void Send(std::span<const uint8_t> bytes) {
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
  }
  void Submit(uint32_t seqnum, uint32_t direction, uint32_t ep, uint32_t length,
              const SetupPacket& setup = {}, std::span<const uint8_t> out = {}) {
    usbip::Submit s;
    s.seqnum = seqnum;
    s.devid = 0x10002;
    s.direction = direction;
    s.ep = ep;
    s.bufferLength = length;
    s.setup = {setup.requestType, setup.request, uint8_t(setup.value), uint8_t(setup.value >> 8),
               uint8_t(setup.index), uint8_t(setup.index >> 8), uint8_t(setup.length),
               uint8_t(setup.length >> 8)};
    Send(usbip::EncodeSubmit(s));
    if (!out.empty()) Send(out);
    in_[seqnum] = direction == usbip::kDirIn;
  }
  // Next reply with its data (IN transfers only); command 0 when the connection closed.
  std::pair<usbip::Return, std::vector<uint8_t>> Receive() {
    usbip::Header h;
    if (!ReadAll(h)) return {};
    usbip::Return r = usbip::DecodeReturn(h);
    std::vector<uint8_t> data(r.command == usbip::kRetSubmit && in_[r.seqnum] ? r.actualLength : 0);
    if (!ReadAll(data)) return {};
    return {r, data};
  }
  // One control transfer and its reply.
  std::pair<usbip::Return, std::vector<uint8_t>> Control(const SetupPacket& setup,
                                                         std::span<const uint8_t> out = {}) {
    const uint32_t seqnum = ++lastSeqnum_;
    Submit(seqnum, setup.In() ? usbip::kDirIn : usbip::kDirOut, 0, setup.length, setup, out);
    return Receive();
  }

 private:
  bool ReadAll(std::span<uint8_t> out) {
    for (size_t done = 0; done < out.size();) {
      ssize_t n = ::recv(fd_, out.data() + done, out.size() - done, 0);
      if (n <= 0) return false;
      done += size_t(n);
    }
    return true;
  }

  int fd_;
  uint32_t lastSeqnum_ = 1000;
  std::map<uint32_t, bool> in_;  // direction of each submitted transfer
};

}  // namespace camemu::usb::usbtest
