#include "camera/transfer_log.h"

#include <algorithm>
#include <array>

namespace camemu {

namespace {

// The keys a transfer counts under: itself, then widened by direction and by unit and selector.
// At most four, kept in place: every frame is a transfer, and a frame costs no allocation.
struct Keys {
  explicit Keys(TransferKey exact) {
    for (TransferDirection direction : {exact.direction, TransferDirection::Any}) {
      keys[count++] = {exact.kind, exact.selector, direction, exact.unit};
      if (exact.selector != 0 || exact.unit != 0) keys[count++] = {exact.kind, 0, direction, 0};
      if (exact.direction == TransferDirection::Any) break;
    }
  }
  const TransferKey* begin() const { return keys.data(); }
  const TransferKey* end() const { return keys.data() + count; }

  std::array<TransferKey, 4> keys{};
  size_t count = 0;
};

}  // namespace

std::optional<TransferEffect> TransferLog::Record(TransferKey exact) {
  std::optional<TransferEffect> effect;
  for (const TransferKey& key : Keys(exact)) {
    const uint64_t number = ++counts_[key];
    auto hit = std::find_if(armed_.begin(), armed_.end(),
                            [&](const Armed& a) { return a.key == key && a.number == number; });
    if (hit == armed_.end()) continue;
    if (!effect) effect = hit->effect;
    armed_.erase(hit);
  }
  return effect;
}

uint64_t TransferLog::Count(TransferKey key) const {
  auto it = counts_.find(key);
  return it == counts_.end() ? 0 : it->second;
}

void TransferLog::Arm(TransferFault fault) {
  if (fault.nth == 0) return;
  armed_.push_back({fault.key, Count(fault.key) + fault.nth, fault.effect});
}

}  // namespace camemu
