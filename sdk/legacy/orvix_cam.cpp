/*
 * Keeps the legacy OrvixCam's device list and its open camera in a shared OrvixCamState, and runs
 * open, close, listing and capture against that state. The constructor reads the config, builds a
 * classified camera list and enumerates once. Open then picks an entry of that enumeration by
 * index, builds the family camera and its control object, and opens the camera. Short sections
 * under the state's mutex copy shared pointers out, and device requests run outside the lock on
 * those copies, so a Close on another thread can take the camera away without waiting. Capture
 * starts the stream once and keeps requestPending set until a format change or a close clears it.
 */
#include <climits>
#include <cwchar>
#include <exception>
#include <utility>

#include "camera/classified_camera_list.h"
#include "common/legacy_logger.h"
#include "legacy/hardware_id.h"
#include "legacy/legacy_camera.h"
#include "legacy/legacy_guard.h"
#include "legacy/orvix_cam_state.h"
#include "legacy/paxi_cam_ctrl.h"
#include "legacy/paxs_cam_ctrl.h"
#include "legacy/paxs_products.h"
#include "legacy/wide_text.h"

namespace {

// Equals the initial value of OrvixCamState::selected, so a name lookup before any Open fails.
constexpr int kNoDevice = 255;

// The caller holds the state's lock.
void Enumerate(OrvixCamState& state) {
  // The three maps are cleared first, so that a run that throws, or that lists fewer devices,
  // keeps no entries from the previous run.
  state.names.clear();
  state.hardwareIds.clear();
  state.links.clear();
  try {
    state.list->Enumerate(state.devices);
    // The maps are keyed by the position in devices, so names[i] and devices[i] describe the same
    // device; Open reads both with one index.
    for (size_t i = 0; i < state.devices.size(); ++i) {
      const CameraDeviceInfo& info = state.devices[i];
      const int index = static_cast<int>(i);
      state.names[index] = orvix::legacy::Widen(info.name);
      state.hardwareIds[index] = orvix::legacy::Widen(info.hardwareId);
      state.links[index] = orvix::legacy::Widen(info.path);
    }
  } catch (const std::exception& e) {
    // A failed enumeration is logged and not thrown, and the maps stay empty or partly filled.
    OZ_ERROR("exception %s", e.what());
  }
}

int CopyWide(const std::wstring& text, wchar_t* out) {
  if (!out) return -1;
  // Copies size()+1 wide characters, the terminator included, so out must hold that many; an empty
  // text writes only the terminator.
  std::wmemcpy(out, text.c_str(), text.size() + 1);
  return 0;
}

// Takes the camera out of the state and closes it; the control object stays. Calls still using
// the camera finish on it, closed.
void CloseCamera(OrvixCamState& state) {
  std::shared_ptr<OxOrvixUVCCamera> camera;
  {
    std::lock_guard lock(state.mutex);
    // After the pointer is moved out under the lock, every later Hold or Current sees no camera;
    // Close itself runs after the lock is released, so calls under way are not blocked.
    camera = std::move(state.camera);
    // Clearing the flag makes the next capture start the stream again.
    state.requestPending = false;
  }
  if (camera) camera->Close();
}

// The family camera of a device and its control object, by the device's product ID.
LegacyHold MakeCamera(const CameraDeviceInfo& info, std::shared_ptr<PlatformDevice> device, bool paxs) {
  // paxs selects the OCS camera with PaxsCamCtrl, otherwise the OCI camera with PaxiCamCtrl; each
  // control object gets the camera and its register port.
  if (paxs) {
    auto camera = std::make_shared<LegacyCamera<OxOCSCamera>>(info, std::move(device));
    auto control = std::make_shared<PaxsCamCtrl>(camera, camera->RegisterPortOf());
    return {std::move(camera), std::move(control)};
  }
  auto camera = std::make_shared<LegacyCamera<OxOCICamera>>(info, std::move(device));
  auto control = std::make_shared<PaxiCamCtrl>(camera, camera->RegisterPortOf());
  return {std::move(camera), std::move(control)};
}

}  // namespace

