// The board property document of one board: the property template resolved
// against the board's sources, with the simulation data of a simulated
// board.
#include "BoardPropertyXML.h"

#include <climits>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "ApiLog.h"
#include "BoardDocumentRoot.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardProp.h"
#include "BoardSimulationInfo.h"
#include "DescriptionBanner.h"
#include "DescriptionText.h"
#include "DocumentCache.h"
#include "KorvaBoardMgr.h"
#include "KorvaEnclosureMgr.h"
#include "SimulationInfo.h"
#include "XMLImportResolver.h"
#include "XMLResults.h"
#include "XMLSupport.h"
#include "korva_core/DriverState.h"
#include "signatures/XmlDocumentSignatures.h"
#include "xpugi/text.h"

namespace {
namespace board_property_xml {

// A channel count: an optional sign, then decimal digits or "0x"/"0X" and
// hexadecimal digits, making up the whole text; nullopt beyond 32 bits.
std::optional<std::int64_t> channelCountValue(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const bool hexadecimal = text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::optional<std::uint32_t> magnitude =
      hexadecimal ? description_text::parsePrefixedHex(text) : description_text::parseUnsignedDecimal(text);
  if (!magnitude) return std::nullopt;
  return negative ? -static_cast<std::int64_t>(*magnitude) : static_cast<std::int64_t>(*magnitude);
}

bool hasChannelsOfKind(const pugi::xml_node& root, const char* path) {
  try {
    const pugi::xml_node count = selectXPathNode(root, path);
    if (!count) return false;
    const std::optional<std::int64_t> value = channelCountValue(xpugi::getText(count));
    return value && *value > 0;
  } catch (...) {
    return false;
  }
}

// The first `SimulationInfo` of the root, appended when there is none: a
// board's simulation data all go into one element.
pugi::xml_node simulationInfoOf(pugi::xml_node root) {
  pugi::xml_node info = root.child("SimulationInfo");
  return info ? info : root.append_child("SimulationInfo");
}

void appendSimulationText(pugi::xml_node info, const char* name, const std::string& text) {
  xpugi::setText(info.append_child(name), text);
}

// The start time in seconds with up to 17 significant digits, in the
// shorter of plain and exponent notation.
std::string nmeaStartTimeText(std::int64_t microseconds) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*g", 17, static_cast<double>(static_cast<std::uint64_t>(microseconds)) / 1e6);
  return text;
}

void addSimulationInfo(pugi::xml_node root, const BoardSimulationInfo& simulation) {
  if (hasCANChannels(root) || hasCANFDChannels(root))
    appendSimulationText(simulationInfoOf(root), "CANDataFile", simulation.canDataFile);
  if (hasNMEAChannels(root)) {
    pugi::xml_node info = simulationInfoOf(root);
    appendSimulationText(info, "NMEADataFile", simulation.nmeaDataFile);
    appendSimulationText(info, "NMEAStartTime", nmeaStartTimeText(simulation.nmeaStartTime));
  }
  if (hasConnectorBlockTeds(root))
    appendSimulationText(simulationInfoOf(root), "ConnectorBlock", simulation.connectorBlock);
  appendSimulationText(simulationInfoOf(root), "SimType", simTypeName(simulation.simType));
}

}  // namespace board_property_xml
}  // namespace

using namespace board_property_xml;

bool hasCANChannels(const pugi::xml_node& root) { return hasChannelsOfKind(root, "Variable/ChnCnt/CAN"); }
bool hasCANFDChannels(const pugi::xml_node& root) { return hasChannelsOfKind(root, "Variable/ChnCnt/CANFD"); }
bool hasUARTChannels(const pugi::xml_node& root) { return hasChannelsOfKind(root, "Variable/ChnCnt/UART"); }

bool hasNMEAChannels(const pugi::xml_node& root) {
  try {
    // The channel count first: it is one look-up, the mode a search of every channel.
    return hasUARTChannels(root) && selectXPathNode(root, "ChannelProperties//Mode[@Mode=\"NMEA\"]");
  } catch (...) {
    return false;
  }
}

