// Driver-level check inside the kernel test's virtual machine: for each named camera, finds its
// V4L2 node and checks what uvcvideo made of the emulated device: capabilities, formats, a few
// frames streamed through mmap buffers, a V4L2 control, a control change the camera reports on
// its status endpoint, and an extension-unit transfer.
// Prints "PASS <check>" or "FAIL <check>: <why>" per check; exits 1 on any failure.
//
//   kernel_v4l2_check NAME[:xu] ...     (":xu": the camera has the bridge's extension unit)
#include <fcntl.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "check_report.h"

namespace {

std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

int Ioctl(int fd, unsigned long request, void* arg) {
  int r;
  do r = ::ioctl(fd, request, arg);
  while (r < 0 && errno == EINTR);
  return r;
}

// The capture node whose card name is `name`; -1 when there is none.
int OpenCamera(const std::string& name) {
  for (const auto& entry : std::filesystem::directory_iterator("/dev")) {
    if (entry.path().filename().string().rfind("video", 0) != 0) continue;
    int fd = ::open(entry.path().c_str(), O_RDWR | O_NONBLOCK);
    if (fd < 0) continue;
    v4l2_capability cap{};
    if (Ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0 && name == reinterpret_cast<char*>(cap.card) &&
        (cap.device_caps & V4L2_CAP_VIDEO_CAPTURE) && (cap.device_caps & V4L2_CAP_STREAMING)) {
      return fd;
    }
    ::close(fd);
  }
  return -1;
}

std::string CheckFormats(int fd, bool bridge) {
  std::set<uint32_t> formats;
  v4l2_fmtdesc desc{};
  desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  for (desc.index = 0; Ioctl(fd, VIDIOC_ENUM_FMT, &desc) == 0; ++desc.index) {
    formats.insert(desc.pixelformat);
  }
  std::set<uint32_t> expected = {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_UYVY, V4L2_PIX_FMT_NV12,
                                 V4L2_PIX_FMT_MJPEG};
  if (!bridge) expected.insert(V4L2_PIX_FMT_BGR24);
  if (formats != expected) return "formats listed: " + std::to_string(formats.size());
  v4l2_frmsizeenum size{};
  size.pixel_format = V4L2_PIX_FMT_YUYV;
  std::set<std::pair<uint32_t, uint32_t>> sizes;
  for (size.index = 0; Ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
    if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) sizes.insert({size.discrete.width, size.discrete.height});
  }
  if (sizes != std::set<std::pair<uint32_t, uint32_t>>{{640, 480}, {1280, 720}, {1920, 1080}}) {
    return "YUYV frame sizes: " + std::to_string(sizes.size());
  }
  return "";
}

std::string CheckStream(int fd, int frames) {
  v4l2_format fmt{};
  fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  fmt.fmt.pix.width = 640;
  fmt.fmt.pix.height = 480;
  fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
  if (Ioctl(fd, VIDIOC_S_FMT, &fmt) < 0) return Errno("S_FMT");
  const uint32_t expected = 640 * 480 * 2;
  if (fmt.fmt.pix.sizeimage != expected) return "sizeimage " + std::to_string(fmt.fmt.pix.sizeimage);
  v4l2_requestbuffers req{};
  req.count = 4;
  req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  req.memory = V4L2_MEMORY_MMAP;
  if (Ioctl(fd, VIDIOC_REQBUFS, &req) < 0) return Errno("REQBUFS");
  std::vector<std::pair<void*, size_t>> maps;
  std::string failure;
  for (uint32_t i = 0; i < req.count && failure.empty(); ++i) {
    v4l2_buffer buf{};
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    buf.index = i;
    if (Ioctl(fd, VIDIOC_QUERYBUF, &buf) < 0) failure = Errno("QUERYBUF");
    void* p = ::mmap(nullptr, buf.length, PROT_READ, MAP_SHARED, fd, buf.m.offset);
    if (p == MAP_FAILED) failure = Errno("mmap");
    else maps.push_back({p, buf.length});
    if (Ioctl(fd, VIDIOC_QBUF, &buf) < 0) failure = Errno("QBUF");
  }
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (failure.empty() && Ioctl(fd, VIDIOC_STREAMON, &type) < 0) failure = Errno("STREAMON");
  int good = 0;
  for (int n = 0; failure.empty() && good < frames && n < frames * 3; ++n) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) {
      failure = "no frame within 5 s";
      break;
    }
    v4l2_buffer buf{};
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    if (Ioctl(fd, VIDIOC_DQBUF, &buf) < 0) {
      failure = Errno("DQBUF");
      break;
    }
    if (buf.bytesused == expected && !(buf.flags & V4L2_BUF_FLAG_ERROR)) ++good;
    if (Ioctl(fd, VIDIOC_QBUF, &buf) < 0) failure = Errno("QBUF");
  }
  if (failure.empty() && good < frames) failure = std::to_string(good) + " whole frames";
  Ioctl(fd, VIDIOC_STREAMOFF, &type);
  for (auto [p, length] : maps) ::munmap(p, length);
  req.count = 0;
  Ioctl(fd, VIDIOC_REQBUFS, &req);
  return failure;
}

