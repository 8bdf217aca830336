// Outside files on Windows: only a small regular disk file is read; folders, devices and pipes
// are refused without blocking.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/regular_file.h"

namespace {

namespace fs = std::filesystem;
using orvix::FileReadResult;

TEST(RegularFileWin, ReadsOnlySmallRegularFiles) {
  const fs::path dir = fs::temp_directory_path() / ("ox_regular_" + std::to_string(GetCurrentProcessId()));
  fs::create_directories(dir);
  std::ofstream(dir / "small", std::ios::binary) << "0123456789";
  // A pipe with its server waiting: opening it must not block, nor read it.
  const std::string pipe = "\\\\.\\pipe\\ox_regular_" + std::to_string(GetCurrentProcessId());
  const HANDLE server = CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);

  struct Case {
    std::string path;
    size_t limit;
    FileReadResult result;
    const char* bytes;
  };
  const Case cases[] = {
      {(dir / "small").string(), 10, FileReadResult::kOk, "0123456789"},
      {(dir / "small").string(), 9, FileReadResult::kTooLarge, ""},
      {(dir / "absent").string(), 10, FileReadResult::kMissing, ""},
      {(dir / "none" / "absent").string(), 10, FileReadResult::kMissing, ""},
      {dir.string(), 10, FileReadResult::kNotRegular, ""},
      {"NUL", 10, FileReadResult::kNotRegular, ""},
      {pipe, 10, FileReadResult::kNotRegular, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string bytes = "stale";
    EXPECT_EQ(orvix::ReadRegularFile(c.path, c.limit, bytes), c.result);
    EXPECT_EQ(bytes, c.bytes);
  }
  CloseHandle(server);
  fs::remove_all(dir);
}

}  // namespace
