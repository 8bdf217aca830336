// The exported profile functions: ISP cameras keep the loaded profile document.
#include "camera/entry_patterns.h"
#include "camera/ox_orvix_camera.h"
#include "orvixsdk/orvixsdk.h"

int OxLoadProfileConfig(std::shared_ptr<OxCamera> camera, std::string profile) {
  return OX_FEATURE(OxOrvixCamera, ProfileDocument().LoadProfileConfig(profile));
}

int OxActivateProfileStreaming(std::shared_ptr<OxCamera> camera) {
  return OX_FEATURE(OxOrvixCamera, ProfileDocument().ActivateProfileStreaming());
}

int OxActivateProfileImageProcessing(std::shared_ptr<OxCamera> camera) {
  return OX_FEATURE(OxOrvixCamera, ProfileDocument().ActivateProfileImageProcessing());
}
