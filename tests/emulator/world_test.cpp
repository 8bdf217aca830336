// Building worlds: presets, YAML device files, refusal of malformed files, the process world.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "camemu/inspector.h"
#include "device_requests.h"

namespace camemu::test {
namespace {

// Writes text to a temporary file named after the process id and a per-process counter, so files
// from one run, and from test processes running side by side, get separate names; the destructor
// deletes it.
class YamlFile {
 public:
  explicit YamlFile(const std::string& text) {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("camemu_world_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) +
             ".yaml");
    // The temporary ofstream is closed at the end of this statement, so the text is on disk before
    // any World::Load reads it.
    std::ofstream(path_) << text;
  }
  ~YamlFile() { std::filesystem::remove(path_); }
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// A listed type also needs a positive frame rate numerator to count.
bool HasType(const std::vector<MediaType>& types, PixelFormat format, int w, int h) {
  return std::any_of(types.begin(), types.end(), [&](const MediaType& t) {
    return t.format == format && t.width == w && t.height == h && t.fpsNumerator > 0;
  });
}

TEST(World, ThreePresetsInBusOrder) {
  struct Expected {
    const char* name;
    uint16_t productId;
    const char* serial;
    bool hasExtensionUnit;
  };
  const Expected expected[] = {{"PAXI AR0822 Camera", 0x0822, "PX0822A1B2C", true},
                               {"PAXS AR0234 Camera", 0x0234, "PS0234D4E5F", true},
                               {"Generic USB Camera", 0x6366, "", false}};
  // Preset names are comma separated with spaces allowed around them, and cameras come back in the
  // listed order.
  auto world = World::Load("paxi, paxs,uvc");
  auto cameras = world->Cameras();
  ASSERT_EQ(cameras.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const UsbIdentity& id = cameras[i]->Identity();
    EXPECT_EQ(id.friendlyName, expected[i].name);
    EXPECT_EQ(id.productId, expected[i].productId);
    // Only a nonzero vendor id is required of the presets.
    EXPECT_NE(id.vendorId, 0);
    EXPECT_EQ(id.serialNumber, expected[i].serial);
    // Speed is a number of at least 2 here; the YAML test below shows 'high' read as 2.
    EXPECT_GE(id.speed, 2);
    EXPECT_TRUE(cameras[i]->Present());
    std::vector<uint8_t> version(4);
    // Reading four bytes from extension unit selector 1 works only on the two cameras that have
    // one.
    EXPECT_EQ(Xu(*cameras[i], uvc::kGetCur, 1, version) == Status::Ok,
              expected[i].hasExtensionUnit);
    auto types = cameras[i]->MediaTypes();
    for (auto [w, h] : {std::pair{640, 480}, {1280, 720}, {1920, 1080}}) {
      EXPECT_TRUE(HasType(types, PixelFormat::YUY2, w, h)) << w;
    }
    EXPECT_TRUE(HasType(types, PixelFormat::UYVY, 1920, 1080));
    EXPECT_TRUE(HasType(types, PixelFormat::NV12, 1920, 1080));
    EXPECT_TRUE(HasType(types, PixelFormat::MJPG, 1920, 1080));
    // RGB24 640x480 is offered only by the generic uvc camera, index 2.
    EXPECT_EQ(HasType(types, PixelFormat::RGB24, 640, 480), i == 2);
  }
}

TEST(World, PresetListErrorsNameTheProblem) {
  // An empty entry, an empty list and an unknown name all throw.
  for (const char* spec : {"paxi,,uvc", "", "webcam"}) {
    try {
      World::Load(spec);
      ADD_FAILURE() << spec;
    } catch (const std::runtime_error& e) {
      // The message must quote the whole spec, or say 'empty' when the spec is empty.
      EXPECT_NE(std::string(e.what()).find(std::string(spec).empty() ? "empty" : spec),
                std::string::npos)
          << e.what();
    }
  }
}

TEST(World, YamlFileWithTwoCamerasOfTheSameModel) {
  YamlFile file(R"yaml(devices:
  - preset: paxi
    serial: PX0822000001
  - preset: paxi
    name: "PAXI AR0822 Camera (2)"
    serial: PX0822000002
    speed: high
    firmware: 23.11.00.00
    sensor: {id: 0x20, fuse_id: 00112233445566778899AABBCCDDEEFF}
    faults:
      in_use: true
      fail_transfers:
        - {kind: xu, selector: 1, nth: 1}
)yaml");
  // The second device overrides name, serial, speed, firmware, sensor and faults while keeping the
  // paxi model.
  auto cameras = World::Load(file.Path())->Cameras();
  // Two entries give two cameras, in file order.
  ASSERT_EQ(cameras.size(), 2u);
  EXPECT_EQ(cameras[0]->Identity().serialNumber, "PX0822000001");
  EXPECT_EQ(cameras[1]->Identity().serialNumber, "PX0822000002");
  // 'speed: high' reads back as 2.
  EXPECT_EQ(cameras[1]->Identity().speed, 2);
  EXPECT_EQ(cameras[0]->Identity().productId, cameras[1]->Identity().productId);

  // Separate hardware: one camera's registers are not the other's.
  ASSERT_EQ(WindowWrite(*cameras[0], 0x7000, 0x0400), Status::Ok);
  // A window register written on camera 0 still reads 0 on camera 1.
  EXPECT_EQ(WindowRead(*cameras[1], 0x7000), 0x0000);

  // The second camera's own settings and faults.
  std::vector<uint8_t> version(4), uid(16);
  // The xu fault with nth 1 stalls only the first read of selector 1; the retry returns the
  // configured firmware as four bytes.
  EXPECT_EQ(Xu(*cameras[1], uvc::kGetCur, 1, version), Status::Stall);
  ASSERT_EQ(Xu(*cameras[1], uvc::kGetCur, 1, version), Status::Ok);
  EXPECT_EQ(version, (std::vector<uint8_t>{23, 11, 0, 0}));
  // Selector 4 returns the 16-byte fuse_id from the sensor entry, first byte 0x00 and last 0xFF.
  ASSERT_EQ(Xu(*cameras[1], uvc::kGetCur, 4, uid), Status::Ok);
  EXPECT_EQ(uid[0], 0x00);
  EXPECT_EQ(uid[15], 0xFF);
  // in_use makes the second camera Busy; the first, with no faults, opens.
  EXPECT_EQ(cameras[1]->OpenStream(), Status::Busy);
  EXPECT_EQ(cameras[0]->OpenStream(), Status::Ok);
}

TEST(World, YamlDeviceWithoutPreset) {
  // With family instead of preset, every identity field comes from the file; product_id 4660 is
  // decimal for 0x1234, and an empty serial becomes an empty string.
  YamlFile file(R"yaml(devices:
  - family: uvc
    name: Bench Camera
    vendor_id: 0x1234
    product_id: 4660
    serial:
    media_types:
      - {format: NV12, width: 320, height: 240, fps: [30000, 1001]}
    controls: [brightness]
    free_running: true
)yaml");
  auto camera = World::Load(file.Path())->Cameras().at(0);
  EXPECT_EQ(camera->Identity().friendlyName, "Bench Camera");
  EXPECT_EQ(camera->Identity().vendorId, 0x1234);
  EXPECT_EQ(camera->Identity().productId, 0x1234);
  EXPECT_EQ(camera->Identity().serialNumber, "");
  ASSERT_EQ(camera->MediaTypes().size(), 1u);
  // The second fps entry is the denominator.
  EXPECT_EQ(camera->MediaTypes()[0].fpsDenominator, 1001u);
  std::vector<uint8_t> b(2);
  EXPECT_EQ(camera->ControlRequest(uvc::kGetCur, uvc::kProcessingUnitId, uvc::kPuBrightness, b),
            Status::Ok);
  // The controls list limits the camera to brightness, so contrast stalls.
  EXPECT_EQ(camera->ControlRequest(uvc::kGetCur, uvc::kProcessingUnitId, uvc::kPuContrast, b),
            Status::Stall);
}

// Each case must be refused with a runtime_error whose message starts with the file path and
// contains every listed fragment; fragments like ':3:' pin the line the error names.
TEST(World, MalformedYamlIsRefusedNamingLineAndKey) {
  struct Case {
    std::string text;
    std::vector<const char*> mentions;
  };
  // An EEPROM image one byte larger than the PAXI camera's 128 KiB.
  const YamlFile oversized(std::string(128 * 1024 + 1, '\xFF'));
  const Case cases[] = {
      {"devices: [\n", {":2"}},
      {"cameras: []\n", {":1:", "cameras", "unknown key"}},
      {"devices: []\n", {"devices", "non-empty"}},
      {"devices:\n  - preset: paxi\n    colour: red\n", {":3:", "colour", "unknown key"}},
      {"devices:\n  - preset: paxq\n", {":2:", "preset", "paxq"}},
      {"devices:\n  - name: x\n", {":2:", "family"}},
      {"devices:\n  - preset: paxi\n    vendor_id: 0x1FFFF\n", {":3:", "vendor_id", "range"}},
      {"devices:\n  - preset: paxi\n    product_id: twelve\n", {":3:", "product_id", "integer"}},
      {"devices:\n  - preset: paxi\n    firmware: 24.7.3\n", {":3:", "firmware"}},
      {"devices:\n  - preset: paxi\n    speed: warp\n", {":3:", "speed", "warp"}},
      {"devices:\n  - preset: paxi\n    header: 4\n", {":3:", "header"}},
      {"devices:\n  - preset: paxi\n    media_types:\n"
       "      - {format: YUV9, width: 64, height: 48}\n",
       {":4:", "format", "YUV9"}},
      {"devices:\n  - preset: paxi\n    media_types:\n"
       "      - {format: YUY2, width: 63, height: 48}\n",
       {":2:", "even"}},
      {"devices:\n  - preset: paxi\n    media_types:\n      - {format: YUY2, width: 64}\n",
       {":4:", "height"}},
      {"devices:\n  - preset: paxi\n    sensor: {chip: AR9999}\n", {":2:", "AR9999"}},
      {"devices:\n  - preset: paxi\n    sensor: {fuse_id: 0011}\n", {":3:", "fuse_id", "hex"}},
      {"devices:\n  - preset: paxi\n    controls: [brightness, sparkle]\n", {":2:", "sparkle"}},
      {"devices:\n  - preset: paxi\n    free_running: maybe\n", {":3:", "free_running"}},
      {"devices:\n  - preset: paxi\n    faults: {fail_transfers: [{kind: disk, nth: 1}]}\n",
       {":3:", "kind", "disk"}},
      {"devices:\n  - preset: paxi\n    faults: {fail_transfers: [{kind: xu, nth: 0}]}\n",
       {":3:", "nth"}},
      {"devices:\n  - preset: paxs\n    header: 2\n", {":2:", "version-3"}},
      {"devices:\n  - preset: paxi\n    timing: {transfer_us: 61000000}\n", {":3:", "transfer_us", "range"}},
      {"devices:\n  - preset: paxi\n    timing: {warp_us: 1}\n", {":3:", "warp_us", "unknown key"}},
      {"devices:\n  - preset: paxi\n    timing: 5\n", {":3:", "timing", "map"}},
      {"devices:\n  - preset: paxi\n    i2c_payload_length: 100000\n", {":3:", "i2c_payload_length", "range"}},
      {"devices:\n  - preset: paxi\n    faults: {fail_transfers: [{kind: control, control: sparkle}]}\n",
       {":3:", "control", "sparkle"}},
      {"devices:\n  - preset: paxi\n    faults: {fail_transfers: [{kind: frame, effect: short}]}\n",
       {":3:", "effect"}},
      {"devices:\n  - preset: paxi\n    faults: {fail_transfers: [{kind: xu, selector: 5, effect: drop}]}\n",
       {":3:", "effect", "frame"}},
      {"devices:\n  - preset: paxi\n    faults: {fail_transfers: [{kind: xu, direction: up}]}\n",
       {":3:", "direction", "up"}},
      // Wrong types.
      {"devices:\n  - preset: paxi\n    name: [a, b]\n", {":3:", "name", "single value"}},
      {"devices:\n  - preset: paxi\n    sensor: [AR0822]\n", {":3:", "sensor", "map"}},
      {"devices:\n  - preset: paxi\n    media_types: {format: YUY2}\n", {":3:", "media_types", "list"}},
      {"devices:\n  - preset: paxi\n    faults: {unplugged: [true]}\n", {":3:", "unplugged"}},
      {"devices:\n  - preset: paxi\n    timing: {spi_erase_us: [1]}\n", {":3:", "spi_erase_us", "single value"}},
      {"devices:\n  - preset: uvc\n    image: eeprom.bin\n", {":3:", "image", "no image"}},
      // Absurd sizes.
      {"devices:\n  - preset: paxi\n    media_types:\n      - {format: YUY2, width: 70000, height: 48}\n",
       {":4:", "width", "range"}},
      {"devices:\n  - preset: paxi\n    media_types:\n      - {format: YUY2, width: 64, height: 48, fps: 100000}\n",
       {":4:", "fps", "range"}},
      {"devices:\n  - preset: paxi\n    faults: {fail_transfers: [{kind: xu, nth: 99999999999999999999}]}\n",
       {":3:", "nth", "integer"}},
      {"devices:\n  - preset: paxi\n    timing: {reenumerate_us: -1}\n", {":3:", "reenumerate_us", "range"}},
      {"devices:\n  - preset: paxi\n    image: " + oversized.Path() + "\n", {":3:", "image", "131073 bytes"}},
      {"devices:\n  - preset: paxi\n    image: /nonexistent/eeprom.bin\n", {":3:", "image", "readable"}},
  };
  for (const Case& c : cases) {
    YamlFile file(c.text);
    try {
      World::Load(file.Path());
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const std::runtime_error& e) {
      std::string message = e.what();
      // rfind from position 0 can only match at the start, so this checks that the message begins
      // with the path.
      EXPECT_EQ(message.rfind(file.Path(), 0), 0u) << message;
      for (const char* mention : c.mentions) {
        EXPECT_NE(message.find(mention), std::string::npos) << message << " lacks " << mention;
      }
    }
  }
  // A missing file is refused too.
  EXPECT_THROW(World::Load("/nonexistent/devices.yaml"), std::runtime_error);
}

TEST(World, CurrentIsReplacedByTests) {
  auto world = World::Load("uvc");
  // SetCurrent replaces the process world outright, and nullptr clears it.
  World::SetCurrent(world);
  EXPECT_EQ(World::Current(), world);
  World::SetCurrent(nullptr);
  EXPECT_EQ(World::Current(), nullptr);
}

TEST(World, CurrentComesFromTheEnvironmentOnce) {
  // The threadsafe death-test style runs each block in a fresh child process, so the environment
  // changes and whatever World::Current caches stay out of the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The first call reads the environment variable; changing it afterwards must not change the
  // world, which keeps two cameras with paxs, product id 0x0234, first.
  EXPECT_EXIT(
      {
        setenv("ORVIXSDK_CAMEMU", "paxs,paxi", 1);
        auto first = World::Current();
        setenv("ORVIXSDK_CAMEMU", "uvc", 1);
        bool ok = first && first == World::Current() && first->Cameras().size() == 2 &&
                  first->Cameras()[0]->Identity().productId == 0x0234;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // An unusable spec throws on every call, so a failure is not cached as the world.
  EXPECT_EXIT(
      {
        setenv("ORVIXSDK_CAMEMU", "nonsense", 1);
        int throws = 0;
        for (int i = 0; i < 2; ++i) {
          try {
            World::Current();
          } catch (const std::runtime_error&) {
            ++throws;
          }
        }
        std::exit(throws == 2 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace camemu::test
