// The discrete set-up of a board: the updater the board description names,
// the common FPGA core's updater, and the board update that runs it.
#include "ParamUpdateDi.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardDocuments.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "ChannelPropSupport.h"
#include "ErrorMerge.h"
#include "I2CBus.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "OnBoardChips.h"
#include "TraceResultLog.h"
#include "signatures/SharedSignatures.h"

namespace paramupdatedi {
namespace {

constexpr int kDiBar = 1;
constexpr int kDiBusEnable = 0x40A0;
constexpr int kDiFilterFirst = 0x4080;
constexpr int kDiDirectionLow = 0x40A4;
constexpr int kDiDirectionHigh = 0x40A8;
constexpr std::uint32_t kDiChannels = 64;
// Ten codes of 3 bits use bits 0 to 29 of a register.
constexpr std::uint32_t kDiFilterCodesPerRegister = 10;
constexpr std::uint32_t kDiNotSupported = 0x7FFFFC00u;
constexpr std::uint32_t kDiExpanderBus = 0x8000000;
constexpr int kDiExpanderOutputs = 1;

// Falls back to the global board table when the board manager has no record, so callers get a
// reference in either case. The index is not checked here: board has to be valid for that table.
BOARD_PROP& diRecord(int board) {
  BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(board)->getRawBoard();
  return record ? *record : g_boardProps[board];
}

// The marker can arrive in two forms. Stored as raw bits, 0x7FFFFC00 is a NaN, which compares
// unequal even to itself, so the bits are compared; converted from an integer, it is the number
// 2147482624.
bool diIsNotSupported(float value) {
  return std::bit_cast<std::uint32_t>(value) == kDiNotSupported || value == 2147482624.0f;
}

// Built on first use, because families add their entries before main, when a static at namespace
// scope might not exist yet.
std::vector<std::pair<std::string, UpdateDIMaker>>& familyUpdaters() {
  static std::vector<std::pair<std::string, UpdateDIMaker>> updaters;
  return updaters;
}

}  // namespace

// The span points into the board's own record and copies nothing, so it must not outlive that
// record.
std::span<const BOARD_DI_CHANNEL_PROP> discreteChannelRecords(int board) {
  const BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(board)->getRawBoard();
  if (!record) return {};
  return {record->DiChnProp, std::min(record->FeatureInfo.Board.MaxChannelCountDiscret, kDiChannels)};
}

// The enable bits and the two flags are taken as given and not compared, so the caller has to keep
// them in step: countDioBusFlags later goes by the flags alone.
int writeDioBusEnable(int board, std::uint32_t enables, bool bus0, bool bus1) {
  BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(board)->getRawBoard();
  if (!record) return ERR_BOARD_NOT_FOUND;
  record->DiTypeProp[0].Used = bus0 ? 1 : 0;
  record->DiTypeProp[1].Used = bus1 ? 1 : 0;
  // A bus left off is a channel that shows nothing: the caller learns it.
  return RtWriteRegister(board, kDiBar, kDiBusEnable, enables) ? 0 : ERR_INTERNAL_ERROR;
}

std::uint32_t countDioBusFlags(int board) {
  const BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(board)->getRawBoard();
  if (!record) return 0;
  return (record->DiTypeProp[0].Used == 1 ? 1u : 0u) + (record->DiTypeProp[1].Used == 1 ? 1u : 0u);
}

bool registerUpdateDI(const char* name, UpdateDIMaker maker) {
  familyUpdaters().emplace_back(name, maker);
  return true;
}

// Channels 0..31 belong to bus 0 and 32..63 to bus 1; one used channel is enough to enable its
// bus. With channels 3 and 40 used, both flags are set and 3 is written; with none used, 0 is
// written and both buses go off.
int UpdateDI_Cyclone3::updateDio_bus_en(int board) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                  "paramupdatedi::UpdateDI_Cyclone3::updateDio_bus_en", board);
  BOARD_PROP& record = diRecord(board);
  // The loop below only ORs into the flags, so those of an earlier set-up must be cleared first.
  record.DiTypeProp[0].Used = 0;
  record.DiTypeProp[1].Used = 0;
  const std::uint32_t count = std::min(record.FeatureInfo.Board.MaxChannelCountDiscret, kDiChannels);
  for (std::uint32_t i = 0; i < count; ++i) record.DiTypeProp[i / 32].Used |= record.DiChnProp[i].Used;
  const std::uint32_t enables = (record.DiTypeProp[0].Used != 0 ? 1u : 0u) | (record.DiTypeProp[1].Used != 0 ? 2u : 0u);
  if (!RtWriteRegister(board, kDiBar, kDiBusEnable, enables)) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  return 0;
}

