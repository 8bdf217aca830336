#include "camera/transfer_log.h"

namespace camemu {

bool TransferLog::Record(TransferKey key) {
  uint64_t number = ++counts_[key];
  return failing_.erase({key, number}) == 0;
}

uint64_t TransferLog::Count(TransferKey key) const {
  auto it = counts_.find(key);
  return it == counts_.end() ? 0 : it->second;
}

void TransferLog::Arm(TransferFault fault) {
  if (fault.nth == 0) return;
  failing_.insert({fault.key, Count(fault.key) + fault.nth});
}

void TransferLog::ArmUnplug(TransferFault fault) {
  if (fault.nth == 0) return;
  unplugging_.insert({fault.key, Count(fault.key) + fault.nth});
}

bool TransferLog::UnplugDue(TransferKey key) { return unplugging_.erase({key, Count(key)}) != 0; }

}  // namespace camemu
