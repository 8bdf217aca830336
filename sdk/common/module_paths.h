// Where the running program and the code of this library live, and loading other modules at
// run time: the operating system's side of the configuration search and the emulator module.
#pragma once

#include <optional>
#include <string>

namespace orvix {

// The folder of the running program; empty when the system does not say.
std::string ExecutableFolder();
// The full path of the module (library or program) that holds the code at `address`.
std::string ModulePathOf(const void* address);

// The value of an environment variable as UTF-8 text; nothing when it is not set.
std::optional<std::string> EnvironmentText(const char* name);

// A module loaded at run time; null with `problem` saying why when it cannot be loaded.
void* LoadModule(const std::string& path, std::string& problem);
// The address of an exported symbol, or null.
void* ModuleSymbol(void* module, const char* name);
void UnloadModule(void* module);

// Where the shared library was built and the configuration its build tree uses: a library still
// in its build folder reads the source tree's configuration, as an installed one reads the
// configuration installed beside it. Both empty for the static core. Compiled per target.
struct BuildTreeFolders {
  std::string library;
  std::string config;
};
BuildTreeFolders BuildTree();

}  // namespace orvix
