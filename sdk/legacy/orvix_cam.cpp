#include <climits>
#include <cwchar>
#include <exception>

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

constexpr int kNoDevice = 255;

void Enumerate(OrvixCamState& state) {
  state.names.clear();
  state.hardwareIds.clear();
  state.links.clear();
  try {
    state.list->Enumerate(state.devices);
    for (size_t i = 0; i < state.devices.size(); ++i) {
      const CameraDeviceInfo& info = state.devices[i];
      const int index = static_cast<int>(i);
      state.names[index] = orvix::legacy::Widen(info.name);
      state.hardwareIds[index] = orvix::legacy::Widen(info.hardwareId);
      state.links[index] = orvix::legacy::Widen(info.path);
    }
  } catch (const std::exception& e) {
    OZ_ERROR("exception %s", e.what());
  }
}

int CopyWide(const std::wstring& text, wchar_t* out) {
  if (!out) return -1;
  std::wmemcpy(out, text.c_str(), text.size() + 1);
  return 0;
}

}  // namespace

OrvixCam::OrvixCam() : state_(std::make_unique<OrvixCamState>()) {
  orvix::ConfigMap config;
  const std::string path = orvix::FindConfigFile("OxConfig");
  if (!path.empty() && orvix::ReadConfigFile(path, config) != 0) config.clear();
  state_->paxsProductIds = orvix::legacy::PaxsProductIds(config);
  state_->list = std::make_unique<ClassifiedCameraList>(CurrentBackend().CreateCameraList(), std::move(config));
  Enumerate(*state_);
}

OrvixCam::OrvixCam(unsigned char index) : OrvixCam() { state_->selected = index; }

OrvixCam::~OrvixCam() {
  Close();
  control_.reset();
}

int OrvixCam::Open(int index) try {
  OrvixCamState& s = *state_;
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
      orvix::legacy::ParseHardwareId(s.hardwareId, s.vendorId, s.productId);
    } catch (const std::exception& e) {
      OZ_ERROR("%s", e.what());
      return -1;
    }
  }

  Close();
  CameraDeviceInfo info = s.devices[static_cast<size_t>(index)];
  // The speed comes from the USB topology, found by the IDs of the hardware-ID text.
  if (s.vendorId != 0 && s.productId != 0) info.usbSpeed = CurrentBackend().UsbSpeed(info);
  auto device = s.list->GetActivate(info.index);
  const bool paxs = std::find(s.paxsProductIds.begin(), s.paxsProductIds.end(), s.productId) != s.paxsProductIds.end();
  if (paxs) {
    auto camera = std::make_shared<LegacyCamera<OxOCSCamera>>(info, std::move(device));
    control_ = std::make_unique<PaxsCamCtrl>(camera, camera->RegisterPortOf());
    s.camera = std::move(camera);
    OZ_DEBUG("Camera is PAXS series");
  } else {
    auto camera = std::make_shared<LegacyCamera<OxOCICamera>>(info, std::move(device));
    control_ = std::make_unique<PaxiCamCtrl>(camera, camera->RegisterPortOf());
    s.camera = std::move(camera);
    OZ_DEBUG("Camera is PAXI series");
  }

  if (s.camera->Open() != 0) {
    OZ_ERROR("info: Function: %s, %s failed, Error code: 0x%.2x", "InitVideoDevice", "Activating video device",
             0xFFFFFFFFu);
    OZ_ERROR("ActivateObject Error!");
    s.camera.reset();
    return -1;
  }
  OX_USB_DEVICE_SPEED speed = OX_USB_LOW_SPEED;
  s.speedKnown = s.camera->GetUSBDeviceSpeed(speed) == 0;
  if (s.speedKnown) s.speed = static_cast<_USB_DEVICE_SPEED>(speed);
  int flip = 0;
  if (control_->GetFlipMode(&flip) == 0) s.flipDefault = flip;
  s.requestPending = false;
  OZ_DEBUG("Open Camera %d", index);
  return 0;
} catch (...) {
  return OZ_FAILED(-1);
}

