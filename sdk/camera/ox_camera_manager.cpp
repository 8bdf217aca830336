/*
 * Enumerates the platform's cameras into records, names them for discovery and builds a camera
 * object of each record's family. The configuration file is read once at construction and supplies
 * the product lists that classify devices. One mutex serialises enumeration and guards the record
 * vector; camera objects are built after it is released. Discovery indices are positions in the
 * record vector as of the latest enumeration.
 */
#include "camera/ox_camera_manager.h"

#include <algorithm>
#include <cctype>

#include "camera/camera_family_registry.h"
#include "camera/classified_camera_list.h"
#include "camera/ox_generic_camera.h"
#include "common/logger.h"

OxPlatformCameraManager::OxPlatformCameraManager() {
  const std::string path = orvix::FindConfigFile("OxConfig");
  if (path.empty()) {
    // Said once, in words a user acts on: without the file no camera is of an own family.
    OX_ERROR("Without OxConfig.conf every camera is listed as a plain UVC camera: set ORVIXSDK_CONFIG_PATH to "
             "the folder that holds it");
  } else if (orvix::ReadConfigFile(path, config_) != 0) {
    // A file that fails to read counts as absent: with no sections, ProductTypeOf finds no product
    // list and every device is generic.
    config_.clear();
  }
  list_ = std::make_unique<ClassifiedCameraList>(CurrentBackend().CreateCameraList(), config_);
}

void OxPlatformCameraManager::RefreshLocked() {
  // Re-enumerates only on the first call or once the list reports a change; otherwise the previous
  // records serve.
  if (enumerated_ && list_->StillCurrent()) return;
  list_->Enumerate(devices_);
  enumerated_ = true;
}

std::vector<std::string> OxPlatformCameraManager::DiscoverCameraDevices() {
  std::lock_guard lock(mutex_);
  RefreshLocked();
  std::vector<std::string> names;
  names.reserve(devices_.size());
  for (const auto& device : devices_) names.push_back(DiscoveryName(device));
  return names;
}

int OxPlatformCameraManager::FindCameraDevice(const std::string& serialOrPath) {
  std::lock_guard lock(mutex_);
  // Unlike discovery, this always enumerates anew, so the returned index matches the records as
  // they are now; an empty serialOrPath matches nothing and is logged as absent.
  list_->Enumerate(devices_);
  if (!serialOrPath.empty()) {
    for (size_t i = 0; i < devices_.size(); ++i) {
      if (devices_[i].serialNumber == serialOrPath || devices_[i].path == serialOrPath) return static_cast<int>(i);
    }
  }
  OX_ERROR("No camera with the serial number or path: {}", serialOrPath);
  return -1;
}

std::shared_ptr<OxCamera> OxPlatformCameraManager::InitialCameraDevice(int index) {
  CameraDeviceInfo info;
  std::shared_ptr<PlatformDevice> device;
  {
    std::lock_guard lock(mutex_);
    RefreshLocked();
    if (index < 0 || static_cast<size_t>(index) >= devices_.size()) {
      OX_ERROR("Device index out of range: {}, size: {}", index, devices_.size());
      return nullptr;
    }
    info = devices_[static_cast<size_t>(index)];
    // The record and device are copied under the lock; the speed query and the camera's
    // construction below run without it.
    device = list_->GetActivate(info.index);
  }
  // The speed is asked only of a USB device whose vendor and product ids are both known; otherwise
  // the record's own usbSpeed stands.
  if (info.interfaceType == USB && info.vendorId != 0 && info.productId != 0) {
    info.usbSpeed = CurrentBackend().UsbSpeed(info);
  }
  // A product type with no registered family gets the generic camera.
  const CameraFamily* family = FamilyOf(info.productType);
  return family ? family->create(info, std::move(device)) : std::make_shared<OxGenericCamera>(info, std::move(device));
}

OxCameraManager& CameraManager() {
  // Never destroyed: a call on another thread (a device event callback) may still use it while
  // the process's statics are destroyed.
  static OxPlatformCameraManager* const manager = new OxPlatformCameraManager;
  return *manager;
}

std::string DiscoveryName(const CameraDeviceInfo& info) {
  const std::string& serial = info.serialNumber;
  // Plain means more than four characters, all ASCII letters or digits; passing unsigned char
  // keeps isalnum's argument in range.
  const bool plainSerial = serial.size() > 4 && std::all_of(serial.begin(), serial.end(), [](unsigned char c) {
                             return c < 0x80 && std::isalnum(c);
                           });
  if (info.productType != OX_PRODUCT_GENERIC_UVC && plainSerial) {
    // E.g. display name "Cam" with serial "AB12345678" gives "Cam-45678"; a five-character serial
    // is appended whole.
    return info.displayName + "-" + serial.substr(serial.size() - 5);
  }
  return info.displayName;
}

OX_CAMERA_PRODUCT_TYPE ProductTypeOf(const std::string& name, const orvix::ConfigMap& config) {
  for (const auto& [section, keys] : config) {
    const CameraFamily* family = FamilyOfSection(section);
    if (!family) continue;
    const auto products = keys.find("products");
    if (products == keys.end()) continue;
    for (const auto& product : products->second) {
      // The first family in the configuration's iteration order whose product string occurs in the
      // name wins; an empty product string matches every name.
      if (product.empty() || name.find(product) != std::string::npos) return family->productType;
    }
  }
  return OX_PRODUCT_GENERIC_UVC;
}
