#include "camemu/usb/usbip_connection.h"

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <vector>

namespace camemu::usb {

namespace {

constexpr auto kInWait = std::chrono::milliseconds(50);
constexpr size_t kMaxCancelled = 64;

bool ReadAll(int fd, std::span<uint8_t> out) {
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::recv(fd, out.data() + done, out.size() - done, 0);
    if (n == 0) return false;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

int32_t UrbStatus(TransferStatus status) {
  return status == TransferStatus::Ok ? 0 : -EPIPE;
}

}  // namespace

UsbipConnection::UsbipConnection(int fd, std::shared_ptr<UsbDevice> device)
    : fd_(fd), device_(std::move(device)) {}

UsbipConnection::~UsbipConnection() { ::close(fd_); }

void UsbipConnection::Close() {
  std::lock_guard control(controlMutex_);
  End("closed by the emulator");
}

void UsbipConnection::End(const std::string& why) {
  {
    std::lock_guard lock(queueMutex_);
    if (ending_) return;
    ending_ = true;
    endReason_ = why;
  }
  queueWake_.notify_all();
  ::shutdown(fd_, SHUT_RDWR);
}

void UsbipConnection::Reply(const usbip::Header& header, std::span<const uint8_t> data) {
  std::lock_guard lock(writeMutex_);
  iovec parts[2] = {{const_cast<uint8_t*>(header.data()), header.size()},
                    {const_cast<uint8_t*>(data.data()), data.size()}};
  size_t total = header.size() + data.size();
  size_t sent = 0;
  int first = 0;
  while (sent < total) {
    msghdr message{};
    message.msg_iov = parts + first;
    message.msg_iovlen = 2 - first;
    ssize_t n = ::sendmsg(fd_, &message, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the host is gone; the receiving side ends the connection
    sent += static_cast<size_t>(n);
    // Advance the vector past what went out.
    size_t left = static_cast<size_t>(n);
    while (first < 2 && left >= parts[first].iov_len) left -= parts[first++].iov_len;
    if (first < 2) {
      parts[first].iov_base = static_cast<uint8_t*>(parts[first].iov_base) + left;
      parts[first].iov_len -= left;
    }
  }
}

std::string UsbipConnection::Serve() {
  std::vector<std::thread> loops;
  for (uint32_t endpoint = 1; endpoint < in_.size(); ++endpoint) {
    if (device_->HasIn(endpoint)) loops.emplace_back([this, endpoint] { InLoop(endpoint); });
  }
  std::vector<uint8_t> payload;
  std::string why = "the host closed the connection";
  for (;;) {
    usbip::Header header;
    if (!ReadAll(fd_, header)) break;
    usbip::Command command = usbip::DecodeCommand(header);
    if (auto* malformed = std::get_if<usbip::Malformed>(&command)) {
      why = "malformed command: " + malformed->reason;
      break;
    }
    if (auto* unlink = std::get_if<usbip::Unlink>(&command)) {
      HandleUnlink(*unlink);
      continue;
    }
    const auto& submit = std::get<usbip::Submit>(command);
    payload.resize(submit.TrailingBytes());
    if (!ReadAll(fd_, payload)) break;
    if (!HandleSubmit(submit, payload)) break;
  }
  End(why);
  for (std::thread& loop : loops) loop.join();
  std::lock_guard lock(queueMutex_);
  return endReason_;
}

bool UsbipConnection::HandleSubmit(const usbip::Submit& submit, std::span<uint8_t> trailing) {
  lastSubmit_ = submit.seqnum;
  if (auto it = std::find(cancelled_.begin(), cancelled_.end(), submit.seqnum);
      it != cancelled_.end()) {
    cancelled_.erase(it);  // the host already has it back as unlinked
    return true;
  }
  const bool in = submit.direction == usbip::kDirIn;
  if (submit.ep != 0 && submit.ep < in_.size() && in && !submit.Isochronous() &&
      device_->HasIn(submit.ep)) {
    std::lock_guard lock(queueMutex_);
    in_[submit.ep].push_back({submit.seqnum, submit.bufferLength});
    queueWake_.notify_all();
    return true;
  }
  SetupPacket setup = SetupPacket::Parse(submit.setup);
  if (submit.ep != 0 || submit.Isochronous() || setup.In() != in) {
    Reply(usbip::EncodeRetSubmit(submit.seqnum, -EPIPE, 0));
    return true;
  }
  // A host controller sends the data stage the setup packet announces: OUT, the host's bytes are
  // that stage, so they must be exactly wLength; IN, the buffer must take a full answer. A transfer
  // that disagrees with its setup packet is stalled before the device sees it: a shorter stage
  // would be another request to it (the FX3 boot loader takes an empty one for its jump).
  if (in ? submit.bufferLength < setup.length : submit.bufferLength != setup.length) {
    Reply(usbip::EncodeRetSubmit(submit.seqnum, -EPIPE, 0));
    return true;
  }
  std::span<uint8_t> data = trailing.first(in ? 0 : setup.length);
  if (in) {
    controlIn_.assign(setup.length, 0);
    data = controlIn_;
  }
  std::lock_guard control(controlMutex_);
  TransferResult result = device_->Control(setup, data);
  if (result.status == TransferStatus::Gone) {
    End("the device left the bus");
    return false;
  }
  uint32_t length = static_cast<uint32_t>(result.length);
  Reply(usbip::EncodeRetSubmit(submit.seqnum, UrbStatus(result.status), length),
        in ? data.first(result.length) : std::span<uint8_t>{});
  device_->ControlAnswered();
  return true;
}

void UsbipConnection::HandleUnlink(const usbip::Unlink& unlink) {
  // Under the queue lock, so an IN transfer is either still queued (and never answered) or
  // already answered (and the unlink comes too late). One the device is filling is waited for,
  // as a host controller ends the transaction under way: what it read is answered, never lost.
  std::unique_lock lock(queueMutex_);
  InQueue* queue = nullptr;
  InQueue::iterator it;
  const auto find = [&] {
    for (auto& q : in_) {
      queue = &q;
      it = std::find_if(q.begin(), q.end(), [&](const PendingIn& p) { return p.seqnum == unlink.unlinkSeqnum; });
      if (it != q.end()) return true;
    }
    return false;
  };
  if (find() && it->filling) {
    it->unlinking = true;
    queueWake_.wait(lock, [&] { return ending_ || !find() || !it->filling; });
  }
  int32_t status = 0;
  if (find()) {
    queue->erase(it);
    queueWake_.notify_all();  // the transfer behind it may be filled now
    status = -ECONNRESET;
  } else if (static_cast<int32_t>(unlink.unlinkSeqnum - lastSubmit_) > 0) {
    // vhci_hcd may send the unlink of a transfer before its submit: cancel it in advance. A
    // host that never sends those submits cannot make the list grow without bound.
    if (cancelled_.size() == kMaxCancelled) cancelled_.pop_front();
    cancelled_.push_back(unlink.unlinkSeqnum);
    status = -ECONNRESET;
  }
  // Otherwise the transfer was answered already: status 0, as the protocol has it.
  Reply(usbip::EncodeRetUnlink(unlink.seqnum, status));
}

void UsbipConnection::InLoop(uint32_t endpoint) {
  InQueue& queue = in_[endpoint];
  std::vector<uint8_t> buffer;
  for (;;) {
    PendingIn next{};
    {
      std::unique_lock lock(queueMutex_);
      const auto ready = [&] { return !queue.empty() && !queue.front().unlinking; };
      queueWake_.wait_for(lock, kInWait, [&] { return ending_ || ready(); });
      if (ending_) return;
      if (!ready()) {
        lock.unlock();
        if (!device_->Present()) End("the device left the bus");
        continue;
      }
      queue.front().filling = true;
      next = queue.front();
    }
    buffer.resize(std::max<size_t>(buffer.size(), next.length));
    TransferResult result = device_->In(endpoint, std::span(buffer).first(next.length), kInWait);
    if (result.status == TransferStatus::Gone) {
      End("the device left the bus");
      return;
    }
    std::lock_guard lock(queueMutex_);
    queueWake_.notify_all();  // an unlink may wait for this filling to end
    auto it = std::find_if(queue.begin(), queue.end(),
                           [&](const PendingIn& p) { return p.seqnum == next.seqnum; });
    if (it == queue.end()) continue;  // the connection ends
    it->filling = false;
    if (result.status == TransferStatus::Pending) continue;
    queue.erase(it);
    Reply(usbip::EncodeRetSubmit(next.seqnum, UrbStatus(result.status),
                                 static_cast<uint32_t>(result.length)),
          std::span(buffer).first(result.length));
  }
}

}  // namespace camemu::usb
