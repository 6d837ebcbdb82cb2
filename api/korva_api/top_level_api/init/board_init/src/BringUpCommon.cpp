// The steps many init functions share and the RAM partition of the
// bring-up.
#include "BringUpCommon.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <mutex>
#include <optional>
#include <pugixml.hpp>
#include <string_view>

#include "ApiReturnCode.h"
#include "BoardDocuments.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "BringUpSteps.h"
#include "DevAccess.h"
#include "I2CBus.h"
#include "I2CRegisters.h"
#include "KorvaBoardMgr.h"
#include "StringUtils.h"
#include "WaitClock.h"
#include "signatures/UpdaterSignatures.h"

namespace bic {
namespace {

constexpr int kLm73WriteAddress = 0x92;
constexpr int kLm73ConfigurationRegister = 1;
constexpr std::uint8_t kLm73AlertDisabled = 0x50;

constexpr int kControlRegisterBar = 1;
constexpr int kControlRegister = 0x140;
constexpr std::uint32_t kControlRegisterValue = 0x100000;  // bit 20
constexpr std::uint32_t kControlRegisterSettleMs = 75;

// Serialises the control-register write and its wait across all boards.
// Lives for the whole process.
std::mutex bringUpMutex;

// A 32-bit hexadecimal number after optional white space and an optional
// "0x"; nothing when no digit follows or the number does not fit.
std::optional<std::uint32_t> ramPartitionHex(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  text.remove_prefix(at);
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
      std::isxdigit(static_cast<unsigned char>(text[2])))
    text.remove_prefix(2);
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

// The first "//AcquisitionProperties/AcqProp/BoardRamPartition" in
// document order, found by one walk instead of an XPath query. Most boards
// have none, so the walk covers the whole document: pugixml's own walk
// moves from node to node without a call for each step.
struct PartitionFinder : pugi::xml_tree_walker {
  bool for_each(pugi::xml_node& node) override {
    if (node.type() != pugi::node_element || std::strcmp(node.name(), "BoardRamPartition") != 0) return true;
    if (std::strcmp(node.parent().name(), "AcqProp") != 0 ||
        std::strcmp(node.parent().parent().name(), "AcquisitionProperties") != 0)
      return true;
    found = node;
    return false;
  }
  pugi::xml_node found;
};

}  // namespace

int initDisableLM73AlertPin(int boardno) {
  korva_trace::BoardnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "bic::initDisableLM73AlertPin", boardno);
  int result = 0;
  board_init::mergeStep(trace, result, I2C_SetChnClkSource(boardno, static_cast<int>(kI2CBaseBoardBusMask)));
  board_init::mergeStep(
      trace, result,
      i2c_generic::I2C_WriteReg8B(boardno, kLm73WriteAddress, kLm73ConfigurationRegister, kLm73AlertDisabled));
  return result;
}

void initControlRegister140(int board) {
  std::lock_guard lock(bringUpMutex);
  if (!RtWriteRegister(board, kControlRegisterBar, kControlRegister, kControlRegisterValue))
    KORVA_LOG(LogOnError, "board {}: control register 0x140 not written: {}", board,
              getErrorConstantText(ERR_SET_VALUE));
  korva::waitClock().sleepMs(kControlRegisterSettleMs);
}

int initBoardRamPartition(int board) {
  const auto documents = getBoardMgr().part<BoardDocuments>(board);
  const pugi::xml_document* properties = documents->getPropertiesXML();
  if (properties == nullptr || board < 0 || board >= kBoardPropCount) return 0;
  PartitionFinder finder;
  // A handle of the document: the walk reads it only.
  pugi::xml_node document = *properties;
  document.traverse(finder);
  const pugi::xml_node partition = finder.found;
  int result = 0;
  for (pugi::xml_node entry : partition.children()) {
    if (entry.type() != pugi::node_element || !StringUtils::startsWithNoCase(entry.name(), "BoardRamFifo")) continue;
    const pugi::xml_attribute fpgaIndex = entry.attribute("FPGAIndex");
    const pugi::xml_node address = entry.child("BufferAddress");
    const pugi::xml_attribute startText = address.attribute("Start");
    const pugi::xml_attribute endText = address.attribute("End");
    if (!fpgaIndex || !startText || !endText) continue;
    const std::optional<std::uint32_t> start = ramPartitionHex(startText.value());
    const std::optional<std::uint32_t> end = ramPartitionHex(endText.value());
    if (!start || !end) continue;
    if (DevSetRamPartition(g_boardProps[board].hDevice, fpgaIndex.as_uint(), *start, *end) != ApiSuccess)
      result = mergeErrorCode(result, ERR_INVALID_IOCTL);
  }
  return result;
}

}  // namespace bic
