// Profile documents through the public API: schema validation, format selection and the two
// control branches, against the emulated cameras.
#include <gtest/gtest.h>

#include <string>

#include "family_fixture.h"
#include "profile_text.h"

namespace {

using ProfileDocument = FamilyTest;

std::string Nested(char open, char close, int depth, const std::string& inner = "") {
  return std::string(static_cast<size_t>(depth), open) + inner + std::string(static_cast<size_t>(depth), close);
}

std::string NestedObjects(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "{\"a\":";
  return text + "1" + std::string(static_cast<size_t>(depth), '}');
}

struct SensorFormat {
  int width = 0;
  int height = 0;
  std::string format;
};

// The output format the camera streams after starting with the format the profile selected.
SensorFormat Streamed(const std::shared_ptr<OxCamera>& camera) {
  SensorFormat current;
  EXPECT_EQ(OxStartStreaming(camera), 0);
  EXPECT_EQ(OxGetSensorFormat(camera, current.width, current.height, current.format), 0);
  OxStopStreaming(camera);
  return current;
}

TEST_F(ProfileDocument, SchemaRefusalsKeepThePreviousProfile) {
  auto paxi = Camera(kPaxi);
  ASSERT_EQ(OxLoadProfileConfig(paxi, ProfileText("uvc_720p_mjpg.json").Text()), 0);

  struct Case {
    const char* what;
    std::string text;
    const char* keyword;
    const char* document;
  };
  const Case cases[] = {
      {"missing member", ProfileText("isp_1080p_yuy2.json").Erase("/ProfileVersion").Text(), "required", "#"},
      {"missing nested member", ProfileText("isp_1080p_yuy2.json").Erase("/ISPProfiles/Gamma").Text(), "required",
       "#/ISPProfiles"},
      {"not JSON", "profile: none", "type", "#"},
      {"empty text", "", "type", "#"},
      {"JSON with trailing text", ProfileText("isp_1080p_yuy2.json").Text() + " {}", "type", "#"},
      {"ten thousand nested arrays", Nested('[', ']', 10000), "type", "#"},
      {"ten thousand nested objects", NestedObjects(10000), "required", "#"},
      {"string for an integer", ProfileText("isp_1080p_yuy2.json").Set("/CameraProfile/Width", "1920").Text(), "type",
       "#/CameraProfile/Width"},
      {"fraction for an integer", ProfileText("isp_1080p_yuy2.json").Set("/UVCProfiles/Zoom", 1.5).Text(), "type",
       "#/UVCProfiles/Zoom"},
      {"integer beyond 32 bits",
       ProfileText("isp_1080p_yuy2.json").Set("/ISPProfiles/Brightness", uint64_t{9999999999}).Text(), "maximum",
       "#/ISPProfiles/Brightness"},
      {"integer below 32 bits", ProfileText("isp_1080p_yuy2.json").Set("/ISPProfiles/Zoom", int64_t{-9999999999}).Text(),
       "minimum", "#/ISPProfiles/Zoom"},
      {"number too big to parse", ProfileText("isp_1080p_yuy2.json").Raw("Big", "1e400").Text(), "type", "#"},
      {"object for a string", ProfileText("isp_1080p_yuy2.json").Raw("UID", "{}").Text(), "type", "#/UID"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    EXPECT_EQ(OxLoadProfileConfig(paxi, c.text), -1);
    EXPECT_TRUE(log.Contains("Validation of schema failed, here is why: "));
    EXPECT_TRUE(log.Contains("Invalid schema: #"));
    EXPECT_TRUE(log.Contains(std::string("Invalid keyword: ") + c.keyword));
    EXPECT_TRUE(log.Contains(std::string("Invalid document: ") + c.document));
    EXPECT_TRUE(log.Contains(std::string("Error at: {\"") + c.keyword + "\":"));
  }
  EXPECT_TRUE(log_.Contains("\"missing\":[\"ProfileVersion\"]"));

  ASSERT_EQ(OxActivateProfileStreaming(paxi), 0);
  const SensorFormat streamed = Streamed(paxi);
  EXPECT_EQ(streamed.width, 1280);
  EXPECT_EQ(streamed.height, 720);
  EXPECT_EQ(streamed.format, "MJPG");
}

TEST_F(ProfileDocument, DeepValuesInMembersOutsideTheSchemaLoad) {
  auto paxi = Camera(kPaxi);
  const std::string text = ProfileText("isp_1080p_yuy2.json")
                               .Raw("Arrays", Nested('[', ']', 10000))
                               .Raw("Objects", NestedObjects(10000))
                               .Text();
  EXPECT_EQ(OxLoadProfileConfig(paxi, text), 0);
  EXPECT_EQ(OxActivateProfileStreaming(paxi), 0);
}

TEST_F(ProfileDocument, ActivationNeedsALoadedProfileAndAnIspCamera) {
  auto paxs = Camera(kPaxs);
  EXPECT_EQ(OxActivateProfileStreaming(paxs), -1);
  EXPECT_EQ(OxActivateProfileImageProcessing(paxs), -1);
  EXPECT_TRUE(log_.Contains("Document holder is not initialized"));

  EXPECT_EQ(OxLoadProfileConfig(Camera(kUvc), ProfileText("isp_1080p_yuy2.json").Text()), -1);
  EXPECT_TRUE(log_.Contains("Generic USB Camera: Cannot Support this Function: OxLoadProfileConfig"));
  EXPECT_EQ(OxLoadProfileConfig(nullptr, ""), -1);
  EXPECT_TRUE(log_.Contains("OxLoadProfileConfig: Invalid Camera Pointer"));
}

TEST_F(ProfileDocument, FormatsMatchBySizeAndExactName) {
  // A listed format the SDK cannot name is matched as "UYVY"; the streamer then refuses it.
  auto paxi = Preset("paxi");
  paxi.mediaTypes.push_back({camemu::PixelFormat::RGB24, 800, 600, 30, 1});
  UseDevices({paxi});
  auto camera = Camera(0);
  ASSERT_EQ(OxLoadProfileConfig(camera, ProfileText("isp_1080p_yuy2.json")
                                            .Set("/CameraProfile/Width", 800)
                                            .Set("/CameraProfile/Height", 600)
                                            .Set("/CameraProfile/PixelFormat", "UYVY")
                                            .Text()),
            0);
  EXPECT_EQ(OxActivateProfileStreaming(camera), -1);
  EXPECT_FALSE(log_.Contains("Format is not found"));

  const std::string lowerCase = ProfileText("isp_1080p_yuy2.json").Set("/CameraProfile/PixelFormat", "yuy2").Text();
  ASSERT_EQ(OxLoadProfileConfig(camera, lowerCase), 0);
  EXPECT_EQ(OxActivateProfileStreaming(camera), -1);
  EXPECT_TRUE(log_.Contains("Format is not found"));
}

TEST_F(ProfileDocument, UvcModeWritesTheUvcControlsOnly) {
  auto paxs = Camera(kPaxs);
  const uint16_t ispBrightness = McuRegister(0x313E);
  const std::string text = ProfileText("uvc_720p_mjpg.json")
                               .Set("/ControlMode", "UVC, not ISP")
                               .Set("/UVCProfiles/Hue", 4000)  // outside the schema, still a control
                               .Set("/UVCProfiles/Roll", 3)
                               .Set("/UVCProfiles/WhiteBalanceMode", 1)
                               .Set("/UVCProfiles/Brightness", -12)
                               .Set("/ISPProfiles/Brightness", 5)
                               .Text();
  ASSERT_EQ(OxLoadProfileConfig(paxs, text), 0);
  EXPECT_EQ(OxActivateProfileImageProcessing(paxs), 0);
  EXPECT_TRUE(log_.Contains("UVC profile name is not found Roll"));

  long value = 0;
  int flag = 0;
  ASSERT_EQ(OxGetUVCImageProcessing(paxs, OX_UVC_HUE, value, flag), 0);
  EXPECT_EQ(value, 4000);
  ASSERT_EQ(OxGetUVCImageProcessing(paxs, OX_UVC_BRIGHTNESS, value, flag), 0);
  EXPECT_EQ(value, -12);
  ASSERT_EQ(OxGetUVCImageProcessing(paxs, OX_UVC_WHITE_BALANCE, value, flag), 0);
  EXPECT_EQ(flag, 1);  // from WhiteBalanceMode
  ASSERT_EQ(OxGetUVCImageProcessing(paxs, OX_UVC_SATURATION, value, flag), 0);
  EXPECT_EQ(value, 70);
  EXPECT_EQ(McuRegister(0x313E), ispBrightness);
}

TEST_F(ProfileDocument, IspModeWritesTheIspProperties) {
  auto paxi = Camera(kPaxi);
  long uvcBrightness = 0;
  int flag = 0;
  ASSERT_EQ(OxGetUVCImageProcessing(paxi, OX_UVC_BRIGHTNESS, uvcBrightness, flag), 0);
  const std::string text = ProfileText("isp_1080p_yuy2.json")
                               .Set("/ISPProfiles/Brightness", 5)
                               .Set("/ISPProfiles/Contrast", -20)
                               .Set("/ISPProfiles/Fancy", 1)
                               .Set("/UVCProfiles/Brightness", 30)
                               .Text();
  ASSERT_EQ(OxLoadProfileConfig(paxi, text), 0);
  EXPECT_EQ(OxActivateProfileImageProcessing(paxi), 0);
  EXPECT_TRUE(log_.Contains("ISP profile name is not found Fancy"));
  EXPECT_EQ(IspRegister(0x7000), 0x0800);  // 0.5 in s3.12
  EXPECT_EQ(IspRegister(0x7002), 0xE000);  // -2.0
  EXPECT_EQ(IspRegister(0x5440), 0x3C01);  // flicker mode 2
  long value = 0;
  ASSERT_EQ(OxGetUVCImageProcessing(paxi, OX_UVC_BRIGHTNESS, value, flag), 0);
  EXPECT_EQ(value, uvcBrightness);

  // A control mode naming neither branch writes nothing and succeeds.
  ASSERT_EQ(OxLoadProfileConfig(paxi, ProfileText("isp_1080p_yuy2.json")
                                          .Set("/ControlMode", "manual")
                                          .Set("/ISPProfiles/Brightness", -5)
                                          .Text()),
            0);
  EXPECT_EQ(OxActivateProfileImageProcessing(paxi), 0);
  EXPECT_EQ(IspRegister(0x7000), 0x0800);
}

}  // namespace
