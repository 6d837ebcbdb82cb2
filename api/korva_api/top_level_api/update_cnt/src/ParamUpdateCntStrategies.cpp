// The plain counter strategies and their names in the back-end factory.
#include <memory>
#include <string>
#include <string_view>

#include "ApiErrorCodes.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "ListingKeys.h"
#include "ParamUpdateCntItf.h"

namespace param_update_cnt {
namespace {

// Source codes of the counter keyword table (group 2).
const SourceSelectMap& standardSourceMap() {
  static const SourceSelectMap map = counterSourcesWith({
      {10, 0x000A},  // "AUX"
      {14, 0x000E},  // "ACQ_CLK"
      {26, 0x0013},  // "40MHz"
      {20, 0x0000},  // "Input_A"
      {21, 0x0001},  // "Input_B"
      {22, 0x0002},  // "Input_Z"
      {43, 0x0000},  // "Input_AI1"
      {44, 0x0000},  // "Input_AI2"
  });
  return map;
}

// The board's listing name (the first name its identification words give).
bool cntListingNameEndsWith(int board, std::string_view suffix) {
  const BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(board)->getRawBoard();
  if (!record) return false;
  const BOARD_TYPE_INFO& type = record->TypeInfo;
  const Key2NameInfo names = key2Name(type.BaseModel, type.BaseVersion, type.ConModel, type.FeatureSet);
  return names.found && names.name.size() >= suffix.size() &&
         std::string_view(names.name).substr(names.name.size() - suffix.size()) == suffix;
}

template <class T>
NamedBackendFactory<IfChannelUpdateCnt>::Creator cntMaker() {
  return [](int board) { return std::make_shared<T>(board); };
}

}  // namespace

SourceSelectMap counterSourcesWith(std::initializer_list<SourceSelectMap::value_type> entries) {
  SourceSelectMap map{
      {12, 0x0140},                // "AcqStart"
      {kCntNotSupported, 0x0140},  // not supported: fixed high
      {240, 0x0100},               // a number without a keyword
  };
  map.insert(entries);
  return map;
}

InvertSelectMap counterPolarityMap() {
  static const InvertSelectMap map{{0, 0x80}, {1, 0xC0}, {kCntNotSupported, 0xC0}};
  return map;
}

SourceSelectMap ChannelUpdateCntStd::getSourceSelectMap(int) const { return standardSourceMap(); }
InvertSelectMap ChannelUpdateCntStd::getInvertSelectMap() const { return counterPolarityMap(); }

const AnalogCounterInputMap& IfChannelUpdateCnt::levelRegisters() const {
  static const AnalogCounterInputMap none;
  return none;
}

void registerChannelUpdateCnt() {
  auto& factory = backendFactories().channelUpdateCnt;
  for (const char* name :
       {"CntUpdate_Base", "CntUpdate_DI", "CntUpdate_STD", "CntUpdate_CNT", "CntUpdate_DACC", "CntUpdate_CAN_FD"})
    factory.registerType(name, cntMaker<ChannelUpdateCntStd>());
  factory.registerType("CntUpdate_NONE", cntMaker<ChannelUpdateCntNone>());
  // CAN boards without a connector panel take the standard inputs.
  factory.registerType("CntUpdate_CAN", [](int board) -> std::shared_ptr<IfChannelUpdateCnt> {
    if (cntListingNameEndsWith(board, "NoConnectorPanel")) return std::make_shared<ChannelUpdateCntStd>(board);
    return std::make_shared<ChannelUpdateCntNone>(board);
  });
  // The family strategies come with their board families; this one is not
  // part of the library yet.
}

}  // namespace param_update_cnt
