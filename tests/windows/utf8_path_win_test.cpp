// Paths are UTF-8 on Windows too: every way the SDK opens a file, a folder or a module, given a
// folder whose name is outside the ANSI code page, finds what it finds in a plain ASCII folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "common/config_file.h"
#include "common/ini_file.h"
#include "common/module_paths.h"
#include "common/utf8_path.h"
#include "firmware/firmware_file.h"
#include "orvixsdk/orvixsdk.h"
#include "orvixsdk/orvixsdk_legacy.h"
#include "probe_process.h"

namespace {

namespace fs = std::filesystem;

// "Jürgen-東京-Ωmega": Latin-1, CJK and Greek, so no ANSI code page holds all of it.
constexpr const char* kForeignName = "J\xC3\xBCrgen-\xE6\x9D\xB1\xE4\xBA\xAC-\xCE\xA9mega";

class Utf8Paths : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::unsetenv("ORVIXSDK_CAMEMU");
    root = fs::temp_directory_path() / ("ox_utf8_" + std::to_string(GetCurrentProcessId()));
    for (const auto& name : {std::string("ascii"), std::string(kForeignName)}) {
      const fs::path folder = root / orvix::PathOf(name);
      fs::create_directories(folder);
      OxHeaderV2 header{};
      header.headerVersion = 2;
      std::ofstream(folder / "bootdata.bin", std::ios::binary).write(reinterpret_cast<const char*>(&header), sizeof header);
      std::ofstream(folder / "fx3.img", std::ios::binary) << "not an FX3 image";
      std::ofstream(folder / "ozcfg.ini") << "[OzLog]\r\nLogPath = found\r\n";
      std::ofstream(folder / "OxConfig.conf") << "[Camera]\nName = value\n";
      fs::copy_file(orvix::PathOf(orvix::ExecutableFolder()) / "libwinpthread-1.dll", folder / "module.dll");
    }
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // A folder of the fixture, as the UTF-8 text the SDK takes.
  static std::string Folder(const std::string& name) { return orvix::Utf8OfPath(root / orvix::PathOf(name)); }

  static inline fs::path root;
};

TEST_F(Utf8Paths, EveryPathTheSdkOpensIsReadAsUtf8) {
  struct Case {
    const char* what;
    std::function<int(const std::string& folder)> call;
  };
  const Case cases[] = {
      {"OxGetBootdataHeaderV2FromFile",
       [](const std::string& folder) {
         std::unique_ptr<OxHeaderV2> header;
         return OxGetBootdataHeaderV2FromFile(folder + "\\bootdata.bin", header);
       }},
      {"OcGetBootdataHeaderFromFile",
       [](const std::string& folder) {
         unsigned char header[144] = {};
         return OcGetBootdataHeaderFromFile(header, (folder + "\\bootdata.bin").c_str());
       }},
      // The image is read and refused as no FX3 image, before any device is looked for.
      {"OxUpgradeFX3FW",
       [](const std::string& folder) { return OxUpgradeFX3FW(OX_FX3_TARGET_RAM, folder + "\\fx3.img", {}); }},
      {"OcStartFWDownload",
       [](const std::string& folder) { return OcStartFWDownload(OX_FX3_TARGET_RAM, (folder + "\\fx3.img").c_str()); }},
      // The sensor upgrades' image reader.
      {"ReadFirmwareFile",
       [](const std::string& folder) {
         std::vector<uint8_t> bytes;
         uintmax_t size = 0;
         return orvix::ReadFirmwareFile(folder + "\\fx3.img", 1 << 20, bytes, size) == orvix::FirmwareFileRead::kRead
                    ? static_cast<int>(bytes.size())
                    : -1;
       }},
      {"ReadIniValue",
       [](const std::string& folder) {
         return orvix::ReadIniValue(folder + "\\ozcfg.ini", "OzLog", "LogPath", "", 255) == "found" ? 1 : 0;
       }},
      // The configuration search through the environment, read as UTF-16.
      {"ORVIXSDK_CONFIG_PATH",
       [](const std::string& folder) {
         SetEnvironmentVariableW(L"ORVIXSDK_CONFIG_PATH", orvix::PathOf(folder).c_str());
         const std::string found = orvix::FindConfigFile("OxConfig");
         SetEnvironmentVariableW(L"ORVIXSDK_CONFIG_PATH", nullptr);
         orvix::ConfigMap map;
         return !found.empty() && orvix::ReadConfigFile(found, map) == 0 ? static_cast<int>(map.size()) : -1;
       }},
      {"LoadModule",
       [](const std::string& folder) {
         std::string problem;
         void* module = orvix::LoadModule(folder + "\\module.dll", problem);
         if (!module) return -1;
         orvix::UnloadModule(module);
         return 1;
       }},
  };
  const std::string ascii = Folder("ascii");
  const std::string foreign = Folder(kForeignName);
  const std::string missing = Folder("absent");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int found = c.call(ascii);
    EXPECT_NE(found, c.call(missing)) << "the case tells a file found from one missing";
    EXPECT_EQ(c.call(foreign), found);
  }
}

TEST_F(Utf8Paths, TheLogFolderIsMadeWhereTheUtf8PathSays) {
  // In a process of its own, which keeps its log file open to its end.
  const std::string folder = Folder(kForeignName) + "\\logs";
  ASSERT_EQ(probe::Run(L"log \"" + orvix::PathOf(folder).wstring() + L"\"", 20000), 0u);
  EXPECT_TRUE(fs::exists(orvix::PathOf(folder) / "ozlog.log"));
  // Nothing beside the two folders of the fixture: no folder of a misread name.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root)) ++entries;
  EXPECT_EQ(entries, 2);
}

TEST_F(Utf8Paths, NamesTheSystemGivesComeBackAsUtf8) {
  std::string problem;
  void* module = orvix::LoadModule(Folder(kForeignName) + "\\module.dll", problem);
  ASSERT_NE(module, nullptr) << problem;
  const void* symbol = orvix::ModuleSymbol(module, "pthread_self");
  ASSERT_NE(symbol, nullptr);
  EXPECT_EQ(orvix::ModulePathOf(symbol), Folder(kForeignName) + "\\module.dll");
  orvix::UnloadModule(module);
}

}  // namespace
