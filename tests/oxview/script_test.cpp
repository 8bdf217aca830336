// oxview driven by a script under Xvfb against the emulated cameras: the window shows the
// camera's colour bars, and mirroring the picture with the ISP's flip puts them in reverse order.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

Picture ReadPng(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Picture picture;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
  image.format = PNG_FORMAT_RGB;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) return {};
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  return picture;
}

// The 100% bars of the emulated test pattern, left to right.
constexpr std::array<std::array<int, 3>, 8> kBars = {{
    {255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
    {255, 0, 255}, {255, 0, 0}, {0, 0, 255}, {0, 0, 0},
}};

// Which bar colour a pixel shows, or -1.
int BarOf(const uint8_t* p) {
  for (size_t i = 0; i < kBars.size(); ++i) {
    if (std::abs(p[0] - kBars[i][0]) < 40 && std::abs(p[1] - kBars[i][1]) < 40 && std::abs(p[2] - kBars[i][2]) < 40) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Rows holding the eight bars side by side, each at least 20 pixels wide, in the order given.
int RowsWithBars(const Picture& picture, bool reversed) {
  int rows = 0;
  for (int y = 0; y < picture.height; ++y) {
    std::vector<int> runs;  // the bar colours of the row's wide runs, in order
    int current = -2, length = 0;
    const auto close = [&] {
      if (current >= 0 && length >= 20 && (runs.empty() || runs.back() != current)) runs.push_back(current);
    };
    for (int x = 0; x < picture.width; ++x) {
      const int bar = BarOf(&picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3]);
      if (bar == current) {
        ++length;
        continue;
      }
      close();
      current = bar;
      length = 1;
    }
    close();
    std::vector<int> wanted = {0, 1, 2, 3, 4, 5, 6, 7};
    if (reversed) std::reverse(wanted.begin(), wanted.end());
    if (std::search(runs.begin(), runs.end(), wanted.begin(), wanted.end()) != runs.end()) ++rows;
  }
  return rows;
}

class OxviewScript : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("oxview_script_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs oxview with `script`, under a virtual X server when `display`; its exit status, and
  // what it printed in output_. The authority file is the test's own: xvfb-run's temporary
  // folder for one is at times still busy when it removes it, and it then fails the run.
  int Run(const std::string& script, bool display = true) {
    std::ofstream(dir_ / "script.txt") << script;
    const std::string command =
        std::string("ORVIXSDK_CAMEMU=paxi,paxs,uvc ORVIXSDK_CONFIG_PATH='") + ORVIXSDK_SOURCE_DIR +
        "/config' SDL_RENDER_DRIVER=software " + (display ? "" : "timeout 30 env -u DISPLAY -u WAYLAND_DISPLAY ") +
        "LSAN_OPTIONS=suppressions='" + ORVIXSDK_SOURCE_DIR +
        "/tests/oxview/lsan.supp' " +
        (display ? std::string(XVFB_RUN) + " -a -f '" + (dir_ / "Xauthority").string() +
                       "' -s '-screen 0 1400x860x24' "
                 : std::string()) + "'" +
        OXVIEW_PROGRAM + "' --script '" + (dir_ / "script.txt").string() + "' > '" + (dir_ / "out.txt").string() +
        "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream out(dir_ / "out.txt");
    output_.assign(std::istreambuf_iterator<char>(out), {});
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir_;
  std::string output_;
};

TEST_F(OxviewScript, AChangedControlChangesThePreviewOfTheWholeWindow) {
  const std::string before = (dir_ / "before.png").string(), after = (dir_ / "after.png").string();
  const std::string preview = (dir_ / "preview.png").string();
  ASSERT_EQ(Run("# the emulated PAXI camera\nselect 0  # its preview starts\nwait-frames 3\nscreenshot " + before + "\nsnapshot " + preview +
                "\nisp flip 1\nwait-frames 3\nscreenshot " + after + "\nquit\n"),
            0)
      << output_;

  const Picture upright = ReadPng(before), mirrored = ReadPng(after), frame = ReadPng(preview);
  ASSERT_EQ(upright.width, 1400) << output_;
  ASSERT_EQ(upright.height, 860);
  ASSERT_EQ(mirrored.width, 1400);
  EXPECT_GT(RowsWithBars(upright, false), 100);
  EXPECT_EQ(RowsWithBars(upright, true), 0);
  EXPECT_GT(RowsWithBars(mirrored, true), 100);
  EXPECT_EQ(RowsWithBars(mirrored, false), 0);
  // The snapshot is the camera's own frame, at its own size.
  EXPECT_EQ(frame.width, 640);
  EXPECT_EQ(frame.height, 480);
  EXPECT_GT(RowsWithBars(frame, false), 200);
}

TEST_F(OxviewScript, AUvcControlOfThePlainCameraAndAnotherFormat) {
  const std::string shot = (dir_ / "uvc.png").string();
  // The plain camera's picture darkens with its brightness; its MJPG format is decoded too.
  ASSERT_EQ(Run("select 2\nformat 5\nuvc brightness -64\nwait-frames 3\nsnapshot " + shot + "\nquit\n"), 0) << output_;
  const Picture frame = ReadPng(shot);
  ASSERT_EQ(frame.width, 1280) << output_;
  EXPECT_EQ(frame.height, 720);
  // The white bar, below the counter and beside the moving box, is no longer white.
  const uint8_t* white = &frame.rgb[(static_cast<size_t>(frame.height) * 5 / 8 * frame.width + frame.width / 16) * 3];
  EXPECT_LT(white[0], 230);
}

TEST_F(OxviewScript, EveryPanelOfEveryFamilyDraws) {
  std::string script;
  for (int camera = 0; camera < 3; ++camera) {
    script += "select " + std::to_string(camera) + "\n";
    for (const char* tab : {"Device", "Registers", "Firmware", "Controls"}) {
      script += std::string("tab ") + tab + "\nwait-frames 2\n";
    }
  }
  const std::string shot = (dir_ / "panels.png").string();
  ASSERT_EQ(Run(script + "screenshot " + shot + "\nquit\n"), 0) << output_;
  EXPECT_EQ(ReadPng(shot).width, 1400);
}

TEST_F(OxviewScript, ScriptsThatCannotRunFailWithTheReason) {
  struct Case {
    const char* script;
    const char* reason;
    bool display;
  };
  const Case cases[] = {
      {"select 0\nfrobnicate\n", "line 2: unknown command frobnicate", false},
      {"isp no-such-property 1\n", "line 1: no ISP property no-such-property", false},
      {"uvc brightness ten\n", "line 1: uvc takes NAME VALUE [auto]", false},
      {"select 9\nquit\n", "cannot open camera 9", true},
      {"select 0\nformat 99\n", "the camera has no format 99", true},
      // Commands the camera refuses: the plain camera has no ISP, brightness ends at 64.
      {"select 2\nisp flip 1\nquit\n", "setting ISP property 15 to 1 failed", true},
      {"select 2\nuvc brightness 1000\nquit\n", "setting UVC control 0 to 1000 failed", true},
      // No display at all: said at once, not drawn into memory until killed.
      {"select 0\nquit\n", "no display to open a window on", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(Run(c.script, c.display), 1);
    EXPECT_NE(output_.find(c.reason), std::string::npos) << output_;
  }
}

}  // namespace