OrvixCam::OrvixCam() : state_(std::make_unique<OrvixCamState>()) {
  orvix::ConfigMap config;
  const std::string path = orvix::FindConfigFile("OxConfig");
  // A config file that is found but fails to read is discarded whole, so the PAXS product IDs and
  // the list are built from an empty map, as when no file exists.
  if (!path.empty() && orvix::ReadConfigFile(path, config) != 0) config.clear();
  state_->paxsProductIds = orvix::legacy::PaxsProductIds(config);
  state_->list = std::make_unique<ClassifiedCameraList>(CurrentBackend().CreateCameraList(), std::move(config));
  // Enumerate expects the caller to hold the mutex.
  std::lock_guard lock(state_->mutex);
  Enumerate(*state_);
}

// Only records the index; the camera stays closed until Open.
OrvixCam::OrvixCam(unsigned char index) : OrvixCam() { state_->selected = index; }

OrvixCam::~OrvixCam() { Close(); }

// The control object of the last Open, which Close keeps, or null before any Open.
std::shared_ptr<CamCtrl> OrvixCam::Control() const { return state_->Hold().control; }

int OrvixCam::Open(int index) try {
  OrvixCamState& s = *state_;
  // openMutex keeps a concurrent Open or Close from interleaving with this one, and the state
  // mutex is taken only in short sections inside it.
  std::lock_guard opening(s.openMutex);
  CameraDeviceInfo info;
  std::shared_ptr<PlatformDevice> device;
  bool paxs = false;
  bool idsKnown = false;
  {
    std::lock_guard lock(s.mutex);
    // The index refers to the last enumeration, so a device-list call made before Open decides
    // which device each index means.
    if (index < 0 || static_cast<size_t>(index) >= s.devices.size()) {
      OZ_ERROR("Device index out of range: %d, count: %d", index, static_cast<int>(s.devices.size()));
      return -1;
    }
    s.selected = index;
    s.deviceName = s.names[index];
    s.hardwareId = s.hardwareIds[index];
    s.vendorId = 0;
    s.productId = 0;
    if (!s.hardwareId.empty()) {
      try {
        // A malformed hardware ID fails the open before CloseCamera runs, so the previous camera
        // stays open.
        orvix::legacy::ParseHardwareId(s.hardwareId, s.vendorId, s.productId);
      } catch (const std::exception& e) {
        OZ_ERROR("%s", e.what());
        return -1;
      }
    }
    info = s.devices[static_cast<size_t>(index)];
    // GetActivate takes info.index, the list's own index, not the position in devices.
    device = s.list->GetActivate(info.index);
    paxs = std::find(s.paxsProductIds.begin(), s.paxsProductIds.end(), s.productId) != s.paxsProductIds.end();
    idsKnown = s.vendorId != 0 && s.productId != 0;
  }

  // The old camera closes only after the new device is resolved, and outside the state mutex,
  // because Close talks to the device.
  CloseCamera(s);
  // The speed comes from the USB topology, found by the IDs of the hardware-ID text.
  if (idsKnown) info.usbSpeed = CurrentBackend().UsbSpeed(info);
  const LegacyHold opened = MakeCamera(info, std::move(device), paxs);
  if (paxs) {
    OZ_DEBUG("Camera is PAXS series");
  } else {
    OZ_DEBUG("Camera is PAXI series");
  }
  {
    std::lock_guard lock(s.mutex);
    s.control = opened.control;
    // The control object is published before the camera opens, so Control() and control_ already
    // point at the new family when the open below fails, while camera stays null.
    control_ = opened.control.get();
  }
  // On failure state.camera stays null, so every camera call answers -1 until a later Open
  // succeeds.
  if (opened.camera->Open() != 0) {
    OZ_ERROR("info: Function: %s, %s failed, Error code: 0x%.2x", "InitVideoDevice", "Activating video device",
             0xFFFFFFFFu);
    OZ_ERROR("ActivateObject Error!");
    return -1;
  }
  OX_USB_DEVICE_SPEED speed = OX_USB_LOW_SPEED;
  // Speed and flip mode are read once here; a failed read leaves speedKnown false or the earlier
  // flipDefault, which RecoverDefaultSetting uses later.
  const bool speedKnown = opened.camera->GetUSBDeviceSpeed(speed) == 0;
  int flip = 0;
  const bool flipKnown = opened.control->GetFlipMode(&flip) == 0;
  {
    std::lock_guard lock(s.mutex);
    // The camera is published last, so other threads see it only once it is open.
    s.camera = opened.camera;
    s.speedKnown = speedKnown;
    if (speedKnown) s.speed = static_cast<_USB_DEVICE_SPEED>(speed);
    if (flipKnown) s.flipDefault = flip;
    s.requestPending = false;
  }
  OZ_DEBUG("Open Camera %d", index);
  return 0;
} catch (...) {
  return OZ_FAILED(-1);
}