int OrvixCam::Close() try {
  OrvixCamState& s = *state_;
  if (s.camera) s.camera->Close();
  s.camera.reset();
  s.requestPending = false;
  return 0;
} catch (...) {
  return OZ_FAILED(-1);
}

int OrvixCam::GetVideoDeviceList(std::vector<std::wstring>& names) try {
  names.clear();
  Enumerate(*state_);
  for (const auto& [index, name] : state_->names) names.push_back(name);
  return 0;
} catch (...) {
  return OZ_FAILED(-1);
}

int OrvixCam::GetVideoDeviceListWithLocation(std::vector<DeviceListData>& devices) try {
  devices.clear();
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
  if (state_->selected == kNoDevice || state_->deviceName.empty()) return -1;
  return CopyWide(state_->deviceName, name);
} catch (...) {
  return OZ_FAILED(-1);
}

int OrvixCam::GetDeviceHardwareID(wchar_t* id) try {
  return CopyWide(state_->hardwareId, id);
} catch (...) {
  return OZ_FAILED(-1);
}

int OrvixCam::GetDeviceSpeed(_USB_DEVICE_SPEED& speed) try {
  speed = state_->speed;
  return 0;
} catch (...) {
  return OZ_FAILED(-1);
}

int OrvixCam::GetCaptureFormatList(std::vector<OzFormat>& formats) try {
  formats.clear();
  if (!state_->camera) {
    OZ_ERROR("Camera is not open");
    return -1;
  }
  std::vector<OxFormat> listed;
  if (state_->camera->GetFormatList(listed) != 0) return -1;
  for (const OxFormat& f : listed) {
    formats.push_back({f.mediatypeIdx, f.width, f.height, f.framerate, static_cast<int32_t>(f.format)});
  }
  return 0;
} catch (...) {
  return OZ_FAILED(-1);
}

int OrvixCam::SetCaptureFormat(OzFormat format) try {
  OrvixCamState& s = *state_;
  if (format.format < OX_FORMAT_YUY2 || format.format > OX_FORMAT_MJPG) return -1;
  if (!s.camera) {
    OZ_ERROR("Camera is not open");
    return -1;
  }
  if (s.requestPending) {
    // A new format needs the stream restarted; the next capture requests frames again.
    s.camera->StopStreaming();
    s.requestPending = false;
  }
  const OxFormat selected{format.mediatypeIdx, format.width, format.height, format.framerate,
                          static_cast<OX_IMAGE_FORMAT>(format.format)};
  if (s.camera->SetFormat(selected) != 0) return -1;
  // Only a format the camera took sizes the caller's frame buffer: the frames keep the old one.
  s.format = format;
  return 0;
} catch (...) {
  return OZ_FAILED(-1);
}

int OrvixCam::GetRawImageCapture(unsigned char* buffer, int* size, unsigned short timeoutMs) try {
  OrvixCamState& s = *state_;
  if (!s.camera || !buffer) {
    OZ_ERROR("GetRawImageCapture Fail! camera open: %d, buffer: %p", s.camera != nullptr, static_cast<void*>(buffer));
    return -1;
  }
  // The caller's buffer holds width x height x 2 bytes of the current format, and no more.
  const size_t bytes = size_t{s.format.width} * s.format.height * 2;
  if (bytes == 0 || bytes > static_cast<size_t>(INT_MAX)) {
    OZ_ERROR("No capture format selected");
    return -1;
  }
  if (!s.requestPending) {
    const int started = s.camera->StartStreaming();
    if (started != 0) {
      OZ_ERROR("ReadSample Fail!");
      return started;
    }
    s.requestPending = true;
  }
  int length = static_cast<int>(bytes);
  const OX_CAPTURE_RESULT result = s.camera->GetImage(buffer, &length, timeoutMs);
  if (result == OX_CAPTURE_SUCCESS) {
    s.lastFrameLength = length;
    OZ_TRACE("Raw data size: %d", length);
    if (size) *size = length;
    return 0;
  }
  OZ_DEBUG("Wait Sample Image Timeout %d ms", timeoutMs);
  return result == OX_CAPTURE_DEVICE_BUSY || result == OX_CAPTURE_FAILED ? result : -1;
} catch (...) {
  return OZ_FAILED(-1);
}