std::string CheckBrightness(int fd) {
  v4l2_queryctrl query{};
  query.id = V4L2_CID_BRIGHTNESS;
  if (Ioctl(fd, VIDIOC_QUERYCTRL, &query) < 0) return Errno("QUERYCTRL");
  v4l2_control ctrl{V4L2_CID_BRIGHTNESS, query.maximum};
  if (Ioctl(fd, VIDIOC_S_CTRL, &ctrl) < 0) return Errno("S_CTRL");
  ctrl.value = query.minimum;
  if (Ioctl(fd, VIDIOC_G_CTRL, &ctrl) < 0) return Errno("G_CTRL");
  if (ctrl.value != query.maximum) return "read back " + std::to_string(ctrl.value);
  return "";
}

// The exposure time's automatic mode coming back on moves the exposure time on the camera, which
// reports the new value on its status endpoint; uvcvideo hands that on as a value-change event.
// The driver's own event about the mode switch says only that the control's flags changed, so the
// value bit comes from the camera. V4L2 merges the events of one control when its subscriber is
// slower than the driver (uvcvideo keeps two per subscription), and a merged event carries both
// bits, so the check tests the value bit rather than the whole field. The events of the first
// switch are taken before the second.
std::string CheckStatusEvent(int fd) {
  v4l2_queryctrl query{};
  query.id = V4L2_CID_EXPOSURE_ABSOLUTE;
  if (Ioctl(fd, VIDIOC_QUERYCTRL, &query) < 0) return Errno("QUERYCTRL");
  v4l2_event_subscription subscription{};
  subscription.type = V4L2_EVENT_CTRL;
  subscription.id = V4L2_CID_EXPOSURE_ABSOLUTE;
  if (Ioctl(fd, VIDIOC_SUBSCRIBE_EVENT, &subscription) < 0) return Errno("SUBSCRIBE_EVENT");
  auto set = [fd](uint32_t id, int32_t value) {
    v4l2_control control{id, value};
    return Ioctl(fd, VIDIOC_S_CTRL, &control);
  };
  std::string failure;
  if (set(V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL) < 0) {
    failure = Errno("S_CTRL manual exposure");
  } else if (set(V4L2_CID_EXPOSURE_ABSOLUTE, query.minimum) < 0) {
    failure = Errno("S_CTRL exposure time");
  } else {
    v4l2_event stale{};
    while (Ioctl(fd, VIDIOC_DQEVENT, &stale) == 0) {
    }
    if (set(V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_APERTURE_PRIORITY) < 0) {
      failure = Errno("S_CTRL aperture priority");
    }
  }
  v4l2_event event{};
  std::string seenEvents;  // what came instead, for a failure to show
  const auto limit = kernel_test::Scaled(std::chrono::seconds(2));
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (bool seen = false; failure.empty() && !seen;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLPRI, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      failure = "no value change from the camera within " + std::to_string(limit.count()) + " s (events: " +
                (seenEvents.empty() ? std::string("none") : seenEvents) + ")";
      break;
    }
    if (Ioctl(fd, VIDIOC_DQEVENT, &event) < 0) {
      failure = Errno("DQEVENT");
      break;
    }
    seenEvents += (seenEvents.empty() ? "" : ", ") + std::string("changes ") +
                  std::to_string(event.u.ctrl.changes) + " value " + std::to_string(event.u.ctrl.value);
    if (event.u.ctrl.changes & V4L2_EVENT_CTRL_CH_VALUE) {
      seen = true;
      // The emulated scene is still: the mode settles where the camera started.
      if (event.u.ctrl.value != query.default_value) {
        failure = "exposure time reported as " + std::to_string(event.u.ctrl.value);
      }
    }
  }
  Ioctl(fd, VIDIOC_UNSUBSCRIBE_EVENT, &subscription);
  return failure;
}

std::string CheckExtensionUnit(int fd) {
  uint8_t version[4] = {};
  uvc_xu_control_query query{3, 1, 0x81 /* GET_CUR */, sizeof version, version};
  if (Ioctl(fd, UVCIOC_CTRL_QUERY, &query) < 0) return Errno("UVCIOC_CTRL_QUERY");
  if (version[0] == 0 && version[1] == 0) return "firmware version 0.0";
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  kernel_test::CheckReport report;
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    bool bridge = name.size() > 3 && name.ends_with(":xu");
    if (bridge) name.resize(name.size() - 3);
    int fd = OpenCamera(name);
    report("v4l2 " + name + ": capture node", fd < 0 ? "no capture node with this card name" : "");
    if (fd < 0) continue;
    report("v4l2 " + name + ": formats", CheckFormats(fd, bridge));
    report("v4l2 " + name + ": stream 640x480 YUYV", CheckStream(fd, 5));
    report("v4l2 " + name + ": brightness control", CheckBrightness(fd));
    report("v4l2 " + name + ": exposure time change reported by the camera", CheckStatusEvent(fd));
    if (bridge) report("v4l2 " + name + ": extension unit selector 1", CheckExtensionUnit(fd));
    ::close(fd);
  }
  return report.ExitCode();
}
