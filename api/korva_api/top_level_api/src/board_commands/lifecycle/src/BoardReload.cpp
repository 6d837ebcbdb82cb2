// The property reload of a board with the refinements that only the
// hardware can tell (channel modules, microcontroller data, the connector
// block's description, custom base clock support), the channel-module
// rescan and the close after a critical hardware test.
#include <pugixml.hpp>
#include <stdexcept>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardDocumentRoot.h"
#include "BoardLifecycle.h"
#include "BoardOpenForStep.h"
#include "DescriptionText.h"
#include "E2PromFacet.h"
#include "InitFunctionTable.h"
#include "KorvaBoard.h"
#include "korva_core/DriverState.h"

namespace board_lifecycle {
namespace {

constexpr std::uint32_t kDefaultConnectorBlockModel = 0x00E27A50u;
constexpr char kDefaultConnectorBlockName[] = "KORVA-X-DLV-XK27-D9";

int rebuild(KorvaBoard& board, Services& services) {
  board.releaseDocuments();
  return loadDescription(board, services);
}

bool supportsCustomBaseClocks(const KorvaBoard& board) {
  const pugi::xml_node node =
      rootOf(board.getPropertiesXMLShared()).first_element_by_path("BoardFeatures/CustomBaseClockSupport");
  return node && description_text::equalsNoCase(node.child_value(), "true");
}

}  // namespace

int reloadProperties(KorvaBoard& board, Services& services) {
  if (board.getPropertiesXML()) return board.getHWTestResult();
  services.ensureBoardListing();
  board.facet<E2PromFacet>().dataProcessors().clear();
  loadDescription(board, services);
  board.setupBoardType(&board_init::getInitFunc);
  // The simulation of the board and its registers start afresh, for real
  // and simulated boards alike.
  services.resetSimulatedBoard(board.getBoardId());
  bindBackends(board, services);
  if (board.getHWTestResult() > 0) return board.getHWTestResult();

  if (board.supportsChannelModules()) {
    const ChannelModuleResult modules = readChannelModules(board, services);
    board.setHWTestResult(modules.result);
    if (modules.modulesFound) rebuild(board, services);
  }
  if (board.hasMCUAccess()) {
    readMCUData(board, services);
    rebuild(board, services);
  }
  if (board.usesConnectorBlockTeds() && readConnectorBlockDescription(board, services)) rebuild(board, services);
  if (supportsCustomBaseClocks(board)) rebuild(board, services);
  return board.getHWTestResult();
}

void rescanChannelModules(KorvaBoard& board, Services& services) {
  if (!g_simulatedMode.load() || !board.supportsChannelModules()) return;
  const int rc = services.resetBoard(board.getBoardId());
  if (rc > 0) KORVA_LOG(LogOnError, "{}", getErrorConstantText(rc));
  readChannelModules(board, services);
  rebuild(board, services);
}

void readMCUData(KorvaBoard& board, Services& services) {
  BOARD_PROP* record = board.getRawBoard();
  if (!record) return;
  record->TypeInfo.FirmwareWord = 0xFFFFFFFFu;
  try {
    auto mcu = board.getBackends()->getMCUAccess();
    if (!mcu) throw std::runtime_error("MCU backend unavailable");
    std::uint8_t bytes[4] = {};
    int rc = ERR_INTERNAL_ERROR;
    {
      OpenForStep session(board, services);
      rc = services.readMcuData(*mcu, 0, bytes, 4);
    }
    if (rc != 0) throw std::runtime_error("Could not read data");
    record->TypeInfo.FirmwareWord = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                    std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
  } catch (const std::runtime_error& e) {
    KORVA_LOG(LogOnError, "board {}: {}", board.getBoardId(), e.what());
  }
}

bool readConnectorBlockDescription(KorvaBoard& board, Services& services) {
  auto access = board.getBackends()->getXK27RAccess();
  bool detected = false;
  {
    OpenForStep session(board, services);
    if (access) detected = services.detectConnectorBlock(*access, 1);
  }
  if (!detected) return false;
  const std::string text = services.connectorBlockDeviceXML(*access);
  auto document = std::make_shared<pugi::xml_document>();
  if (document->load_string(text.c_str()) && document->document_element()) {
    E2PromDataProcessorEntry entry;
    entry.id = description_text::parseHex(document->first_element_by_path("EEPROM/Model").child_value()).value_or(0u);
    entry.name = document->first_element_by_path("EEPROM/DisplayName").child_value();
    entry.document = std::move(document);
    board.facet<E2PromFacet>().dataProcessors().push_back(std::move(entry));
  } else {
    board.facet<E2PromFacet>().dataProcessors().push_back(
        {kDefaultConnectorBlockModel, kDefaultConnectorBlockName, nullptr});
  }
  return true;
}

int markHWTestCritical(KorvaBoard& board, Services& services) {
  board.setHWTestResult(ERR_HW_TEST_CRITICAL);
  return services.closeBoard(board.getBoardId(), false, true);
}

}  // namespace board_lifecycle
