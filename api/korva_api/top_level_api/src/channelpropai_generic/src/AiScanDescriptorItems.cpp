// The AI scan descriptor items of the AI table.
#include "AiScanDescriptorItems.h"

#include <string>
#include <vector>

#include "AiChannelAccess.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardIdentity.h"
#include "BoardRings.h"
#include "KorvaBoardMgr.h"
#include "ScanDescriptors.h"
#include "signatures/ChannelEepromSignatures.h"

int GetChannelAIScanDescriptorGeneric_Str(const TargetInfo& target, const TargetInfo& subTarget, const char*,
                                          std::string& value, int version) {
  const int board = target.nNo;
  if (board == kAllBoards || subTarget.nNo == kChannelGroup) return ERR_TARGET_UNKNOWN;
  KorvaBoardMgr& manager = getBoardMgr();
  std::vector<int32_t> channels;
  // A board or channel the expander refuses is answered with its code, not
  // with an empty document that looks like a channel outside the scan.
  if (int rc = expandAIChannelList(channels, board, subTarget.nNo); rc != 0) return rc;
  const bool avalon = manager.part<BoardIdentity>(board)->getFpgaType() == FpgaType::Avalon;
  const auto rings = manager.part<BoardRings>(board);
  std::string entries;
  for (int32_t channel : channels) {
    korva_trace::AiValueGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                          "GetChannelAIScanDescriptorGeneric_Str", board, channel, entries);
    const ScanDescriptorEntries& list = rings->getScanDescriptorProperty(0, "AI" + std::to_string(channel));
    if (list.empty()) continue;
    if (version == 3) {
      entries += scanDescriptorListToXML(list);
      continue;
    }
    if (list.size() > 1) return ERR_INTERNAL_ERROR;
    const ScanDescriptorData& first = list.front();
    if (version == 1 && avalon && first.getSize() == 24) {
      value.clear();
      return ERROR_RESOLUTIONAI_NOT_IMPLEMENTED;
    }
    if (first.isValid()) entries += first.toXMLString(version);
  }
  if (entries.empty()) {
    value.clear();
    return 0;
  }
  return writeScanDescriptorXML(board, entries, value, std::to_string(version));
}

int GetChannelAIScanDescriptor_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                                   std::string& value) {
  return GetChannelAIScanDescriptorGeneric_Str(target, subTarget, item, value, 1);
}

int GetChannelAIScanDescriptorV2_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                                     std::string& value) {
  return GetChannelAIScanDescriptorGeneric_Str(target, subTarget, item, value, 2);
}

int GetChannelAIScanDescriptorV3_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                                     std::string& value) {
  return GetChannelAIScanDescriptorGeneric_Str(target, subTarget, item, value, 3);
}
