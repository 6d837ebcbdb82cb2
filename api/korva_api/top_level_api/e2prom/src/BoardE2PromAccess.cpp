// The storage behind a board's EEPROM manager, the read of the EEPROM and
// the write-back of the EEPROM documents when the self-calibration data is
// stored.
#include "BoardE2PromAccess.h"

#include <fmt/core.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <pugixml.hpp>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardDocumentRoot.h"
#include "DataFolders.h"
#include "DescriptionText.h"
#include "E2PromFacet.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"

namespace {

constexpr std::uint32_t kAvalonFlashTypes[] = {0x8200000Bu, 0x8200000Cu, 0x8200000Du};
constexpr std::int32_t kNetworkNodeArchetype = 18;
// Bit 28 of the self-calibration feature set.
constexpr std::uint32_t kLargeNodeFeature = 0x10000000u;
// The same index names the XML stream, the raw stream zipped from it and the file in the image.
constexpr int kSelfCalStream = 1;

// Text that does not parse as a prefixed hex number counts as 0, that is, as no feature bit set.
std::uint32_t selfCalFeatureSet(const std::shared_ptr<pugi::xml_document>& selfCal) {
  const char* text = rootOf(selfCal).first_element_by_path("BoardInfo/SelfCal/FeatureSet").child_value();
  return description_text::parsePrefixedHex(text).value_or(0u);
}

}  // namespace

