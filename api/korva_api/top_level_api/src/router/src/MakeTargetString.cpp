#include "MakeTargetString.h"

#include <fmt/format.h>

#include <array>

#include "TargetInfo.h"

std::string MakeTargetString(int32_t nBoardNo, uint32_t nChannelType, int32_t nChannelNo) {
  static constexpr std::array<const char*, 8> kSegments = {"AI",  "CNT",   "Discret", "BoardCNT",
                                                           "CAN", "CANFD", "ARef",    "uart"};
  if (nChannelType >= kSegments.size()) return {};
  return fmt::format("BoardId{}/{}{}", nBoardNo, kSegments[nChannelType], nChannelNo);
}

std::string MakeTargetStringChannel(int32_t nChannelType, int32_t nChannelNo) {
  const char* name = nullptr;
  switch (nChannelType) {
    case TargetKind::AI:
      name = "AI";
      break;
    case TargetKind::CNT:
      name = "CNT";
      break;
    case TargetKind::Discret:
      name = "Discret";
      break;
    case TargetKind::BoardCNT:
      name = "BoardCNT";
      break;
    case TargetKind::CAN:
      name = "CAN";
      break;
    default:
      return {};
  }
  if (nChannelNo == kAllChannels) return fmt::format("{}All", name);
  return fmt::format("{}{}", name, nChannelNo);
}