int OrvixCam::Close() try {
  std::lock_guard closing(state_->openMutex);
  CloseCamera(*state_);
  return 0;
} catch (...) {
  return OZ_FAILED(-1);
}

int OrvixCam::GetVideoDeviceList(std::vector<std::wstring>& names) try {
  names.clear();
  std::lock_guard lock(state_->mutex);
  Enumerate(*state_);
  // Map key order is device order.
  for (const auto& [index, name] : state_->names) names.push_back(name);
  return 0;
} catch (...) {
  return OZ_FAILED(-1);
}

int OrvixCam::GetVideoDeviceListWithLocation(std::vector<DeviceListData>& devices) try {
  devices.clear();
  std::lock_guard lock(state_->mutex);
  Enumerate(*state_);
  for (size_t i = 0; i < state_->devices.size(); ++i) {
    const CameraDeviceInfo& info = state_->devices[i];
    DeviceListData entry{orvix::legacy::Widen(info.name), orvix::legacy::Widen(info.path),
                         info.path.empty() ? std::string() : info.serialNumber};
    OZ_DEBUG("Device: %s - %s - %s", info.name.c_str(), info.path.c_str(), entry.serial.c_str());
    devices.push_back(std::move(entry));
  }
  return 0;
} catch (...) {
  return OZ_FAILED(-1);
}

int OrvixCam::GetOrvixCamDeviceName(wchar_t* name) try {
  std::lock_guard lock(state_->mutex);
  // Fails before any Open and when the opened device had no name.
  if (state_->selected == kNoDevice || state_->deviceName.empty()) return -1;
  return CopyWide(state_->deviceName, name);
} catch (...) {
  return OZ_FAILED(-1);
}

int OrvixCam::GetDeviceHardwareID(wchar_t* id) try {
  std::lock_guard lock(state_->mutex);
  return CopyWide(state_->hardwareId, id);
} catch (...) {
  return OZ_FAILED(-1);
}

int OrvixCam::GetDeviceSpeed(_USB_DEVICE_SPEED& speed) try {
  std::lock_guard lock(state_->mutex);
  // Always succeeds; when speedKnown is false this is the initial UsbLowSpeed or a speed left from
  // an earlier Open.
  speed = state_->speed;
  return 0;
} catch (...) {
  return OZ_FAILED(-1);
}

int OrvixCam::GetCaptureFormatList(std::vector<OzFormat>& formats) try {
  formats.clear();
  const auto camera = state_->Hold().camera;
  if (!camera) {
    OZ_ERROR("Camera is not open");
    return -1;
  }
  std::vector<OxFormat> listed;
  if (camera->GetFormatList(listed) != 0) return -1;
  for (const OxFormat& f : listed) {
    formats.push_back({f.mediatypeIdx, f.width, f.height, f.framerate, static_cast<int32_t>(f.format)});
  }
  return 0;
} catch (...) {
  return OZ_FAILED(-1);
}

