/*
 * Holds the open camera and its preview stream, and does all camera I/O as jobs posted to worker_.
 * The UI-facing calls (Open, Close, StartStream, RefreshCameras and the Set functions) only post
 * jobs; CloseNow, StartStreamNow and ReadControls run on the worker. Jobs make their slow SDK
 * calls without holding mutex_. They take the lock only to publish into device_, cameras_ or
 * stream_, and check that device_.camera is still the camera they worked with, so results for a
 * camera closed meanwhile are dropped. Run wraps a job so that it runs only while a camera is open
 * and logs any line the job returns.
 */
#include "session.h"

#include <fmt/format.h>

#include <utility>

#include "header_fields.h"
#include "names.h"

namespace oxview {
namespace {

// The serial is what follows the model name and one separator in the discovery name. With name
// "Cam" and discovery name "Cam 1234", 8 > 4, so the serial is "1234"; when there is nothing after
// the name it is "-". The speed is "NA" when querying it fails.
CameraEntry Describe(int index, const std::string& discoveryName, const std::shared_ptr<OxCamera>& camera) {
  std::string name, hardwareId;
  CameraEntry entry;
  entry.index = index;
  entry.name = discoveryName;
  OX_CAMERA_PRODUCT_TYPE product = OX_PRODUCT_UNKNOWN;
  OX_USB_DEVICE_SPEED speed{};
  OxGetDeviceName(camera, name);
  OxGetDevicePath(camera, entry.path);
  OxGetDeviceProductType(camera, product);
  OxGetHardwareID(camera, hardwareId);
  entry.family = oxcam::FamilyName(product);
  entry.vidPid = oxcam::VidPid(hardwareId);
  // Cameras of one model are told apart by a serial the discovery name carries after the model's.
  entry.serial = discoveryName.size() > name.size() + 1 ? discoveryName.substr(name.size() + 1) : "-";
  entry.speed = OxGetUSBDeviceSpeed(camera, speed) == 0 ? oxcam::SpeedName(speed) : "NA";
  return entry;
}

Fields ToFields(const nlohmann::ordered_json& json) {
  Fields fields;
  for (const auto& [key, value] : json.items()) {
    // String values are stored without JSON quotes. Any other value is stored as its JSON text, so
    // 3 becomes "3".
    fields.emplace_back(key, value.is_string() ? value.get<std::string>() : value.dump());
  }
  return fields;
}

Fields HeaderOf(const std::shared_ptr<OxCamera>& camera) {
  const int version = OxGetHeaderVersion(camera);
  // Only header versions 2 and 3 are read. Any other version, or a failed read, gives no fields.
  if (version == 2) {
    auto header = std::make_unique<OxHeaderV2>();
    if (OxGetBootdataHeaderV2(camera, header) == 0 && header) return ToFields(oxcam::HeaderFields(*header));
  } else if (version == 3) {
    auto header = std::make_unique<OxHeaderV3>();
    if (OxGetBootdataHeaderV3(camera, header) == 0 && header) return ToFields(oxcam::HeaderFields(*header));
  }
  return {};
}

Fields IdentityOf(const std::shared_ptr<OxCamera>& camera) {
  Fields fields;
  std::string text;
  if (OxGetUSBFirmwareVersion(camera, text) == 0) fields.emplace_back("Bridge firmware", text);
  // The sensor firmware line is added only when the call succeeds and returns non-empty text; the
  // other fields need only success.
  if (OxGetSensorFirmwareVersion(camera, text) == 0 && !text.empty()) fields.emplace_back("Sensor firmware", text);
  if (OxGetPAXSFirmwareVersion(camera, text) == 0) fields.emplace_back("MCU firmware", text);
  if (OxGetSensorUniqueID(camera, text) == 0) fields.emplace_back("Sensor unique ID", text);
  OX_MCU_TYPE mcu{};
  // The MCU type is shown as its enumeration number.
  if (OxGetMCUType(camera, mcu) == 0) fields.emplace_back("MCU type", std::to_string(static_cast<int>(mcu)));
  int width = 0, height = 0;
  if (OxGetSensorFormat(camera, width, height, text) == 0) {
    fields.emplace_back("Sensor format", fmt::format("{}x{} {}", width, height, text));
  }
  if (OxGetHardwareID(camera, text) == 0) fields.emplace_back("Hardware ID", text);
  return fields;
}

}  // namespace

Session::Session(LogPane& log) : log_(log) {}

Session::~Session() {
  // Close only posts the job. Wait lets it and every earlier job finish before the members they
  // use are destroyed.
  Close();  // the camera is given back before the program ends
  worker_.Wait();
}

std::shared_ptr<OxCamera> Session::Camera() {
  // The shared_ptr is copied under the lock, so the caller keeps a usable handle after the lock is
  // released.
  std::lock_guard lock(mutex_);
  return device_.camera;
}

void Session::RefreshCameras() {
  camerasChanged = false;
  worker_.Post([this] {
    std::vector<std::string> names;
    const int count = OxDiscoverCameraDevices(names);
    std::vector<CameraEntry> cameras;
    // Each camera keeps its discovery index even when an earlier one fails to initialise, so
    // indices stay valid for Open.
    for (int i = 0; i < count; ++i) {
      auto camera = OxInitialCameraDevice(i);
      if (camera) cameras.push_back(Describe(i, names[static_cast<size_t>(i)], camera));
    }
    std::string gone;
    {
      std::lock_guard lock(mutex_);
      cameras_ = std::move(cameras);
      if (device_.camera) {
        bool present = false;
        // The open camera is matched against the new list by device path.
        for (const auto& c : cameras_) present = present || c.path == device_.entry.path;
        if (!present) gone = device_.entry.name;
      }
    }
    // An unplugged camera's handle only fails from now on: it is given up.
    if (!gone.empty()) {
      log_.Add("the open camera " + gone + " was unplugged");
      // This already runs on the worker, so CloseNow is called directly.
      CloseNow();
    }
  });
}

void Session::StopStream() {
  std::unique_ptr<FrameStream> old;
  {
    std::lock_guard lock(mutex_);
    // The stream is moved out under the lock and destroyed after the lock is released, so whatever
    // FrameStream's destructor does runs without mutex_ held.
    old = std::move(stream_);
  }
  old.reset();
}

void Session::Open(int index) {
  worker_.Post([this, index] {
    // The previous camera is closed before the new one is opened, and discovery runs again so the
    // index and names refer to the current list.
    CloseNow();
    std::vector<std::string> names;
    OxDiscoverCameraDevices(names);
    auto camera = OxInitialCameraDevice(index);
    // The index is checked against names before names[index] is read, which covers a camera that
    // disappeared since the list was shown.
    if (!camera || static_cast<size_t>(index) >= names.size() || OxOpen(camera) != 0) {
      log_.Add(fmt::format("cannot open camera {}", index));
      return;
    }
    DeviceState state;
    state.camera = camera;
    state.entry = Describe(index, names[static_cast<size_t>(index)], camera);
    state.orvix = OxIsOrvixCamera(camera) == 0;
    if (OxGetFormatList(camera, state.formats) != 0) log_.Add("listing the formats failed");
    for (const auto& [name, id] : oxcam::kUvcProperties) state.uvc.push_back({name, id});
    if (state.orvix) {
      for (const auto& [name, id] : oxcam::kIspProperties) state.isp.push_back({name, id});
    }
    // The formats are copied before state is moved into device_, because the loop below still
    // needs them.
    const std::vector<OxFormat> formats = state.formats;
    {
      std::lock_guard lock(mutex_);
      device_ = std::move(state);
    }
    log_.Add("opened " + names[static_cast<size_t>(index)]);
    // ReadControls runs only after device_ is published, because it reads the control lists from
    // device_ and discards its result unless device_.camera is this camera.
    ReadControls(camera);
    // The preview starts in the first format it can show.
    for (const auto& f : formats) {
      if (f.format != OX_FORMAT_NONE) {
        StartStreamNow(f);
        break;
      }
    }
  });
  // ReadDevice is posted after the open job, so its job sees the camera that job opened.
  ReadDevice();
}

void Session::Close() { worker_.Post([this] { CloseNow(); }); }

void Session::CloseNow() {
  StopStream();
  std::shared_ptr<OxCamera> camera;
  {
    std::lock_guard lock(mutex_);
    camera = device_.camera;
    // device_ is cleared before OxClose, so any job that checks device_.camera afterwards drops
    // its result.
    device_ = {};
  }
  if (camera) OxClose(camera);
}

void Session::StartStream(const OxFormat& format) {
  worker_.Post([this, format] { StartStreamNow(format); });
}

void Session::StartStreamNow(const OxFormat& format) {
  StopStream();
  auto camera = Camera();
  // With no camera open, the old stream is still stopped and no new one starts.
  if (!camera) return;
  auto stream = std::make_unique<FrameStream>(camera, format, log_);
  std::lock_guard lock(mutex_);
  stream_ = std::move(stream);
  device_.streaming = format.mediatypeIdx;
}

void Session::ReadControls(const std::shared_ptr<OxCamera>& camera) {
  std::vector<UvcControl> uvc;
  std::vector<IspControl> isp;
  {
    std::lock_guard lock(mutex_);
    uvc = device_.uvc;
    isp = device_.isp;
  }
  for (auto& c : uvc) {
    // std::exchange marks each control as probed and returns its previous flag. A control is
    // queried on the first pass and afterwards only while it is present, so a control found absent
    // once is never asked again.
    if (std::exchange(c.probed, true) && !c.present) continue;
    int flag = 0;
    c.present = OxGetUVCImageProcessingRange(camera, c.id, c.min, c.max, c.step, c.def) == 0 &&
                OxGetUVCImageProcessing(camera, c.id, c.value, flag) == 0;
    c.automatic = flag == 1;
    c.edit = static_cast<int>(c.value);
  }
  for (auto& c : isp) {
    if (std::exchange(c.probed, true) && !c.present) continue;
    c.present = OxGetISPImageProcessing(camera, c.id, c.value, c.flag) == 0;
    if (c.present && OxGetISPImageProcessingRange(camera, c.id, c.min, c.max, c.step, c.def) != 0) {
      // A property whose range cannot be read gets min = max = value, so its slider holds only the
      // current value.
      c.min = c.max = c.value;  // shown, not movable
    }
    c.edit = c.value;
  }
  uint8_t fps = 0;
  uint16_t throughput = 0;
  // isp is filled only for a camera that answered OxIsOrvixCamera, so a non-empty list marks such
  // a camera. For any other camera, maxFps and throughput stay -1.
  const bool orvix = !isp.empty();
  const int maxFps = orvix && OxGetMaxFPS(camera, fps) == 0 ? fps : -1;
  const int put = orvix && OxGetThroughPut(camera, throughput) == 0 ? throughput : -1;
  std::lock_guard lock(mutex_);
  if (device_.camera != camera) return;  // another camera was opened meanwhile
  device_.uvc = std::move(uvc);
  device_.isp = std::move(isp);
  device_.maxFps = maxFps;
  device_.throughput = put;
}

void Session::ReadDevice() {
  Run([this](const std::shared_ptr<OxCamera>& camera) {
    Fields identity = IdentityOf(camera), header = HeaderOf(camera);
    std::string profile;
    if (OxGetOSPProfileConfig(camera, profile) != 0) profile.clear();
    std::lock_guard lock(mutex_);
    // A result for a camera no longer open is discarded. The job returns an empty string, so it
    // logs nothing either way.
    if (device_.camera != camera) return std::string();
    device_.identity = std::move(identity);
    device_.header = std::move(header);
    device_.profile = std::move(profile);
    return std::string();
  });
}

void Session::RefreshControls() {
  Run([this](const std::shared_ptr<OxCamera>& camera) {
    ReadControls(camera);
    return std::string();
  });
}

void Session::Run(std::function<std::string(const std::shared_ptr<OxCamera>&)> job) {
  worker_.Post([this, job = std::move(job)] {
    auto camera = Camera();
    // With no camera open, the job is dropped without running and nothing is logged.
    if (!camera) return;
    const std::string line = job(camera);
    if (!line.empty()) log_.Add(line);
  });
}

void Session::SetUvc(OX_UVC_IMAGE_PROPERTIES id, long value, bool automatic) {
  Run([this, id, value, automatic](const std::shared_ptr<OxCamera>& camera) {
    const int result = OxSetUVCImageProcessing(camera, id, value, automatic ? 1 : 0);
    ReadControls(camera);
    // The script compares refusedChanges before and after a uvc command, so a refusal fails that
    // command. ReadControls runs first either way, so the shown values match the camera.
    if (result != 0) ++refusedChanges;
    return result == 0 ? std::string() : fmt::format("setting UVC control {} to {} failed", static_cast<int>(id), value);
  });
}

void Session::SetIsp(OX_ISP_IMAGE_PROPERTIES id, int value) {
  Run([this, id, value](const std::shared_ptr<OxCamera>& camera) {
    const int result = OxSetISPImageProcessing(camera, id, value);
    ReadControls(camera);  // one property can move others (a mode and its values)
    if (result != 0) ++refusedChanges;
    return result == 0 ? std::string() : fmt::format("setting ISP property {} to {} failed", static_cast<int>(id), value);
  });
}

void Session::SetIspDefaults() {
  Run([this](const std::shared_ptr<OxCamera>& camera) {
    const int result = OxSetISPImageProcessingDefault(camera);
    ReadControls(camera);
    // Unlike the other setters, this job logs a line on success as well.
    return result == 0 ? std::string("ISP defaults restored") : std::string("restoring the ISP defaults failed");
  });
}

void Session::SetMaxFps(int fps) {
  Run([this, fps](const std::shared_ptr<OxCamera>& camera) {
    const int result = OxSetMaxFPS(camera, static_cast<uint8_t>(fps));
    ReadControls(camera);
    return result == 0 ? std::string() : fmt::format("setting the max FPS to {} failed", fps);
  });
}

void Session::SetThroughput(int throughput) {
  Run([this, throughput](const std::shared_ptr<OxCamera>& camera) {
    const int result = OxSetThroughPut(camera, static_cast<uint16_t>(throughput));
    ReadControls(camera);
    return result == 0 ? std::string() : fmt::format("setting the throughput to {} failed", throughput);
  });
}

}  // namespace oxview
