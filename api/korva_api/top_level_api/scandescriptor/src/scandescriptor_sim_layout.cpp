// The simulator's view of a board's scan layout: every entry of the board
// object's descriptor of a ring, with its sub-values, at the place the
// descriptor gives it, so that simulated samples land where a host reads
// them.
#include <algorithm>

#include "ApiErrorCodes.h"
#include "BoardRings.h"
#include "KorvaBoardMgr.h"
#include "ScanDescriptors.h"
#include "board_sim/BoardSimHost.h"

namespace {

sim::SimScanEntry simEntryOf(const ScanDescriptorData& entry) {
  const ScanSampleSlot slot = entry.toSampleSlot();
  sim::SimScanEntry out;
  out.type = slot.type;
  out.index = static_cast<std::uint32_t>(slot.index);
  out.bitOffset = static_cast<std::uint32_t>(slot.offset);
  out.bitSize = static_cast<std::uint32_t>(slot.size);
  // The simulator keeps the bits within the sample's 32-bit word.
  out.channelMask = static_cast<std::uint32_t>(slot.mask);
  return out;
}

}  // namespace

int scanLayoutForSimulator(int board, int buffer, sim::SimBoardScanLayout& layout) {
  layout = {};
  std::shared_ptr<BoardRings> rings;
  try {
    rings = getBoardMgr().partAt<BoardRings>(board);
  } catch (const std::out_of_range&) {
    return ERR_INTERNAL_ERROR;
  }
  const std::shared_ptr<IfScanDescriptor> descriptor = rings ? rings->getScanDescriptor(buffer) : nullptr;
  // A ring without descriptor carries no simulated samples.
  if (!descriptor) return 0;
  for (const auto& [name, list] : descriptor->getEntryMap()) {
    for (const ScanDescriptorData& entry : list) {
      // An entry of size 0 only groups sub-values: it has no sample of its
      // own, its sub-values have.
      if (entry.getSize() != 0) {
        sim::SimScanEntry own = simEntryOf(entry);
        layout.entries.push_back(std::move(own));
      }
      for (const ScanDescriptorData& sub : entry.getSubEntries()) {
        if (sub.getSize() != 0) layout.entries.push_back(simEntryOf(sub));
      }
    }
  }
  layout.discretePacking = descriptor->getDescriptorKind();
  layout.scanSize = static_cast<std::uint32_t>(std::max(descriptor->getScanSize(), 0));
  return 0;
}
