// Camera events from the device folder: videoN nodes created and deleted (devtmpfs does this
// without udev). A node counts as a camera when it is its device's first node (sysfs "index" 0),
// which keeps a UVC camera's metadata node out.
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>

#include "common/logger.h"
#include "platform/linux/device_monitor_linux.h"
#include "platform/linux/platform_camera_list_v4l2.h"
#include "platform/linux/sysfs_usb_device.h"

namespace fs = std::filesystem;

namespace {

class InotifyEventSource : public DeviceEventSource {
 public:
  InotifyEventSource(int fd, fs::path devRoot, fs::path sysfsRoot)
      : fd_(fd), devRoot_(std::move(devRoot)), sysfsRoot_(std::move(sysfsRoot)) {
    // Names of the cameras already there, for their removal events.
    std::error_code error;
    for (fs::directory_iterator it(devRoot_, error), end; !error && it != end; it.increment(error)) {
      Arrived(it->path().filename().string());
    }
  }
  ~InotifyEventSource() override { close(fd_); }
  int Fd() const override { return fd_; }

  void Drain(std::vector<DeviceEvent>& events) override {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t length = read(fd_, buffer, sizeof buffer);
      if (length <= 0) return;  // EAGAIN: all read
      for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->len == 0 || offset > length) continue;
        const std::string name(event->name);
        if (event->mask & IN_CREATE) {
          if (const auto* camera = Arrived(name)) events.push_back({OX_DEVICE_ARRIVAL, *camera, Path(name)});
        } else if (event->mask & IN_DELETE) {
          if (const auto known = cameras_.find(name); known != cameras_.end()) {
            events.push_back({OX_DEVICE_REMOVAL, known->second, Path(name)});
            cameras_.erase(known);
          }
        }
      }
    }
  }

 private:
  std::string Path(const std::string& name) const { return (devRoot_ / name).string(); }

  // The camera's name when the node is a camera's capture node.
  const std::string* Arrived(const std::string& name) {
    const auto directory = NodeDirectoryOf(Path(name), sysfsRoot_, devRoot_);
    if (!directory || sysfs::ReadAttribute(*directory / "index") != "0") return nullptr;
    return &(cameras_[name] = sysfs::ReadAttribute(*directory / "name"));
  }

  int fd_;
  fs::path devRoot_;
  fs::path sysfsRoot_;
  std::map<std::string, std::string> cameras_;  // node name to camera name
};

}  // namespace

std::unique_ptr<DeviceEventSource> OpenInotifyEventSource(fs::path devRoot, fs::path sysfsRoot) {
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) {
    OX_ERROR("Cannot watch {}: inotify_init1 failed ({})", devRoot.string(), errno);
    return nullptr;
  }
  if (inotify_add_watch(fd, devRoot.c_str(), IN_CREATE | IN_DELETE) < 0) {
    OX_ERROR("Cannot watch {}: inotify_add_watch failed ({})", devRoot.string(), errno);
    close(fd);
    return nullptr;
  }
  return std::make_unique<InotifyEventSource>(fd, std::move(devRoot), std::move(sysfsRoot));
}
