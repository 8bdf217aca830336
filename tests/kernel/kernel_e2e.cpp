// End-to-end check through the public API inside the kernel test's virtual machine: the three
// emulated cameras as the native backend sees them through uvcvideo. Discovery with families,
// serial suffixes and speeds; formats and 30 frames; UVC controls; the family features that go
// through the extension unit; a busy extension unit seen as busy by the driver's own query; last,
// one camera unplugged while it streams and plugged in again, with the SDK's device events.
//
//   kernel_e2e CONTROL_FIFO     (camemu-usbip's control FIFO, for the unplug)
#include <fcntl.h>
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <cmath>
#include <fstream>
#include <thread>
#include <functional>
#include <string>
#include <vector>

#include "camemu/device_config.h"
#include "check_report.h"
#include "orvixsdk/orvixsdk.h"
#include "uvc_range_cases.h"

namespace {

using Camera = std::shared_ptr<OxCamera>;

struct Expected {
  const char* preset;
  std::string name;  // discovery name: friendly name, "-" and the serial's last five characters
  OX_CAMERA_PRODUCT_TYPE product;
  OX_USB_DEVICE_SPEED speed;
  int usbipIndex;  // the camera's place in camemu-usbip's list
};

const Expected kCameras[] = {
    {"paxi", "PAXI AR0822 Camera-A1B2C", OX_PRODUCT_OCI, OX_USB_SUPER_SPEED, 0},
    {"paxs", "PAXS AR0234 Camera-D4E5F", OX_PRODUCT_OCS, OX_USB_HIGH_SPEED, 1},
    {"uvc", "Generic USB Camera", OX_PRODUCT_GENERIC_UVC, OX_USB_HIGH_SPEED, 2},
};

std::string Failed(const char* call, int result) {
  return result == 0 ? "" : std::string(call) + " returned " + std::to_string(result);
}

std::string Hex(const std::array<uint8_t, 16>& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (uint8_t b : bytes) text += {kDigits[b >> 4], kDigits[b & 15]};
  return text;
}

// Index of `name` in the discovery list, -1 when absent.
int IndexOf(const std::vector<std::string>& names, const std::string& name) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  return -1;
}

std::string SelectYuy2(const Camera& camera, OxFormat& chosen) {
  std::vector<OxFormat> formats;
  if (int r = OxGetFormatList(camera, formats)) return Failed("OxGetFormatList", r);
  for (const OxFormat& f : formats) {
    if (f.format == OX_FORMAT_YUY2 && f.width == 640 && f.height == 480) chosen = f;
  }
  if (chosen.width == 0) return "no YUY2 640x480 among " + std::to_string(formats.size());
  return Failed("OxSetFormat", OxSetFormat(camera, chosen));
}

// The device's presentation times (PTS in the payload headers, through the metadata node) keep
// the sensor's frame schedule: each step is a whole number of frame intervals, at least as many as
// the driver's sequence step (the device also skips frames the bus was too slow to take).
std::string DeviceTimes(const std::vector<OxFrameMetadata>& frames, int fps) {
  if (fps <= 0) return "no frame rate";
  const double interval = 1e6 / fps;
  for (size_t i = 0; i < frames.size(); ++i) {
    const OxFrameMetadata& m = frames[i];
    if (!m.hasDeviceTimestamp) return "frame " + std::to_string(i + 1) + " without a device time";
    if (i == 0) continue;
    const OxFrameMetadata& before = frames[i - 1];
    const double steps = static_cast<double>(m.sequence - before.sequence);
    const double intervals =
        (static_cast<double>(m.deviceTimestampUs) - static_cast<double>(before.deviceTimestampUs)) / interval;
    if (steps < 1 || intervals < steps - 0.1 || std::abs(intervals - std::round(intervals)) > 0.1) {
      return "device time step of " + std::to_string(intervals) + " frame intervals over " + std::to_string(steps) +
             " sequence steps at " + std::to_string(fps) + " fps";
    }
  }
  return "";
}

