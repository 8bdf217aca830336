// Counts an emulated camera's transfers by kind and fails the ones a fault names.
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "camemu/faults.h"

namespace camemu {

class TransferLog {
 public:
  // Counts one transfer; false when it is one an armed fault makes fail.
  bool Record(TransferKey key);
  uint64_t Count(TransferKey key) const;
  void Arm(TransferFault fault);

 private:
  std::map<TransferKey, uint64_t> counts_;
  std::set<std::pair<TransferKey, uint64_t>> failing_;  // by absolute transfer number
};

}  // namespace camemu
