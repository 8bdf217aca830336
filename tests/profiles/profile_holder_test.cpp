// The profile document holder on its own, against a recording target instead of a camera.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "camera/isp_property_table.h"
#include "profile/profile_document_holder.h"
#include "profile_text.h"

namespace {

struct UvcWrite {
  OX_UVC_IMAGE_PROPERTIES property;
  long value;
  int flag;
  bool operator==(const UvcWrite&) const = default;
};

class RecordingTarget : public ProfileTarget {
 public:
  int GetFormatList(std::vector<OxFormat>& list) override {
    list = formats;
    return 0;
  }
  int SetFormat(OxFormat format) override {
    set.push_back(format);
    return 0;
  }
  int SetUVCImageProcessing(OX_UVC_IMAGE_PROPERTIES property, long value, int flag) override {
    uvc.push_back({property, value, flag});
    return 0;
  }
  int IspPropertyNamed(std::string_view name) const override { return IspPropertyByProfileName(name); }
  orvix::Status SetISPImageProcessing(int property, int value) override {
    isp.emplace_back(property, value);
    return orvix::Status::kOk;
  }

  std::vector<OxFormat> formats;
  std::vector<OxFormat> set;
  std::vector<UvcWrite> uvc;
  std::vector<std::pair<int, int>> isp;
};

TEST(ProfileHolder, IspKeysReachTheirPropertiesInDocumentOrder) {
  RecordingTarget target;
  ProfileDocumentHolder holder(target);
  ASSERT_EQ(holder.LoadProfileConfig(ProfileText("isp_1080p_yuy2.json").Text()), orvix::Status::kOk);
  ASSERT_EQ(holder.ActivateProfileImageProcessing(), orvix::Status::kOk);
  ASSERT_EQ(target.isp.size(), 21u);  // every key of the example names a property
  EXPECT_EQ(target.isp.front(), std::make_pair(static_cast<int>(OX_ISP_EXPOSURE_MODE), 1));
  EXPECT_EQ(target.isp[4], std::make_pair(static_cast<int>(OX_ISP_GAIN), 1));
  EXPECT_EQ(target.isp.back(), std::make_pair(static_cast<int>(OX_ISP_JPEG_QUALITY), 233));
  EXPECT_TRUE(target.uvc.empty());
}

TEST(ProfileHolder, UvcModeTakesTheAutoFlagsFromTheModeMembers) {
  RecordingTarget target;
  ProfileDocumentHolder holder(target);
  ASSERT_EQ(holder.LoadProfileConfig(ProfileText("isp_1080p_yuy2.json")
                                         .Set("/ControlMode", "UVC")
                                         .Set("/UVCProfiles/ExposureMode", 0)
                                         .Text()),
            orvix::Status::kOk);
  ASSERT_EQ(holder.ActivateProfileImageProcessing(), orvix::Status::kOk);
  ASSERT_EQ(target.uvc.size(), 12u);  // the two mode members are flags, not controls
  EXPECT_EQ(target.uvc[0], (UvcWrite{OX_UVC_EXPOSURE, -5, 0}));
  EXPECT_EQ(target.uvc[2], (UvcWrite{OX_UVC_WHITE_BALANCE, 4600, 1}));
  EXPECT_TRUE(target.isp.empty());
}

TEST(ProfileHolder, StreamingSetsTheMatchingFormatOnly) {
  RecordingTarget target;
  target.formats = {{0, 1920, 1080, 30, OX_FORMAT_MJPG}, {1, 1920, 1080, 30, OX_FORMAT_YUY2}, {2, 1280, 720, 30, OX_FORMAT_YUY2}};
  ProfileDocumentHolder holder(target);
  EXPECT_EQ(holder.ActivateProfileStreaming(), orvix::Status::kFailed);  // nothing loaded
  ASSERT_EQ(holder.LoadProfileConfig(ProfileText("isp_1080p_yuy2.json").Text()), orvix::Status::kOk);
  ASSERT_EQ(holder.ActivateProfileStreaming(), orvix::Status::kOk);
  ASSERT_EQ(target.set.size(), 1u);
  EXPECT_EQ(target.set[0].mediatypeIdx, 1);
}

}  // namespace
