/*
 * Checks ReadIniValue. Section and key names match regardless of case, and values are trimmed of
 * spaces and the carriage return. A 300-character value is cut to the 255 limit, and a missing
 * section yields the given default.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/ini_file.h"

namespace {

TEST(IniFile, ReadsTheLegacyLoggerSetting) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("ozcfg-" + std::to_string(::getpid()) + ".ini")).string();
  std::ofstream(path) << "; legacy logger\n[Other]\nLogPath=wrong/\n[ozlog]\n  logpath = /var/log/cam/  \r\n"
                      << "[Long]\nLogPath=" << std::string(300, 'x') << "\n";
  EXPECT_EQ(orvix::ReadIniValue(path, "OzLog", "LogPath", "", 255), "/var/log/cam/");
  EXPECT_EQ(orvix::ReadIniValue(path, "Long", "LogPath", "", 255).size(), 255u);
  EXPECT_EQ(orvix::ReadIniValue(path, "Missing", "LogPath", "dflt", 255), "dflt");
  EXPECT_EQ(orvix::ReadIniValue(path + ".absent", "OzLog", "LogPath", "", 255), "");
  std::filesystem::remove(path);
}

}  // namespace
