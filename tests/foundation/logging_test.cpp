#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "log_capture.h"
#include "orvixsdk/orvixsdk.h"

namespace fs = std::filesystem;

namespace {

// This process's folder of log folders, removed when the process ends.
const fs::path& ScratchRoot() {
  struct Root {
    fs::path path = fs::temp_directory_path() / ("oxlog-" + std::to_string(::getpid()));
    ~Root() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  };
  static const Root root;
  return root.path;
}

fs::path FreshFolder(const std::string& name) {
  const fs::path dir = ScratchRoot() / name;
  fs::remove_all(dir);
  return dir;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class LoggingTest : public ::testing::Test {
 protected:
  void TearDown() override { OxSetLogLevel(OX_LOG_INFO); }
};

TEST_F(LoggingTest, LogFileInNewNestedFolder) {
  const fs::path dir = FreshFolder("a/b/c");
  ASSERT_EQ(OxSetLogFile(dir.string()), 0);
  HelloOrvixSDK();
  const std::string text = ReadAll(dir / "ozlog.log");
  EXPECT_NE(text.find("] [info] Hello OrvixSDK!"), std::string::npos) << text;
  EXPECT_NE(text.find("Version: 25.10.2"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "test.tmp"));
}

// The writability probe touches nothing that was there: not a file of any name it once used, nor
// what a link of such a name points to; and it leaves nothing behind but the log.
TEST_F(LoggingTest, WritabilityProbeLeavesWhatTheFolderHoldsAlone) {
  const fs::path dir = FreshFolder("kept-files");
  const fs::path elsewhere = FreshFolder("elsewhere");
  fs::create_directories(dir);
  fs::create_directories(elsewhere);
  std::ofstream(dir / "test.tmp") << "the user's notes";
  std::ofstream(elsewhere / "target") << "linked";
  // Where links cannot be made (Windows without the privilege, Wine), the folder holds a file only.
  std::error_code noLinks;
  fs::create_symlink(elsewhere / "target", dir / "probe.tmp", noLinks);
  ASSERT_EQ(OxSetLogFile(dir.string()), 0);
  HelloOrvixSDK();
  EXPECT_EQ(ReadAll(dir / "test.tmp"), "the user's notes");
  EXPECT_EQ(ReadAll(elsewhere / "target"), "linked");
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  std::set<std::string> kept{"ozlog.log", "test.tmp"};
  if (!noLinks) kept.insert("probe.tmp");
  EXPECT_EQ(names, kept);
}

TEST_F(LoggingTest, FolderThatCannotBeUsedKeepsTheOldSinks) {
  const fs::path dir = FreshFolder("kept");
  ASSERT_EQ(OxSetLogFile(dir.string()), 0);
  struct Case {
    std::string folder;
    std::string reason;
  };
  // A path below a regular file cannot be created; /proc takes no new files even from root (Windows
  // has no such folder).
  const fs::path file = dir / "plain-file";
  std::ofstream(file) << "x";
  const std::vector<Case> cases = {
#if !defined(_WIN32)
      {"/proc", "Log folder is not writable: /proc"},
#endif
      {(file / "sub").string(), "Failed to create log folder: " + (file / "sub").string()},
  };
  for (const auto& c : cases) {
    LogCapture log;
    EXPECT_EQ(OxSetLogFile(c.folder), -1);
    EXPECT_TRUE(log.Contains("Failed to set log file: " + c.reason)) << c.folder;
  }
  HelloOrvixSDK();
  EXPECT_NE(ReadAll(dir / "ozlog.log").find("Hello OrvixSDK!"), std::string::npos);
}

TEST_F(LoggingTest, RequestedLevelSurvivesRebuildAndInvalidLevelsChangeNothing) {
  OxSetLogLevel(OX_LOG_ERROR);
  const fs::path first = FreshFolder("level-error");
  ASSERT_EQ(OxSetLogFile(first.string()), 0);
  HelloOrvixSDK();
  EXPECT_EQ(ReadAll(first / "ozlog.log").find("Hello"), std::string::npos);

  OxSetLogLevel(static_cast<OX_LOG_LEVEL>(7));  // stored, not applied: still error level now
  HelloOrvixSDK();
  EXPECT_EQ(ReadAll(first / "ozlog.log").find("Hello"), std::string::npos);

  const fs::path second = FreshFolder("level-default");  // rebuilt logger keeps the default: info
  ASSERT_EQ(OxSetLogFile(second.string()), 0);
  HelloOrvixSDK();
  EXPECT_NE(ReadAll(second / "ozlog.log").find("Hello OrvixSDK!"), std::string::npos);

  OxSetLogLevel(OX_LOG_OFF);
  LogCapture log;
  HelloOrvixSDK();
  EXPECT_TRUE(log.Empty());
}

// Messages shared by several operations take their format at run time: one that does not fit its
// arguments is written as it stands, never thrown into the operation that logs it.
TEST_F(LoggingTest, CallSiteFormatThatDoesNotFitItsArgumentsIsWrittenAsItStands) {
  LogCapture log;
  const CallSite site{"Camera::Operation", 12};
  EXPECT_NO_THROW(LogAt(spdlog::level::err, site, "[{}][{}] value {} of {}", 5));
  EXPECT_TRUE(log.Contains("[{}][{}] value {} of {} [format error: "));
  LogAt(spdlog::level::err, site, "[{}][{}] value {}", 5);
  EXPECT_TRUE(log.Contains("[Camera::Operation][12] value 5"));
}

}  // namespace
