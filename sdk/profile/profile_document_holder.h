// The profile document an ISP camera was given: validated against the profile schema when
// loaded, then applied as a capture format or as control values.
#pragma once

#include <rapidjson/fwd.h>

#include <memory>
#include <string>

#include "common/status.h"
#include "profile/profile_target.h"

class ProfileDocumentHolder {
 public:
  // Formats are listed and set, controls written through `target`, which outlives the holder.
  explicit ProfileDocumentHolder(ProfileTarget& target);
  ~ProfileDocumentHolder();
  ProfileDocumentHolder(const ProfileDocumentHolder&) = delete;
  ProfileDocumentHolder& operator=(const ProfileDocumentHolder&) = delete;

  // `profile` is JSON text. A valid document replaces the current one; otherwise the reasons are
  // logged and the current one stays.
  orvix::Status LoadProfileConfig(const std::string& profile);
  // Sets the first listed format whose size and pixel format name match "CameraProfile".
  orvix::Status ActivateProfileStreaming();
  // Writes "UVCProfiles" (control mode containing "UVC") or "ISPProfiles" (containing "ISP").
  orvix::Status ActivateProfileImageProcessing();

 private:
  ProfileTarget& target_;
  std::unique_ptr<rapidjson::Document> document_;
};
