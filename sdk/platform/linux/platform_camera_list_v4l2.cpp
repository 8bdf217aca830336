#include "platform/linux/platform_camera_list_v4l2.h"

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "common/logger.h"
#include "platform/device_record.h"
#include "platform/linux/sysfs_usb_device.h"
#include "platform/linux/uvc_camera_streamer_v4l2.h"
#include "platform/linux/v4l2_device_handle.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNodePrefix = "video";

// N of a "videoN" node name; other nodes of the class (v4l-subdev, vbi, radio) are no cameras.
std::optional<unsigned> NodeNumber(const std::string& name) {
  if (!name.starts_with(kNodePrefix) || name.size() == kNodePrefix.size()) return std::nullopt;
  unsigned number = 0;
  const char* begin = name.data() + kNodePrefix.size();
  const char* end = name.data() + name.size();
  const auto [stop, error] = std::from_chars(begin, end, number);
  if (error != std::errc() || stop != end) return std::nullopt;
  return number;
}

fs::path ClassDirectory(const fs::path& sysfsRoot) { return sysfsRoot / "class" / "video4linux"; }

class PlatformDeviceV4L2 : public PlatformDevice {
 public:
  PlatformDeviceV4L2(V4L2Node node, std::shared_ptr<VideoDeviceIo> io) : node_(std::move(node)), io_(std::move(io)) {}
  std::unique_ptr<CameraStreamer> CreateStreamer(const CameraDeviceInfo& info) override {
    return UVCCameraStreamer::Create<UVCCameraStreamerV4L2>(info, node_, io_);
  }

 private:
  V4L2Node node_;
  std::shared_ptr<VideoDeviceIo> io_;
};

}  // namespace

std::optional<fs::path> NodeDirectoryOf(const std::string& devicePath, const fs::path& sysfsRoot,
                                        const fs::path& devRoot) {
  const fs::path path = fs::path(devicePath).lexically_normal();
  const std::string name = path.filename().string();
  if (path.parent_path() != devRoot.lexically_normal() || !NodeNumber(name)) return std::nullopt;
  return ClassDirectory(sysfsRoot) / name;
}

PlatformCameraListV4L2::PlatformCameraListV4L2(fs::path sysfsRoot, fs::path devRoot,
                                               std::shared_ptr<VideoDeviceIo> io)
    : sysfsRoot_(std::move(sysfsRoot)), devRoot_(std::move(devRoot)), io_(std::move(io)) {}

int PlatformCameraListV4L2::Enumerate(std::vector<CameraDeviceInfo>& out) {
  out.clear();
  nodes_.clear();
  std::vector<std::pair<unsigned, std::string>> names;
  std::error_code error;
  for (fs::directory_iterator it(ClassDirectory(sysfsRoot_), error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (const auto number = NodeNumber(name)) names.emplace_back(*number, name);
  }
  // No video4linux class at all: no V4L2 device has ever been registered.
  if (error && error != std::errc::no_such_file_or_directory) return StatusFromErrno(error.value());
  std::sort(names.begin(), names.end());

  for (const auto& [number, name] : names) {
    const V4L2Node node{(devRoot_ / name).string(), ClassDirectory(sysfsRoot_) / name, sysfsRoot_};
    PlatformStatus status = kStatusOk;
    const auto device = V4L2DeviceHandle::Open(io_, node.devicePath, status);
    if (!device) {
      // A camera the user may not open is the usual reason for an empty list: say so plainly.
      if (status == StatusFromErrno(EACCES)) {
        OX_ERROR("Cannot open {}: {} (is the user in the video group?)", node.devicePath, StatusMessage(status));
      } else {
        OX_WARN("Skipping {}: {}", node.devicePath, StatusMessage(status));
      }
      continue;
    }
    if (CheckCaptureNode(*device) != kStatusOk) continue;

    const auto usb = sysfs::UsbDeviceOf(node.sysfsDirectory, sysfsRoot_);
    const auto attribute = [&usb](const char* file) {
      return usb ? sysfs::ReadAttribute(usb->directory / file) : std::string();
    };
    std::string friendlyName = attribute("product");
    if (friendlyName.empty()) friendlyName = sysfs::ReadAttribute(node.sysfsDirectory / "name");
    if (friendlyName.empty()) continue;  // nothing to show or to match a family with

    DeviceIdentity identity{friendlyName, node.devicePath, 0, 0, attribute("serial")};
    if (usb && usb->vendorId && usb->productId) {
      identity.vendorId = *usb->vendorId;
      identity.productId = *usb->productId;
    }
    CameraDeviceInfo info = MakeDeviceRecord(static_cast<int>(out.size()), identity);
    out.push_back(std::move(info));
    nodes_.push_back(node);
  }
  return 0;
}

std::shared_ptr<PlatformDevice> PlatformCameraListV4L2::GetActivate(int index) {
  if (index < 0 || static_cast<size_t>(index) >= nodes_.size()) return nullptr;
  return std::make_shared<PlatformDeviceV4L2>(nodes_[static_cast<size_t>(index)], io_);
}
