/*
 * Tests reading and finding the SDK's config files. It covers parsing text into a ConfigMap of
 * sections, keys and value lists, tolerating missing, unreadable or garbage files, and searching
 * candidate folders led by the ORVIXSDK_CONFIG_PATH environment variable. Each test gets its own
 * temporary folder, and the variable is cleared before and after each test so that one test's
 * setting cannot steer another's lookup.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/config_file.h"
#include "log_capture.h"

namespace fs = std::filesystem;
using orvix::ConfigMap;

namespace {

class ConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep folders apart across concurrent runs and between tests.
    dir_ = fs::temp_directory_path() / ("oxcfg-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    ::unsetenv("ORVIXSDK_CONFIG_PATH");
  }
  void TearDown() override {
    fs::remove_all(dir_);
    ::unsetenv("ORVIXSDK_CONFIG_PATH");
  }
  std::string Write(const std::string& name, const std::string& text) {
    const auto path = (dir_ / name).string();
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before it is read.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  fs::path dir_;
};

struct ParseCase {
  const char* text;
  const char* section;
  const char* key;
  std::vector<std::string> values;
};

TEST_F(ConfigFileTest, ParsesLinesAsTheProductFilesAreWritten) {
  // A space after a comma stays in the value, repeated keys append, and keys before any section
  // land under the empty section. "A,,B," keeps the inner empty item but not the trailing one. In
  // the last case the "//" line and "products=D" add nothing, and the indented " [OCS]" is not
  // taken as a header, so E lands under OCI.
  const std::vector<ParseCase> cases = {
      {"[OCI]\nproducts = CAM1, CAM2\n", "OCI", "products", {"CAM1", " CAM2"}},
      {"[OCS]\nproducts = A\nproducts = B\n", "OCS", "products", {"A", "B"}},
      {"products = X\n[OCI]\n", "", "products", {"X"}},
      {"[OCI]\nproducts = A,,B,\n", "OCI", "products", {"A", "", "B"}},
      {"[OCI]\r\nproducts = W\r\n", "OCI", "products", {"W"}},
      {"[OCI]\n// products = C\nproducts=D\n [OCS]\nproducts = E\n", "OCI", "products", {"E"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ConfigMap map;
    ASSERT_EQ(orvix::ReadConfigFile(Write("OxConfig.conf", c.text), map), 0);
    EXPECT_EQ(map[c.section][c.key], c.values);
  }
}

TEST_F(ConfigFileTest, MissingOrGarbageFilesNeverFail) {
  ConfigMap map;
  LogCapture log;
  EXPECT_EQ(orvix::ReadConfigFile((dir_ / "absent.conf").string(), map), -1);
  EXPECT_TRUE(log.Contains("Failed to get Config file"));
  EXPECT_EQ(orvix::ReadConfigFile(dir_.string(), map), -1);  // a folder cannot be read as text
  std::string garbage(4096, '\0');
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 7919);
  EXPECT_EQ(orvix::ReadConfigFile(Write("garbage.conf", garbage), map), 0);
  EXPECT_TRUE(map["OCI"].empty());
}

TEST_F(ConfigFileTest, EnvironmentFolderWinsAndMissingFileListsCandidates) {
  Write("OxConfig.conf", "[OCI]\nproducts = X\n");
  ::setenv("ORVIXSDK_CONFIG_PATH", dir_.string().c_str(), 1);
  // The environment folder is searched first. Here the name gains ".conf", while OxExposure below
  // is searched as ".yaml".
  EXPECT_EQ(orvix::FindConfigFile("OxConfig"), (dir_ / "OxConfig.conf").string());

#if defined(_WIN32)
  const std::string sep = "\\";
  const std::string installed = "C:\\Program Files\\orvixsdk\\bin\\OxExposure.yaml";
#else
  const std::string sep = "/";
  const std::string installed = "/share/orvixsdk/OxExposure.yaml";
#endif
  LogCapture log;
  // A miss returns an empty string and logs every candidate, separated by commas: the environment
  // folder, a config subfolder, the bare name and the installed location.
  EXPECT_EQ(orvix::FindConfigFile("OxExposure"), "");
  EXPECT_TRUE(log.Contains("Config file not found at: " + dir_.string() + sep + "OxExposure.yaml, config" + sep +
                           "OxExposure.yaml, "));
  EXPECT_TRUE(log.Contains(", OxExposure.yaml, "));
  EXPECT_TRUE(log.Contains(installed));
}

}  // namespace
