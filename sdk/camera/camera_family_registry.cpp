#include "camera/camera_family_registry.h"

#include <algorithm>
#include <array>

#include "camera/ox_oci_camera.h"
#include "camera/ox_ocs_camera.h"

namespace {

template <class Camera>
std::shared_ptr<OxCamera> Create(const CameraDeviceInfo& info, std::shared_ptr<PlatformDevice> device) {
  return std::make_shared<Camera>(info, std::move(device));
}

constexpr std::array kFamilies = {
    CameraFamily{"OCI", OX_PRODUCT_OCI, &Create<OxOCICamera>},
    CameraFamily{"OCS", OX_PRODUCT_OCS, &Create<OxOCSCamera>},
};

template <class Match>
const CameraFamily* Find(Match match) {
  const auto it = std::find_if(kFamilies.begin(), kFamilies.end(), match);
  return it == kFamilies.end() ? nullptr : &*it;
}

}  // namespace

std::span<const CameraFamily> CameraFamilies() { return kFamilies; }

const CameraFamily* FamilyOf(OX_CAMERA_PRODUCT_TYPE productType) {
  return Find([productType](const CameraFamily& family) { return family.productType == productType; });
}

const CameraFamily* FamilyOfSection(std::string_view section) {
  return Find([section](const CameraFamily& family) { return family.configSection == section; });
}