namespace board_e2prom {

// The manager is made on first use and kept in the board's facet, so later calls share its streams
// and header. The result is null when the seam makes none, hence the checks in the callers.
std::shared_ptr<IfE2PromMgr> managerOf(KorvaBoard& board) {
  E2PromFacet& e2prom = board.facet<E2PromFacet>();
  if (!e2prom.manager()) {
    std::shared_ptr<IfE2PromMgr> made;
    korva_seams::makeE2PromManager(made);
    e2prom.setManager(std::move(made));
  }
  return e2prom.manager();
}

// Picks the storage back end from the board's FPGA type and binds the manager to it. A board
// without a raw record counts as type 0 and takes the I2C branch.
void setupEepromAccess(KorvaBoard& board) {
  const int id = board.getBoardId();
  const std::shared_ptr<IfE2PromMgr> manager = managerOf(board);
  if (!manager) {
    KORVA_LOG(LogOnError, "board {}: no EEPROM manager", id);
    return;
  }
  // Without the EEPROM code the manager gets no storage access.
  auto make = [&](E2PromAccessKind kind, const std::string& path) {
    std::shared_ptr<IfE2PromAccess> access;
    korva_seams::makeE2PromAccess(kind, id, path, access);
    return access;
  };
  E2PromFacet& e2prom = board.facet<E2PromFacet>();
  std::shared_ptr<IfE2PromAccess> current = e2prom.access();
  std::shared_ptr<IfE2PromAccess> chosen;
  const BOARD_PROP* record = board.getRawBoard();
  const std::uint32_t fpgaType = record ? record->TypeInfo.FPGAType : 0u;

  if (fpgaType == kBreskBaseModel) {
    if (g_simulatedMode.load()) {
      // The simulated store lives in the back end object itself; reusing it keeps what was
      // written, while a new one would start all zero.
      chosen = current && current->kind() == E2PromAccessKind::Sim ? current : make(E2PromAccessKind::Sim, {});
    } else if (current && current->kind() == E2PromAccessKind::File) {
      chosen = current;
    } else {
      std::string folder;
      getSystemXMLFolder(folder);
      // Board 3, for example, gets the file "eeprom3" in the SystemXML folder.
      chosen = make(E2PromAccessKind::File, (std::filesystem::path(folder) / fmt::format("eeprom{}", id)).string());
    }
  } else if (std::find(std::begin(kAvalonFlashTypes), std::end(kAvalonFlashTypes), fpgaType) !=
             std::end(kAvalonFlashTypes)) {
    chosen = current ? current : make(E2PromAccessKind::AvalonFlash, {});
  } else {
    // Unlike the other branches this one makes a new object on every call, so its size and retry
    // count start again from zero.
    chosen = make(E2PromAccessKind::I2C24LCXX, {});
  }
  // The facet takes its copy first, because the next line moves the pointer away.
  e2prom.setAccess(chosen);
  manager->init(static_cast<std::uint32_t>(id), std::move(chosen));
}

// True when the self-calibration uses only feature bits that the board's feature list allows. A
// missing self-calibration document, a list without items or an all-zero mask sets no limit and
// passes.
bool checkSelfCalFeatureSet(const KorvaBoard& board) {
  auto selfCal = board.getSelfCalE2PromXML();
  if (!selfCal) return true;
  std::uint32_t mask = 0;
  bool anyItem = false;
  const pugi::xml_document* properties = board.getPropertiesXML();
  pugi::xml_node list =
      properties ? properties->document_element().first_element_by_path("BoardInfo/FeatureList") : pugi::xml_node();
  for (pugi::xml_node item : list.children("FeatureItem")) {
    anyItem = true;
    mask |= description_text::parseHex(item.attribute("Mask").value()).value_or(0u);
  }
  if (!anyItem || mask == 0) return true;
  std::uint32_t featureSet = selfCalFeatureSet(selfCal);
  // With items 0x1 and 0x2 the mask is 0x3; a feature set of 0x5 leaves 0x4 and fails, one of 0x2
  // leaves 0 and passes.
  return (featureSet & ~mask) == 0;
}

// Returns true only when the identity was changed, which the write-back needs to know: a changed
// base document calls for the whole image, not just file 1.
bool updateEnclosureIdentity(KorvaBoard& board) {
  if (board.getArchetype() != kNetworkNodeArchetype) return false;
  pugi::xml_node ident = rootOf(board.getBaseE2PromXML()).child("EncIdentData");
  if (!ident) return false;
  const bool large = (selfCalFeatureSet(board.getSelfCalE2PromXML()) & kLargeNodeFeature) != 0;
  const char* name = large ? "QUELTA-1000" : "QUELTA-200";
  const char* code = large ? "40001000" : "40000000";
  pugi::xml_node encName = ident.child("EncName");
  // The EncName text alone decides. When it already matches, a differing Name attribute is left as
  // it is.
  if (std::string_view(encName.child_value()) == code) return false;
  if (pugi::xml_attribute attribute = ident.attribute("Name")) attribute.set_value(name);
  if (!encName) encName = ident.append_child("EncName");
  encName.text().set(code);
  return true;
}

namespace {

// Whether the base document's source lets it be written back.
bool baseDocumentIsWritable(const KorvaBoard& board) {
  // A document that came from the simulation is written only while simulated mode is on, so it
  // cannot reach the EEPROM of a real board.
  const std::int32_t source = board.getBaseE2PromXMLSource();
  return source == E2PromSourceDefault || source == E2PromSourceE2Prom ||
         (source == E2PromSourceSimulation && g_simulatedMode.load());
}

// A new data manager on the board's manager.
std::shared_ptr<IfE2PromXMLDataMgr> newDataMgr(const std::shared_ptr<IfE2PromMgr>& manager) {
  std::shared_ptr<IfE2PromXMLDataMgr> data;
  if (korva_seams::makeE2PromXMLDataMgr(data) != 0 || !data || !data->setE2PromMgr(manager)) return nullptr;
  return data;
}

}  // namespace

// Converts the board's documents to the latest layout, zips them and writes either file 1 alone or
// the whole image. Errors found before the write go through refuse; kE2PromNothingWritten marks a
// source that must not be written back.
int writeEepromDocuments(KorvaBoard& board, bool identityChanged) {
  if (!baseDocumentIsWritable(board)) {
    // Nothing is written: the caller must not take this for a stored
    // self-calibration.
    KORVA_LOG(LogOnWarning, "board {}: EEPROM documents of source {} are not written back", board.getBoardId(),
              e2PromSourceName(board.getBaseE2PromXMLSource()));
    return kE2PromNothingWritten;
  }
  E2PromFacet& e2prom = board.facet<E2PromFacet>();
  const std::shared_ptr<IfE2PromMgr> manager = managerOf(board);
  if (!manager) return ERR_INTERNAL_ERROR;
  const std::shared_ptr<IfE2PromXMLDataMgr> data = newDataMgr(manager);
  if (!data) return ERR_INTERNAL_ERROR;
  // Must be read before createDataProc switches to the latest version, since both the choice of
  // write and refuse depend on the version found on the board.
  const std::uint8_t keptVersion = manager->getVersion();
  // Only a version 2 image has the self-calibration in a file of its own. A version 1 image is
  // rewritten whole and becomes version 2 on the way.
  const bool selfCalOnly = keptVersion == 2 && !identityChanged;
  // Every step before the write that fails gives the manager its version back.
  auto refuse = [&](int code) {
    data->createDataProc(keptVersion);
    return code;
  };
  if (!data->createDataProc(data->getLatestVersion())) return refuse(ERR_INTERNAL_ERROR);
  // The data manager gets copies, so its work on them leaves the board's own documents alone.
  auto base = e2prom.base().getDocumentCopy();
  if (!base || !data->setBaseXML(std::move(base))) return refuse(ERR_INTERNAL_ERROR);
  // A board without a self-calibration document is still written, with the base document only.
  if (e2prom.selfCal().getDocument() && !data->setSelfCalXML(e2prom.selfCal().getDocumentCopy()))
    return refuse(ERR_INTERNAL_ERROR);

  bool written = false;
  if (selfCalOnly) {
    // The order matters: the document goes into the XML stream, the zip is made from that stream,
    // and only then is the size known that imageFits checks.
    if (!data->storeXmlStream(kSelfCalStream) || !manager->zipToRawStreams(kSelfCalStream))
      return refuse(ERR_INTERNAL_ERROR);
    if (!manager->imageFits()) return refuse(ERROR_E2PROM_SIZE);
    written = manager->writeE2PromFile(kSelfCalStream);
  } else {
    if (!data->storeAllXmlStreams() || !manager->zipToRawStreams()) return refuse(ERR_INTERNAL_ERROR);
    manager->setSerialNumber(board.getSerialNumberFromE2Prom());
    // A document too large for the storage writes nothing.
    if (!manager->imageFits()) return refuse(ERROR_E2PROM_SIZE);
    written = manager->writeE2Prom();
  }
  // Retries are counted whether or not the write succeeded. A failed write does not go through
  // refuse, so the old version is not put back.
  e2prom.accessErrors().addWriteErrors(manager->getRetryCount());
  return written ? 0 : ERR_INTERNAL_ERROR;
}

// Runs the read path in order: image to raw streams, raw streams to XML text, text to the two
// documents. The board's documents are replaced only after every step has succeeded, so a failed
// read leaves the previous ones in place.
int readBaseE2PromXML(KorvaBoard& board) {
  E2PromFacet& e2prom = board.facet<E2PromFacet>();
  const std::shared_ptr<IfE2PromMgr> manager = managerOf(board);
  if (!manager) return ERR_INTERNAL_ERROR;
  const bool read = manager->readE2Prom();
  e2prom.accessErrors().addReadErrors(manager->getRetryCount());
  // This code is kept for a storage read that failed; an archive or document that cannot be used
  // gives ERR_INTERNAL_ERROR.
  if (!read) return ERROR_E2PROM_I2C_ERROR;
  if (!manager->unzipRawStreams()) return ERR_INTERNAL_ERROR;
  const std::shared_ptr<IfE2PromXMLDataMgr> data = newDataMgr(manager);
  if (!data || !data->loadFromE2PromMgr()) return ERR_INTERNAL_ERROR;
  std::shared_ptr<pugi::xml_document> base = data->getBaseXML();
  std::shared_ptr<pugi::xml_document> selfCal = data->getSelfCalXML();
  // Only the base document is required. A null self-calibration document is passed on and replaces
  // the board's earlier one.
  if (!base) return ERR_INTERNAL_ERROR;
  board.setBaseE2PromXML(std::move(base), E2PromSourceE2Prom);
  board.setSelfCalE2PromXML(std::move(selfCal), E2PromSourceE2Prom);
  return 0;
}

int readBaseE2PromXML(int board) { return readBaseE2PromXML(*getBoardMgr().boardAt(board)); }

void setupEepromAccess(int board) { setupEepromAccess(*getBoardMgr().boardAt(board)); }

// The whole image, base and self-calibration document: the same write as
// the self-calibration write-back after an identity change.
int writeBaseE2PromXMLToE2Prom(KorvaBoard& board) { return writeEepromDocuments(board, true); }

}  // namespace board_e2prom
