#include "common/module_paths.h"
#include "platform/emulator_module.h"

// Compiled per target: the installed library looks in the install path, the build tree's core
// in the build tree.
const char* ModuleFolder() { return ORVIXSDK_MODULE_FOLDER; }

namespace orvix {

BuildTreeFolders BuildTree() { return {ORVIXSDK_BUILD_TREE_LIBRARY_FOLDER, ORVIXSDK_BUILD_TREE_CONFIG_FOLDER}; }

}  // namespace orvix
