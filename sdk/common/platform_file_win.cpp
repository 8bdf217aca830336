#include <windows.h>

#include <algorithm>

#include "common/platform_file.h"
#include "common/utf8_path.h"

namespace orvix {
namespace {

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

PlatformFile::~PlatformFile() {
  if (AsHandle(handle_) != INVALID_HANDLE_VALUE) CloseHandle(AsHandle(handle_));
}

FileReadResult PlatformFile::Open(const std::string& path) {
  // Backup semantics so that a folder opens too and is refused as not regular, as on Linux; others
  // may go on writing or renaming the file, as they could while the SDK reads it with a stream.
  const HANDLE file = CreateFileW(PathOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileReadResult::kMissing
                                                                           : FileReadResult::kReadFailed;
  }
  handle_ = reinterpret_cast<intptr_t>(file);
  return FileReadResult::kOk;
}

FileReadResult PlatformFile::Inspect(uint64_t& size) const {
  // A console, NUL or a pipe is not a disk file; a folder is one without being regular.
  if (GetFileType(AsHandle(handle_)) != FILE_TYPE_DISK) return FileReadResult::kNotRegular;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(AsHandle(handle_), &info)) return FileReadResult::kReadFailed;
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return FileReadResult::kNotRegular;
  size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return FileReadResult::kOk;
}

long long PlatformFile::Read(char* into, size_t count) {
  DWORD n = 0;
  const DWORD wanted = static_cast<DWORD>(std::min<size_t>(count, MAXDWORD));
  if (!ReadFile(AsHandle(handle_), into, wanted, &n, nullptr)) return -1;
  return static_cast<long long>(n);
}

FileCreateResult CreateNewFile(const std::string& path) {
  const HANDLE file = CreateFileW(PathOf(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_FILE_EXISTS ? FileCreateResult::kExists : FileCreateResult::kFailed;
  }
  CloseHandle(file);
  return FileCreateResult::kCreated;
}

}  // namespace orvix
