// Loading a board's description: the listing merge, the property document
// and the property model read from it, and the back ends and scan
// descriptors made for the description.
#include <fmt/core.h>

#include <exception>
#include <optional>
#include <pugixml.hpp>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardDocumentRoot.h"
#include "BoardLifecycle.h"
#include "BoardOpenForStep.h"
#include "KorvaBoard.h"
#include "PropBoard.h"
#include "korva_core/Seams.h"
#include "signatures/BoardObjectSignatures.h"

namespace board_lifecycle {

int processXMLProperties(KorvaBoard& board, Services& services) {
  const int id = board.getBoardId();
  korva_trace::BoardObjectIdTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "KorvaBoard::processXMLProperties", id);
  const std::string argument = fmt::format(" int m_board_id = {},", id);
  const pugi::xml_node root = rootOf(board.getPropertiesXMLShared());
  if (!root) {
    // The listing gave no property template (or none with a version) for
    // the board: it is as undescribed as a document without any readable
    // section, and answers the same.
    KORVA_LOG(LogOnError, "Board does not have a valid Property.XML{} (board {} has no property document)", argument,
              id);
    return ERR_INTERNAL_ERROR;
  }
  KORVA_LOG(LogDeveloperDebug, "Adding new Board to Config-Structure: {}", argument);
  // Other holders of the old model see it empty from now on.
  if (const std::shared_ptr<Prop::Board> old = board.getPropBoard()) old->clear();
  auto model = std::make_shared<Prop::Board>(id);
  board.setPropBoard(model);
  const int rc = services.readPropertyDocument(root, *model);
  if (rc < 0) KORVA_LOG(LogOnWarning, "{}", getErrorConstantText(rc));
  if (rc > 0) KORVA_LOG(LogOnError, "{}", getErrorConstantText(rc));
  board.buildSignalSourceLevels();
  board.buildSharedChannelTables();
  return rc;
}

int loadDescription(KorvaBoard& board, Services& services) {
  const int id = board.getBoardId();
  board.setPropertiesXML(nullptr);
  board.setMergedListingXML(nullptr);
  int state = ERR_NONE;
  try {
    board.setMergedListingXML(services.mergeListing(id));
    board.setPropertiesXML(services.generatePropertyDocument(id));
    board.limitChannelsToBoard();
    limitRangesToChannelModules(board);
    board.refreshCalNodes();
    board.savePropertiesFile();
    state = processXMLProperties(board, services);
  } catch (const std::exception& e) {
    // A description that cannot be built (an import cycle, a count that is
    // no number) makes this board unusable, not the library: it keeps no
    // half-built document or model, and its items answer as those of a
    // board without description.
    KORVA_LOG(LogOnError, "board {}: its description cannot be built ({}); the board is not usable", id, e.what());
    board.setPropertiesXML(nullptr);
    board.setMergedListingXML(nullptr);
    if (const std::shared_ptr<Prop::Board> model = board.getPropBoard()) model->clear();
    board.setPropBoard(nullptr);
    state = ERR_INTERNAL_ERROR;
  }
  board.setHWTestResult(state);
  return state;
}

namespace {

struct ScanLayoutChoice {
  ScanDescriptorKind first;
  bool second;  // the analog-output board's ring 1 as well
};

// The scan layout of each archetype that has one.
std::optional<ScanLayoutChoice> scanLayoutOf(std::int32_t archetype) {
  switch (archetype) {
    case 1:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
      return ScanLayoutChoice{ScanDescriptorKind::Cyclone3, false};
    case 2:
    case 3:
    case 4:
    case 14:
    case 15:
    case 17:
    case 19:
    case 21:
    case 22:
    case 23:
      return ScanLayoutChoice{ScanDescriptorKind::Avalon, false};
    case 16:
      return ScanLayoutChoice{ScanDescriptorKind::AnalogOut0, true};
    case 18:
      return ScanLayoutChoice{ScanDescriptorKind::Bresk, false};
    case 20:
      return ScanLayoutChoice{ScanDescriptorKind::CanFd, false};
    default:
      return std::nullopt;
  }
}

}  // namespace

void createScanDescriptors(KorvaBoard& board, Services& services) {
  const std::optional<ScanLayoutChoice> choice = scanLayoutOf(board.getArchetype());
  if (!choice) return;
  std::shared_ptr<IfScanDescriptor> descriptor = board.getScanDescriptor(0);
  const int rc = services.makeScanDescriptor(choice->first, 0, descriptor);
  board.setScanDescriptor(0, descriptor);
  if (rc != 0) {
    KORVA_LOG(LogOnWarning, "board {}: no scan descriptor: {}", board.getBoardId(), getErrorConstantText(rc));
    return;
  }
  if (!choice->second) return;
  descriptor = board.getScanDescriptor(1);
  services.makeScanDescriptor(ScanDescriptorKind::AnalogOut1, 1, descriptor);
  board.setScanDescriptor(1, descriptor);
}

void bindBackends(KorvaBoard& board, Services& services) {
  const int id = board.getBoardId();
  board.getBackends()->createAll(id);
  createScanDescriptors(board, services);
  board.connectBackends();

  // The MCU access and the AI initialisation need the board open.
  OpenForStep session(board, services);
  board.getBackends()->createMcuAccess(id);
  if (auto ai = board.getBackends()->getChannelUpdateAI()) {
    const int rc = ai->initFromBoard();
    if (rc != 0) KORVA_LOG(LogOnError, "{}", getErrorConstantText(rc));
  }
}

OpenForStep::OpenForStep(KorvaBoard& board, Services& services) : board_(board), services_(services) {
  if (board_.isBoardOpen()) return;
  const int rc = services_.openBoard(board_.getBoardId());
  if (rc > 0) KORVA_LOG(LogOnError, "{}", getErrorConstantText(rc));
  openedHere_ = true;
}

void OpenForStep::close(bool skipReset) {
  if (!openedHere_) return;
  openedHere_ = false;
  // The open for the step gave the board its defaults, not a configuration
  // of the host's: its close stores none over the last saved one.
  services_.closeBoard(board_.getBoardId(), skipReset, false);
}

}  // namespace board_lifecycle