// Collects the codes of ten channels in one value and writes the register again after each channel
// that has a filter, so the last write holds them all. A channel that fails does not stop the
// others.
int UpdateDI_Cyclone3::updateDio_filter_set(int board) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                  "paramupdatedi::UpdateDI_Cyclone3::updateDio_filter_set", board);
  const BOARD_PROP& record = diRecord(board);
  const std::uint32_t count = std::min(record.FeatureInfo.Declared.Discret, kDiChannels);
  // The codes are the "ID<n>" entries of the description's variable.
  const pugi::xml_document* description = getBoardMgr().part<BoardDocuments>(board)->getPropertiesXML();
  // Without a description this is a null node, in which pugixml finds no children.
  const pugi::xml_node root = description ? description->document_element() : pugi::xml_node();
  int result = 0;
  std::uint32_t value = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Channel 13, for example, goes to register 0x4084 (13 / 10 = 1) at shift 9 (3 * 3); code 5
    // there adds 0xA00.
    const int reg = kDiFilterFirst + 4 * static_cast<int>(i / kDiFilterCodesPerRegister);
    const std::uint32_t shift = 3 * (i % kDiFilterCodesPerRegister);
    // A new register starts here. This has to come before the skip below, or an unfiltered channel
    // 10 would let the codes of channels 0..9 run into the next register.
    if (shift == 0) value = 0;
    const float filter = record.DiChnProp[i].Filter;
    // The skip also leaves out the write: the channel's code stays 0 in later writes of the
    // register, and a register whose channels all lack a filter is not written.
    if (diIsNotSupported(filter)) continue;  // no filter on this channel
    _sValNode node;
    const int rc = GetXMLNodeEqual(root, "Variable/DIOLPFlt", filter, &node);
    // A code above 7 would spill into the next channel's three bits. On an error the channel keeps
    // code 0, and the register is still written.
    if (rc != 0 || node.index < 0 || node.index > 7) {
      result = mergeErrorCode(result, korva_trace::logResult(trace, ERR_INTERNAL_ERROR));
    } else {
      value |= static_cast<std::uint32_t>(node.index) << shift;
    }
    if (!RtWriteRegister(board, kDiBar, reg, value))
      result = mergeErrorCode(result, korva_trace::logResult(trace, ERR_INTERNAL_ERROR));
  }
  return result;
}