bool hasConnectorBlockTeds(const pugi::xml_node& root) {
  try {
    return description_text::equalsNoCase(xpugi::getText(selectXPathNode(root, "BoardSetup/BaseBoard/TedsType")),
                                          "Teds_XK27R");
  } catch (...) {
    return false;
  }
}

std::shared_ptr<pugi::xml_document> GenerateBoardPropertyXML(int nBoardNo, std::uint32_t dwDesiredVersion) {
  korva_trace::BoardPropertyXmlTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GenerateBoardPropertyXML", nBoardNo,
                                           dwDesiredVersion);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "{}", descriptionBanner("", "Start"));
  if (nBoardNo < 0 || nBoardNo > kVirtualBoardIndex) {
    KORVA_TRACE_LOG(trace, LogOnError, "Invalid BoardNumber  int nBoardNo = {},", nBoardNo);
    return nullptr;
  }
  // The object at the index whatever the board count: the virtual board 128
  // is described like a found one.
  KorvaBoardMgr& boards = getBoardMgr();
  const BoardDocuments& board = *boards.partAt<BoardDocuments>(nBoardNo);
  // Held while its nodes are read: the board may let go of it meanwhile.
  const std::shared_ptr<const pugi::xml_document> merged = board.getMergedListingXMLShared();
  const pugi::xml_node mergeResult = rootOf(merged);
  if (!mergeResult) return nullptr;
  if (dwDesiredVersion == kNewestPropertyTemplate && board.getPropertiesXML() &&
      board.getPropertiesXML()->document_element())
    return CloneXMLDocument(board.getPropertiesXML());

  // A version beyond the template reader's range has no template.
  if (dwDesiredVersion != kNewestPropertyTemplate && dwDesiredVersion > static_cast<std::uint32_t>(INT_MAX))
    return nullptr;
  const pugi::xml_node templ =
      getPropertyTemplate(dwDesiredVersion == kNewestPropertyTemplate ? -1 : static_cast<int>(dwDesiredVersion));
  if (!templ) return nullptr;
  auto document = std::make_shared<pugi::xml_document>();
  const pugi::xml_node root = document->append_copy(templ);

  const BoardFacetAccess& facets = *boards.partAt<BoardFacetAccess>(nBoardNo);
  XMLImportResolver resolver(0);
  resolver.addDocument(selectXPathNode(root, "Variable"), "Variable");
  const pugi::xml_document* listing = getBoardListingDocument();
  if (!listing) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "0 == getBoardListingXML()");
    return nullptr;
  }
  resolver.addDocument(selectXPathNode(listing->document_element(), "GlobalUsedListing"), "GlobalUsedListing");
  resolver.addDocument(board.getConfigSourceRoot(), "__API");
  resolver.addDocument(mergeResult, "XMLMergeResult");
  if (const pugi::xml_node base = rootOf(facets.getBaseE2PromXML()))
    resolver.addDocument(base, "XMLBaseEEProm");
  else
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "0 == pBrd.GetBaseEEPROMXML()");
  if (const pugi::xml_node connector = rootOf(facets.getConE2PromXML()))
    resolver.addDocument(connector, "XMLConEEProm");
  else
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "0 == pBrd.GetConEEPROMXML()");

  const std::int32_t chassis = g_boardProps[nBoardNo].SystemInfo.ChassisNo;
  const auto enclosure = static_cast<std::uint32_t>(chassis);
  if (enclosure <= kDemoEnclosure) {
    KorvaEnclosureMgr& enclosures = getEnclosureMgr();
    if (enclosures.isValidEnclosure(enclosure))
      resolver.addDocument(rootOf(enclosures.getEnclosurePropertyDocument(enclosure)), "XMLEnclosureProperty");
    else
      KORVA_TRACE_LOG(trace, LogOnError, "No enclosure for given id int pBrdRaw->SystemInfo.ChassisNo = {},", chassis);
  }

  resolver.resolve(root);
  if (g_simulatedMode.load()) addSimulationInfo(root, *boards.getSimulationInfo(nBoardNo));
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "{}", descriptionBanner("", "End"));
  return document;
}