std::string Stream(const Camera& camera, int frames) {
  OxFormat format;
  if (auto failure = SelectYuy2(camera, format); !failure.empty()) return failure;
  if (int r = OxStartStreaming(camera)) return Failed("OxStartStreaming", r);
  std::vector<uint8_t> buffer(size_t{format.width} * format.height * 3);
  std::string failure;
  std::vector<OxFrameMetadata> metadata(static_cast<size_t>(frames));
  for (int i = 0; i < frames && failure.empty(); ++i) {
    int size = 0;
    OX_CAPTURE_RESULT r = OxGetImageWithMetadata(camera, buffer.data(), &size, 3000, metadata[static_cast<size_t>(i)]);
    if (r != OX_CAPTURE_SUCCESS) failure = "frame " + std::to_string(i + 1) + ": " + std::to_string(r);
    else if (size != format.width * format.height * 2) failure = "frame size " + std::to_string(size);
  }
  OxStopStreaming(camera);
  return failure.empty() ? DeviceTimes(metadata, format.framerate) : failure;
}

// Brightness to its maximum, and exposure at 1/64 s set by hand, then handed back to the camera.
std::string UvcControls(const Camera& camera) {
  long min = 0, max = 0, step = 0, def = 0, value = 0;
  int flag = -1;
  if (int r = OxGetUVCImageProcessingRange(camera, OX_UVC_BRIGHTNESS, min, max, step, def)) {
    return Failed("OxGetUVCImageProcessingRange", r);
  }
  if (min >= max) return "brightness range " + std::to_string(min) + ".." + std::to_string(max);
  if (int r = OxSetUVCImageProcessing(camera, OX_UVC_BRIGHTNESS, max, 0)) {
    return Failed("OxSetUVCImageProcessing(brightness)", r);
  }
  if (int r = OxGetUVCImageProcessing(camera, OX_UVC_BRIGHTNESS, value, flag)) {
    return Failed("OxGetUVCImageProcessing(brightness)", r);
  }
  if (value != max) return "brightness read back " + std::to_string(value);
  if (int r = OxSetUVCImageProcessing(camera, OX_UVC_EXPOSURE, -6, 0)) {
    return Failed("OxSetUVCImageProcessing(exposure)", r);
  }
  if (int r = OxGetUVCImageProcessing(camera, OX_UVC_EXPOSURE, value, flag)) {
    return Failed("OxGetUVCImageProcessing(exposure)", r);
  }
  if (value != -6 || flag != 0) {
    return "exposure read back " + std::to_string(value) + " flag " + std::to_string(flag);
  }
  if (int r = OxSetUVCImageProcessing(camera, OX_UVC_EXPOSURE, -6, 1)) {
    return Failed("OxSetUVCImageProcessing(automatic exposure)", r);
  }
  OxGetUVCImageProcessing(camera, OX_UVC_EXPOSURE, value, flag);
  return flag == 1 ? "" : "automatic exposure reads back flag " + std::to_string(flag);
}

std::string FirmwareVersion(const Camera& camera, const camemu::DeviceConfig& config) {
  std::string version;
  if (int r = OxGetUSBFirmwareVersion(camera, version)) return Failed("OxGetUSBFirmwareVersion", r);
  char want[16];
  std::snprintf(want, sizeof want, "%02d.%02d.%02d.%02d", config.firmware[0], config.firmware[1],
                config.firmware[2], config.firmware[3]);
  return version == want ? "" : "version " + version + ", want " + want;
}

std::string RegisterRoundTrip(const Camera& camera, uint16_t address, uint16_t value) {
  uint16_t chip = 0, read = 0;
  if (int r = OxAP1302I2CRead(camera, 0x0000, chip)) return Failed("OxAP1302I2CRead", r);
  if (chip != 0x0265) return "chip version " + std::to_string(chip);
  if (int r = OxAP1302I2CWrite(camera, address, value)) return Failed("OxAP1302I2CWrite", r);
  if (int r = OxAP1302I2CRead(camera, address, read)) return Failed("OxAP1302I2CRead", r);
  return read == value ? "" : "read back " + std::to_string(read);
}

std::string SensorUniqueId(const Camera& camera, const camemu::DeviceConfig& config) {
  std::string id;
  if (int r = OxGetSensorUniqueID(camera, id)) return Failed("OxGetSensorUniqueID", r);
  return id == Hex(config.sensor.fuseId) ? "" : "id " + id;
}

std::string BootdataHeader(const Camera& camera) {
  uint8_t header[16] = {};
  if (int r = OxGenericI2CRead(camera, 0x54, 2, 0x0000, sizeof header, header)) {
    return Failed("OxGenericI2CRead", r);
  }
  return header[0] == 3 ? "" : "header version byte " + std::to_string(header[0]);
}