// Builds one 64-bit mask with a bit per output channel and splits it over the two registers:
// channel 33 as output becomes bit 1 of the high one. Channels beyond the count stay 0, as inputs
// do.
int UpdateDI_Cyclone3::updateDio_bus_con1_2(int board) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                  "paramupdatedi::UpdateDI_Cyclone3::updateDio_bus_con1_2", board);
  const BOARD_PROP& record = diRecord(board);
  const std::uint32_t count = std::min(record.FeatureInfo.Board.MaxChannelCountDiscret, kDiChannels);
  // A board without channels gets neither register writes nor expander access.
  if (count == 0) return 0;
  std::uint64_t outputs = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t direction = record.DiChnProp[i].Direction;
    if (direction == 2 || direction == 3) outputs |= std::uint64_t{1} << i;
  }
  int result = 0;
  if (!RtWriteRegister(board, kDiBar, kDiDirectionLow, static_cast<std::uint32_t>(outputs)))
    result = mergeErrorCode(result, korva_trace::logResult(trace, ERR_INTERNAL_ERROR));
  if (!RtWriteRegister(board, kDiBar, kDiDirectionHigh, static_cast<std::uint32_t>(outputs >> 32)))
    result = mergeErrorCode(result, korva_trace::logResult(trace, ERR_INTERNAL_ERROR));
  if (record.FeatureInfo.Declared.DigitalIO != 0) {
    // An output among lines 0..7 drives its expander line low.
    result = mergeErrorCode(
        result, korva_trace::logResult(trace, I2C_SetChnClkSource(board, static_cast<int>(kDiExpanderBus))));
    const int lines = static_cast<int>(~outputs & 0xFF);
    result = mergeErrorCode(
        result, korva_trace::logResult(
                    trace, i2c_generic::PCA9554::SetPCA9554(board, 0, kDiExpanderBus, kDiExpanderOutputs, lines)));
  }
  return result;
}

// The three steps run in turn even if one fails, and their results are merged. The bus enable also
// stores the flags that countActiveDIChannels reads afterwards.
int UpdateDI_Cyclone3::updateHardware(int board) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                  "paramupdatedi::UpdateDI_Cyclone3::updateHardware", board);
  int result = korva_trace::logResult(trace, updateDio_bus_en(board));
  result = mergeErrorCode(result, korva_trace::logResult(trace, updateDio_filter_set(board)));
  return mergeErrorCode(result, korva_trace::logResult(trace, updateDio_bus_con1_2(board)));
}

// Counts the bus flags left by updateDio_bus_en, so it is meaningful only after that has run. A
// used bus gives one 4-byte word: with only channels below 32 used the answer is {1, 4}.
std::pair<std::uint32_t, std::uint32_t> UpdateDI_Cyclone3::countActiveDIChannels(int board) {
  const BOARD_PROP& record = diRecord(board);
  const std::uint32_t words = (record.DiTypeProp[0].Used == 1 ? 1u : 0u) + (record.DiTypeProp[1].Used == 1 ? 1u : 0u);
  return {words, 4};
}

// The base name is compared before the family list, so a family entry under that name is never
// reached. Among the families the first match wins, and case does not matter.
std::shared_ptr<IfUpdateDI> createUpdateDI(int board) {
  std::string name;
  if (!readBaseBoardKey(board, "Updater/DiUpdateType", name)) return nullptr;
  if (equalsIgnoreCase(name, "DiUpdate_Base")) return std::make_shared<UpdateDI_Cyclone3>();
  for (const auto& [registered, maker] : familyUpdaters())
    if (equalsIgnoreCase(name, registered)) return maker();
  return nullptr;
}

int paramUpdateDI(int board) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "paramupdatedi::paramUpdateDI", board);
  if (diRecord(board).FeatureInfo.Declared.Discret == 0) return 0;
  const std::shared_ptr<IfUpdateDI> updater = createUpdateDI(board);
  // Discrete channels without a known updater cannot be set up.
  if (!updater) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  // Asked before the hardware is touched, so a family that is not available leaves the registers
  // as they are.
  if (const int rc = updater->familyResult()) return korva_trace::logResult(trace, rc);
  // The update has to come before the count, which depends on the bus flags it stores. The channel
  // configuration is then published even if the hardware step failed, and both results are merged.
  const int hardware = mergeErrorCode(0, korva_trace::logResult(trace, updater->updateHardware(board)));
  const auto [words, size] = updater->countActiveDIChannels(board);
  const BOARD_CHANNEL_CONFIG main{static_cast<std::int32_t>(words), static_cast<std::int32_t>(size)};
  const int config = korva_trace::logResult(trace, updateChannelConfig(board, 2, main, BOARD_CHANNEL_CONFIG{}));
  const int result = mergeErrorCode(hardware, config);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Done  int returnerror = {},", result);
  return result;
}

}  // namespace paramupdatedi
