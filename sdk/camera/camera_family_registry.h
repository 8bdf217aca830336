// The camera families the manager knows: one entry per family, as a new family is added.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "camera/ox_camera.h"

struct CameraFamily {
  std::string_view configSection;  // the configuration section listing the family's products
  OX_CAMERA_PRODUCT_TYPE productType;
  std::shared_ptr<OxCamera> (*create)(const CameraDeviceInfo& info, std::shared_ptr<PlatformDevice> device);
};

std::span<const CameraFamily> CameraFamilies();

// The family of a product type, or of a configuration section; null for none.
const CameraFamily* FamilyOf(OX_CAMERA_PRODUCT_TYPE productType);
const CameraFamily* FamilyOfSection(std::string_view section);
