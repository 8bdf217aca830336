// What oxcam does to a command line before CLI11 parses it: a first word that names no command
// is answered with the nearest command's name, and a camera chosen by serial number or device
// path becomes the index the commands take.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace oxcam {

inline constexpr const char* kSerialOption = "--serial";

// Rewrites `args` (the words as typed, without the program name) in place. Throws UsageError
// for an unknown command or a --serial where the command takes no camera, CommandError when no
// camera has that serial number or path.
void PrepareCommandLine(const CLI::App& app, std::vector<std::string>& args);

// The name in `names` nearest to `word`, when it is only a slip away (a letter wrong, missing,
// added or two swapped); empty otherwise.
std::string NearestName(const std::string& word, const std::vector<std::string>& names);

}  // namespace oxcam
