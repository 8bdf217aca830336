// How the upgrades report their progress: a percentage, to a caller that asked for it.
#pragma once

#include <functional>

namespace orvix {

using Progress = std::function<void(int)>;

inline void Report(const Progress& progress, int percent) {
  if (progress) progress(percent);
}

}  // namespace orvix