int OrvixCam::SetCaptureFormat(OzFormat format) try {
  OrvixCamState& s = *state_;
  // Only formats from YUY2 through MJPG, in the enum's order, are accepted.
  if (format.format < OX_FORMAT_YUY2 || format.format > OX_FORMAT_MJPG) return -1;
  std::shared_ptr<OxOrvixUVCCamera> camera;
  bool pending = false;
  {
    std::lock_guard lock(s.mutex);
    camera = s.camera;
    // The flag is read and cleared in one step, so a capture that runs alongside starts the stream
    // again.
    pending = std::exchange(s.requestPending, false);
  }
  if (!camera) {
    OZ_ERROR("Camera is not open");
    return -1;
  }
  // A new format needs the stream restarted; the next capture requests frames again.
  if (pending) camera->StopStreaming();
  const OxFormat selected{format.mediatypeIdx, format.width, format.height, format.framerate,
                          static_cast<OX_IMAGE_FORMAT>(format.format)};
  if (camera->SetFormat(selected) != 0) return -1;
  // Only a format the camera took sizes the caller's frame buffer: the frames keep the old one.
  std::lock_guard lock(s.mutex);
  if (camera != s.camera) return -1;  // closed or reopened meanwhile
  s.format = format;
  return 0;
} catch (...) {
  return OZ_FAILED(-1);
}

int OrvixCam::GetRawImageCapture(unsigned char* buffer, int* size, unsigned short timeoutMs) try {
  OrvixCamState& s = *state_;
  std::shared_ptr<OxOrvixUVCCamera> camera;
  OzFormat format{};
  bool pending = false;
  {
    std::lock_guard lock(s.mutex);
    camera = s.camera;
    format = s.format;
    // The format is copied together with the camera, so the size check below uses the format of
    // this capture.
    pending = s.requestPending;
  }
  if (!camera || !buffer) {
    OZ_ERROR("GetRawImageCapture Fail! camera open: %d, buffer: %p", camera != nullptr, static_cast<void*>(buffer));
    return -1;
  }
  // The caller's buffer holds width x height x 2 bytes of the current format, and no more.
  const size_t bytes = size_t{format.width} * format.height * 2;
  // For example, 1920 x 1080 gives 4,147,200 bytes; a zero width, when no format was set, gives 0
  // and fails here.
  if (bytes == 0 || bytes > static_cast<size_t>(INT_MAX)) {
    OZ_ERROR("No capture format selected");
    return -1;
  }
  // The stream is started only on the first capture after an open or a format change; later
  // captures just read frames.
  if (!pending) {
    const int started = camera->StartStreaming();
    if (started != 0) {
      OZ_ERROR("ReadSample Fail!");
      // A start error reaches the caller only while this camera is still the open one.
      return s.Current(camera) ? started : -1;
    }
    std::lock_guard lock(s.mutex);
    // The flag is set only if no close or reopen happened meanwhile, so a new camera is not taken
    // as already streaming.
    if (camera == s.camera) s.requestPending = true;
  }
  // length goes in as the buffer size and comes back as the frame length.
  int length = static_cast<int>(bytes);
  const OX_CAPTURE_RESULT result = camera->GetImage(buffer, &length, timeoutMs);
  if (result == OX_CAPTURE_SUCCESS) {
    {
      std::lock_guard lock(s.mutex);
      s.lastFrameLength = length;
    }
    OZ_TRACE("Raw data size: %d", length);
    if (size) *size = length;
    return 0;
  }
  OZ_DEBUG("Wait Sample Image Timeout %d ms", timeoutMs);
  if (!s.Current(camera)) return -1;  // closed or reopened under the wait
  // Busy and failed results reach the caller as they are; any other result, a timeout included,
  // becomes -1.
  return result == OX_CAPTURE_DEVICE_BUSY || result == OX_CAPTURE_FAILED ? result : -1;
} catch (...) {
  return OZ_FAILED(-1);
}
