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
  // The camera leaves the bus at the transfer `fault` names, instead of answering it.
  void ArmUnplug(TransferFault fault);
  // True once for the transfer just recorded when it is one an armed unplug names.
  bool UnplugDue(TransferKey key);

 private:
  std::map<TransferKey, uint64_t> counts_;
  std::set<std::pair<TransferKey, uint64_t>> failing_;  // by absolute transfer number
  std::set<std::pair<TransferKey, uint64_t>> unplugging_;
};

}  // namespace camemu