// The capture node whose card name starts with `name`, opened; -1 when there is none.
int OpenNode(const std::string& name) {
  for (int n = 0; n < 64; ++n) {
    const std::string path = "/dev/video" + std::to_string(n);
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
    if (fd < 0) continue;
    v4l2_capability caps{};
    if (::ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0 && (caps.device_caps & V4L2_CAP_VIDEO_CAPTURE) &&
        std::string(reinterpret_cast<const char*>(caps.card)).starts_with(name)) {
      return fd;
    }
    ::close(fd);
  }
  return -1;
}

// A request the device answers "not ready" (its request error code) reaches the host as EBUSY,
// which the backend reports as busy, not as a failure; the next request goes through.
std::string BusyExtensionUnit(const std::string& cardName, int usbipIndex, const std::string& control) {
  const int fd = OpenNode(cardName);
  if (fd < 0) return "no capture node named " + cardName;
  std::ofstream(control) << "busy " << usbipIndex << " 1" << std::endl;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the command is read on its own thread
  auto query = [fd] {
    uint8_t version[4] = {};
    uvc_xu_control_query q{};
    q.unit = 3;  // the vendor unit's ID on the bus
    q.selector = 1;
    q.query = UVC_GET_CUR;
    q.size = sizeof version;
    q.data = version;
    return ::ioctl(fd, UVCIOC_CTRL_QUERY, &q) == 0 ? 0 : errno;
  };
  const int busy = query();
  const int next = query();
  ::close(fd);
  if (busy != EBUSY) return std::string("the busy request gave ") + (busy ? std::strerror(busy) : "success");
  return next == 0 ? "" : std::string("the next request gave ") + std::strerror(next);
}

// The SDK's device events as they come.
class EventLog {
 public:
  void Add(OX_DEVICE_EVENT event, const std::string& name, const std::string& path) {
    std::lock_guard lock(mutex_);
    events_.push_back({event, name, path});
    changed_.notify_all();
  }
  // "" once an event of `kind` for a camera named `name` on a /dev/video node came, else what came.
  std::string Await(OX_DEVICE_EVENT kind, const std::string& name, std::chrono::seconds within) {
    std::unique_lock lock(mutex_);
    const bool seen = changed_.wait_for(lock, within, [&] {
      for (const Event& e : events_) {
        if (e.kind == kind && e.name.starts_with(name) && e.path.starts_with("/dev/video")) return true;
      }
      return false;
    });
    if (seen) return "";
    std::string came = "no " + std::string(kind == OX_DEVICE_ARRIVAL ? "arrival" : "removal") + " of " + name + "; got";
    for (const Event& e : events_) came += " [" + std::to_string(e.kind) + " " + e.name + " " + e.path + "]";
    return came;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }

 private:
  struct Event {
    OX_DEVICE_EVENT kind;
    std::string name;
    std::string path;
  };
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
};

// Streams, has camemu-usbip pull the camera off the bus, waits for the SDK's removal event and
// expects the next OxGetImage to fail at once rather than wait out its time-out.
std::string Unplug(const Camera& camera, int usbipIndex, const std::string& control, EventLog& events,
                   const std::string& name) {
  OxFormat format;
  if (auto failure = SelectYuy2(camera, format); !failure.empty()) return failure;
  if (int r = OxStartStreaming(camera)) return Failed("OxStartStreaming", r);
  std::vector<uint8_t> buffer(size_t{format.width} * format.height * 3);
  int size = 0;
  if (OX_CAPTURE_RESULT r = OxGetImage(camera, buffer.data(), &size, 3000)) {
    return "no frame before the unplug: " + std::to_string(r);
  }
  std::ofstream(control) << "unplug " << usbipIndex << std::endl;
  const std::string removal = events.Await(OX_DEVICE_REMOVAL, name, kernel_test::Scaled(std::chrono::seconds(10)));
  const auto start = std::chrono::steady_clock::now();
  const OX_CAPTURE_RESULT result = OxGetImage(camera, buffer.data(), &size, 5000);
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
  OxStopStreaming(camera);
  if (!removal.empty()) return removal;
  if (result != OX_CAPTURE_FAILED) return "OxGetImage after the removal gave " + std::to_string(result);
  // Well within the time-out; the allowance covers the legacy log opening its file at its first
  // message, which the VM's shared folder makes slow.
  if (seconds.count() > 2 * kernel_test::TimeScale()) {
    return "OxGetImage took " + std::to_string(seconds.count()) + " s to fail after the removal event";
  }
  return "";
}

