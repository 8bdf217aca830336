// Counts an emulated camera's transfers and picks out the ones an armed fault names.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "camemu/faults.h"

namespace camemu {

class TransferLog {
 public:
  // Counts one transfer under every key that matches it; the effect of an armed fault it meets.
  std::optional<TransferEffect> Record(TransferKey exact);
  uint64_t Count(TransferKey key) const;
  void Arm(TransferFault fault);

 private:
  struct Armed {
    TransferKey key;
    uint64_t number;  // absolute transfer number under the key
    TransferEffect effect;
  };
  std::map<TransferKey, uint64_t> counts_;
  std::vector<Armed> armed_;
};

}  // namespace camemu
