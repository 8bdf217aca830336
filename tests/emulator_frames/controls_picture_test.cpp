// The emulated cameras' pictures follow their controls, seen through the public API only: the
// mean brightness rises and falls with the brightness control, and a flipped picture holds the
// rows of the upright one in reverse order.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "emulated_cameras.h"

namespace {

using ControlsPicture = EmulatedCameras;

constexpr uint16_t kWidth = 640;
constexpr uint16_t kHeight = 480;

// YUY2 pictures: only the luma bytes matter here.
struct Picture {
  std::vector<uint8_t> bytes;
  uint8_t Luma(int x, int y) const { return bytes[(size_t(y) * kWidth + x) * 2]; }
  // Below the counter overlay, which no control touches.
  double MeanLuma() const {
    uint64_t sum = 0;
    for (int y = kHeight / 8; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) sum += Luma(x, y);
    }
    return double(sum) / (double(kWidth) * (kHeight - kHeight / 8));
  }
};

class Stream {
 public:
  explicit Stream(std::shared_ptr<OxCamera> camera) : camera_(std::move(camera)) {
    std::vector<OxFormat> formats;
    EXPECT_EQ(OxGetFormatList(camera_, formats), 0);
    for (const OxFormat& f : formats) {
      if (f.format == OX_FORMAT_YUY2 && f.width == kWidth && f.height == kHeight) {
        EXPECT_EQ(OxSetFormat(camera_, f), 0);
        EXPECT_EQ(OxStartStreaming(camera_), 0);
        return;
      }
    }
    ADD_FAILURE() << "no YUY2 640x480";
  }
  ~Stream() { OxStopStreaming(camera_); }

  Picture Take() {
    Picture picture{std::vector<uint8_t>(size_t{kWidth} * kHeight * 2)};
    int size = static_cast<int>(picture.bytes.size());
    EXPECT_EQ(OxGetImage(camera_, picture.bytes.data(), &size, 1000), OX_CAPTURE_SUCCESS);
    return picture;
  }

 private:
  std::shared_ptr<OxCamera> camera_;
};

// Rows of the grey steps: clear of the counter and of the moving box, upright and flipped.
constexpr int kStepRow = kHeight * 11 / 16 + 4;

TEST_F(ControlsPicture, IspBrightnessAndFlipOfBothOwnFamilies) {
  for (int index : {kPaxi, kPaxs}) {
    SCOPED_TRACE(index == kPaxi ? "PAXI" : "PAXS");
    auto camera = Camera(index);
    Stream stream(camera);
    const Picture before = stream.Take();

    ASSERT_EQ(OxSetISPImageProcessing(camera, OX_ISP_FLIP, 2), 0);
    const Picture flipped = stream.Take();
    for (int x = 0; x < kWidth; ++x) {
      ASSERT_EQ(flipped.Luma(x, kHeight - 1 - kStepRow), before.Luma(x, kStepRow)) << "column " << x;
    }
    EXPECT_NE(flipped.Luma(kWidth / 2, kStepRow), before.Luma(kWidth / 2, kStepRow));

    ASSERT_EQ(OxSetISPImageProcessing(camera, OX_ISP_FLIP, 1), 0);
    const Picture mirrored = stream.Take();
    for (int x = 0; x < kWidth; ++x) {
      ASSERT_EQ(mirrored.Luma(kWidth - 1 - x, kStepRow), before.Luma(x, kStepRow)) << "column " << x;
    }

    ASSERT_EQ(OxSetISPImageProcessing(camera, OX_ISP_FLIP, 0), 0);
    EXPECT_NEAR(stream.Take().MeanLuma(), before.MeanLuma(), 0.5);  // the box moved on
    ASSERT_EQ(OxSetISPImageProcessing(camera, OX_ISP_BRIGHTNESS, 5), 0);  // 0.5
    EXPECT_GT(stream.Take().MeanLuma(), before.MeanLuma() + 20);
    ASSERT_EQ(OxSetISPImageProcessing(camera, OX_ISP_BRIGHTNESS, -5), 0);
    EXPECT_LT(stream.Take().MeanLuma(), before.MeanLuma() - 20);
  }
}

TEST_F(ControlsPicture, ExposureByHandDarkensAndGainBrightens) {
  auto camera = Camera(kPaxi);
  Stream stream(camera);
  const double automatic = stream.Take().MeanLuma();
  ASSERT_EQ(OxSetISPImageProcessing(camera, OX_ISP_EXPOSURE_MODE, 0), 0);
  ASSERT_EQ(OxSetISPImageProcessing(camera, OX_ISP_EXPOSURE_TIME, 8333), 0);  // a quarter of the light
  const double dark = stream.Take().MeanLuma();
  EXPECT_LT(dark, automatic - 20);
  ASSERT_EQ(OxSetISPImageProcessing(camera, OX_ISP_GAIN, 4), 0);  // and back
  EXPECT_NEAR(stream.Take().MeanLuma(), automatic, 1.0);
}

TEST_F(ControlsPicture, UvcBrightnessAndSaturationOfAPlainCamera) {
  auto camera = Camera(kUvc);
  Stream stream(camera);
  const Picture before = stream.Take();
  ASSERT_EQ(OxSetUVCImageProcessing(camera, OX_UVC_BRIGHTNESS, 32, 0), 0);
  EXPECT_GT(stream.Take().MeanLuma(), before.MeanLuma() + 20);
  ASSERT_EQ(OxSetUVCImageProcessing(camera, OX_UVC_BRIGHTNESS, 0, 0), 0);
  ASSERT_EQ(OxSetUVCImageProcessing(camera, OX_UVC_SATURATION, 0, 0), 0);
  // Without colour, every chroma byte of the bars sits at the neutral 128.
  const Picture grey = stream.Take();
  for (int x = 0; x < kWidth; x += 2) {
    ASSERT_EQ(grey.bytes[(size_t(kHeight - 1) * kWidth + x) * 2 + 1], 128) << "column " << x;
  }
}

}  // namespace