// Plugged in again, the camera is announced and found again by discovery.
std::string Replug(int usbipIndex, const std::string& control, EventLog& events, const std::string& name) {
  std::ofstream(control) << "replug " << usbipIndex << std::endl;
  if (auto failure = events.Await(OX_DEVICE_ARRIVAL, name, kernel_test::Scaled(std::chrono::seconds(20))); !failure.empty()) return failure;
  std::vector<std::string> names;
  for (int tries = 0; tries < 50; ++tries) {
    if (OxDiscoverCameraDevices(names) == 3) return "";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return std::to_string(names.size()) + " cameras discovered after the replug";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kernel_e2e CONTROL_FIFO\n");
    return 2;
  }
  kernel_test::CheckReport report;
  std::vector<std::string> names;
  int count = OxDiscoverCameraDevices(names);
  report("sdk discovery: three cameras", count == 3 ? "" : std::to_string(count) + " cameras");

  Camera unplugged;
  int unplugIndex = -1;
  for (const Expected& e : kCameras) {
    const std::string tag = std::string("sdk ") + e.preset + ": ";
    const camemu::DeviceConfig config = camemu::PresetConfig(e.preset);
    const int index = IndexOf(names, e.name);
    report(tag + "discovered as " + e.name, index < 0 ? "not among the discovered names" : "");
    if (index < 0) continue;
    Camera camera = OxInitialCameraDevice(index);
    if (!camera) {
      report(tag + "camera object", "OxInitialCameraDevice failed");
      continue;
    }
    OX_CAMERA_PRODUCT_TYPE product = OX_PRODUCT_UNKNOWN;
    OxGetDeviceProductType(camera, product);
    report(tag + "family", product == e.product ? "" : "product type " + std::to_string(product));
    OX_USB_DEVICE_SPEED speed = OX_USB_LOW_SPEED;
    int r = OxGetUSBDeviceSpeed(camera, speed);
    report(tag + "USB speed", r ? Failed("OxGetUSBDeviceSpeed", r)
                               : speed == e.speed ? "" : "speed " + std::to_string(speed));
    r = OxOpen(camera);
    report(tag + "open", Failed("OxOpen", r));
    if (r) continue;
    report(tag + "stream 30 frames of 640x480 YUY2", Stream(camera, 30));
    report(tag + "UVC brightness and exposure", UvcControls(camera));
    report(tag + "UVC values outside the reported ranges refused", uvc_range::CheckRefusals(camera));
    if (e.product != OX_PRODUCT_GENERIC_UVC) {
      report(tag + "bridge firmware version", FirmwareVersion(camera, config));
      report(tag + "sensor unique ID", SensorUniqueId(camera, config));
    }
    if (e.product == OX_PRODUCT_OCI) {
      report(tag + "AP1302 register round trip", RegisterRoundTrip(camera, 0x7000, 0x1234));
      report(tag + "generic I2C read of the bootdata header", BootdataHeader(camera));
      report(tag + "busy extension unit comes out as EBUSY",
             BusyExtensionUnit(config.identity.friendlyName, e.usbipIndex, argv[1]));
    }
    if (e.product == OX_PRODUCT_OCS) {
      report(tag + "AP1302 register round trip (relayed)", RegisterRoundTrip(camera, 0x52DE, 0x7FFF));
    }
    if (e.product == OX_PRODUCT_GENERIC_UVC) {
      unplugged = camera;
      unplugIndex = e.usbipIndex;
    } else {
      OxClose(camera);
    }
  }
  if (unplugged) {
    EventLog events;
    const int watch = OxSetDeviceEventCallback(
        [&events](OX_DEVICE_EVENT event, const std::string& name, const std::string& path) { events.Add(event, name, path); });
    report("sdk: device events watched", Failed("OxSetDeviceEventCallback", watch));
    const std::string name = kCameras[2].name;
    report("sdk uvc: unplugged while streaming, removal event, next frame fails at once",
           Unplug(unplugged, unplugIndex, argv[1], events, name));
    OxClose(unplugged);
    events.Clear();
    report("sdk uvc: replugged, arrival event and discovered again", Replug(unplugIndex, argv[1], events, name));
    OxSetDeviceEventCallback(nullptr);
  }
  return report.ExitCode();
}
