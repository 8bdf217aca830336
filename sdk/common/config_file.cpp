#include "common/config_file.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "common/logger.h"
#include "common/module_paths.h"
#include "common/regular_file.h"
#include "common/text.h"
#include "common/utf8_path.h"

namespace orvix {
namespace {

namespace fs = std::filesystem;

std::string FileNameFor(const std::string& name) {
  if (name == "OxConfig") return "OxConfig.conf";
  if (name == "OxExposure") return "OxExposure.yaml";
  return "";
}

#if defined(_WIN32)
constexpr const char* kSeparator = "\\";
constexpr const char* kInstallFolder = "C:\\Program Files\\orvixsdk\\bin";

// Installed programs and the library share the installation folder: nothing to add.
std::string DataFolderBesideLibrary() { return ""; }
#else
constexpr const char* kSeparator = "/";
constexpr const char* kInstallFolder = ORVIXSDK_INSTALL_DATADIR;

// The installed configuration beside the library, wherever the library was installed: a prefix
// chosen at install time differs from the one the build was configured for. The library of a
// build tree, wherever its program was started, reads the configuration of its source tree.
std::string DataFolderBesideLibrary() {
  const std::string library = ModulePathOf(reinterpret_cast<const void*>(&DataFolderBesideLibrary));
  const size_t slash = library.find_last_of('/');
  if (slash == std::string::npos) return "";
  const std::string folder = library.substr(0, slash);
  const BuildTreeFolders tree = BuildTree();
  std::error_code ec;
  if (!tree.library.empty() && fs::equivalent(folder, tree.library, ec)) return tree.config;
  return folder + "/" + ORVIXSDK_LIB_TO_DATADIR;
}
#endif

std::vector<std::string> Candidates(const std::string& file) {
  std::vector<std::string> list;
  const std::string relative = kSeparator + file;
  if (const auto folder = EnvironmentText("ORVIXSDK_CONFIG_PATH")) list.push_back(*folder + relative);
  list.push_back("config" + relative);
  list.push_back(ExecutableFolder() + relative);
  list.push_back(file);
  if (const std::string beside = DataFolderBesideLibrary(); !beside.empty()) list.push_back(beside + relative);
  list.push_back(kInstallFolder + relative);
  return list;
}

bool Exists(const std::string& path) {
  // Any failure of the check (missing folder, no permission, name too long) means "not here".
  std::error_code ec;
  return fs::exists(PathOf(path), ec) && !ec;
}

}  // namespace

std::string FindConfigFile(const std::string& name) {
  const auto candidates = Candidates(FileNameFor(name));
  for (const auto& candidate : candidates) {
    if (Exists(candidate)) return candidate;
  }
  logging::Log(spdlog::level::err, "Config file not found at: {}", Join(candidates, ", "));
  return "";
}

int ReadConfigFile(const std::string& path, ConfigMap& map) {
  if (!Exists(path)) {
    logging::Log(spdlog::level::err, "Failed to get Config file");
    return -1;
  }
  std::string text;
  if (ReadRegularFile(path, kMaxConfigFileBytes, text) != FileReadResult::kOk) {
    logging::Log(spdlog::level::err, "Failed to open the Config file");
    return -1;
  }
  std::istringstream in(std::move(text));
  std::string section;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // files written on Windows
    if (line.empty() || line.front() == '/') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      continue;
    }
    const auto separator = line.find(" = ");
    if (separator == std::string::npos) continue;
    auto& values = map[section][line.substr(0, separator)];
    const std::string value = line.substr(separator + 3);
    size_t start = 0;
    while (start < value.size()) {
      const size_t comma = value.find(',', start);
      const size_t end = comma == std::string::npos ? value.size() : comma;
      values.push_back(value.substr(start, end - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  logging::Log(spdlog::level::debug, "Success to get the Config Map");
  return 0;
}

}  // namespace orvix
