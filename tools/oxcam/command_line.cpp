/*
 * Rewrites the typed words before CLI11 parses them. It walks down the sub-command tree and pulls
 * out --serial with its value. It resolves that value to a camera index through OxFindCameraDevice
 * and inserts the index right after the last command word. An unknown top-level word gets a
 * UsageError that suggests the command name nearest by edit distance.
 */
#include "command_line.h"

#include <algorithm>
#include <numeric>

#include "command.h"

namespace oxcam {
namespace {

// Global options that take a value in the next word.
bool TakesValue(const std::string& word) { return word == "--log-level" || word == kSerialOption; }

// Edits (insert, delete, replace, swap two neighbours) that turn `a` into `b`.
size_t Distance(const std::string& a, const std::string& b) {
  // d[i][j] is the number of edits between the first i letters of a and the first j letters of b.
  // Row 0 and column 0 count pure insertions or deletions.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // A swap of two neighbours costs one edit, so "lsit" is 1 from "list" rather than 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

std::vector<std::string> CommandNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
    names.push_back(command->get_name());
  }
  return names;
}

const CLI::App* Subcommand(const CLI::App& app, const std::string& name) {
  const auto found = app.get_subcommands([&](const CLI::App* command) { return command->get_name() == name; });
  return found.empty() ? nullptr : found.front();
}

}  // namespace

// Starting `best` at 3 accepts only distances 1 or 2, and the second test also needs the distance
// below half the longer word: "ls" to "list" is 2, and 2*2 < 4 fails, so nothing is suggested.
// Because the test is strict, a tie keeps the earlier name.
std::string NearestName(const std::string& word, const std::vector<std::string>& names) {
  std::string nearest;
  size_t best = 3;  // two slips at most, and fewer than half the word
  for (const auto& name : names) {
    const size_t distance = Distance(word, name);
    if (distance < best && distance * 2 < std::max(word.size(), name.size())) {
      best = distance;
      nearest = name;
    }
  }
  return nearest;
}

void PrepareCommandLine(const CLI::App& app, std::vector<std::string>& args) {
  const CLI::App* command = &app;
  size_t indexAt = 0;        // where a camera index goes: after the last command word
  bool descending = true;    // still reading command words
  std::string serial;
  bool serialGiven = false;
  std::vector<std::string> kept;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    // A --serial with no word after it is kept, and CLI11 deals with it.
    if (word == kSerialOption && i + 1 < args.size()) {
      serial = args[++i];
      serialGiven = true;
      continue;
    }
    if (word.rfind(std::string(kSerialOption) + "=", 0) == 0) {
      serial = word.substr(std::string(kSerialOption).size() + 1);
      serialGiven = true;
      continue;
    }
    kept.push_back(word);
    if (word == "--") descending = false;
    // After "--" no word is taken for a command name.
    if (!descending || word.empty()) continue;
    if (word.front() == '-') {
      // The value is passed over so that "--log-level 0 list" does not take "0" for a command.
      if (TakesValue(word) && i + 1 < args.size()) kept.push_back(args[++i]);
      continue;
    }
    if (const CLI::App* sub = Subcommand(*command, word)) {
      command = sub;
      indexAt = kept.size();
      continue;
    }
    // Only at the top level is an unknown word an error. Below a command, such as "get" after
    // "uvc", it starts that command's own arguments.
    if (command == &app) {
      const std::string nearest = NearestName(word, CommandNames(app));
      throw UsageError("unknown command '" + word + "' " +
                       (nearest.empty() ? "(see 'oxcam --help')" : "(did you mean '" + nearest + "'?)"));
    }
    descending = false;  // the command's own arguments begin
  }
  if (serialGiven) {
    // The command must declare an option named "index" to take a camera.
    if (command == &app || !command->get_option_no_throw("index")) {
      throw UsageError(std::string(kSerialOption) + " chooses a camera, and this command takes none");
    }
    const int index = OxFindCameraDevice(serial);
    if (index < 0) throw CommandError("no camera with the serial number or path '" + serial + "' (see 'oxcam list')");
    // "uvc get brightness --serial X" keeps [uvc, get, brightness] with indexAt 1. If X is found
    // at index 3, this gives "uvc 3 get brightness".
    kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(indexAt), std::to_string(index));
  }
  args = std::move(kept);
}

}  // namespace oxcam
