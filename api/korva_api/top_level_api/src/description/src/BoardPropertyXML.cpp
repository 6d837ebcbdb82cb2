// The board property document of one board: the property template resolved
// against the board's sources, with the simulation data of a simulated
// board.
#include "BoardPropertyXML.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
#include "ListingKeptEntries.h"
#include "SimulationInfo.h"
#include "XMLImportResolver.h"
#include "XMLResults.h"
#include "XMLSupport.h"
#include "korva_core/DriverState.h"
#include "signatures/XmlDocumentSignatures.h"
#include "xpugi/copy.h"
#include "xpugi/serialize.h"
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

// The board documents the resolution may consult beside the listing's and
// the merge result, under their names.
enum BoardSource { kBuiltInVariables, kBaseEeprom, kConnectorEeprom, kEnclosureProperties, kBoardSources };
constexpr const char* kBoardSourceNames[kBoardSources] = {"__API", "XMLBaseEEProm", "XMLConEEProm",
                                                          "XMLEnclosureProperty"};

// What the resolution of a board's property template reads: the template
// and `GlobalUsedListing` of the board listing, the board's merge result
// and the board documents; a null node is a document the board lacks.
struct ResolutionSources {
  const pugi::xml_document* listing = nullptr;
  pugi::xml_node templ;
  std::shared_ptr<const pugi::xml_document> merged;
  pugi::xml_node board[kBoardSources];
};

// Whether a text in the part names the document ("Name:"): an import's
// source or any attribute value.
bool partNames(const pugi::xml_node& part, const char* name) {
  const std::string mark = std::string(name) + ":";
  const auto names = [&](const pugi::xml_node& node) {
    for (const pugi::xml_attribute attribute : node.attributes())
      if (std::strstr(attribute.value(), mark.c_str())) return true;
    return false;
  };
  if (names(part)) return true;
  for (pugi::xml_node node = part.first_child(); node;) {
    if (names(node)) return true;
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node != part && !node.next_sibling()) node = node.parent();
    node = node == part ? pugi::xml_node() : node.next_sibling();
  }
  return false;
}

// The places among the root's children of the parts that name the document.
std::vector<std::size_t> partsNaming(const pugi::xml_node& root, const char* name) {
  std::vector<std::size_t> parts;
  std::size_t at = 0;
  for (pugi::xml_node part = root.first_child(); part; part = part.next_sibling(), ++at)
    if (partNames(part, name)) parts.push_back(at);
  return parts;
}

pugi::xml_node childAt(const pugi::xml_node& root, std::size_t at) {
  pugi::xml_node child = root.first_child();
  for (; child && at > 0; --at) child = child.next_sibling();
  return child;
}

// Boards of one kind are described alike. A resolved template (before the
// simulation data, which are the board's own) is kept for the listing, the
// template and the merge result it was resolved from, with a copy of each
// board document the resolution consulted; a board that brings the same
// merge result and the same content of those documents gets a copy of it
// instead of resolving the template again. The listing and the merge
// results are held, so no other document can take their addresses, and
// neither is ever changed in place. Boards are described on several
// threads: the entries are guarded by a mutex, and a kept document is only
// read once made.
class ResolvedPropertyDocuments {
 public:
  // Fills the empty `out` with the document kept for these sources, and
  // `ownParts` with the places of its parts that name the board's own
  // variables; false when there is none.
  bool copyInto(const ResolutionSources& sources, pugi::xml_document& out, std::vector<std::size_t>& ownParts) const {
    // Compared and copied out without the lock: boards described at once
    // read the kept entries at once.
    for (const std::shared_ptr<const Entry>& entry : kept_.entriesFor(sources.listing)) {
      if (entry->templ != sources.templ || entry->merged != sources.merged) continue;
      bool same = true;
      for (int i = 0; i < kBoardSources && same; ++i)
        same = !entry->consulted[i] || xpugi::sameContent(entry->board[i].document_element(), sources.board[i]);
      if (!same) continue;
      entry->resolved->copyInto(out);
      ownParts = entry->ownParts;
      return true;
    }
    return false;
  }

  // Keeps a copy of the resolved document with copies of the board
  // documents the resolution consulted (`consulted`, in the order of
  // BoardSource).
  void keep(const ResolutionSources& sources, const bool (&consulted)[kBoardSources],
            const pugi::xml_document& resolved, const std::vector<std::size_t>& ownParts) {
    std::shared_ptr<const pugi::xml_document> listing;
    cachedListingDocument(&DocumentCache::sharedBoardListing, listing, nullptr);
    if (!listing || listing.get() != sources.listing || !sources.merged) return;
    auto entry = std::make_shared<Entry>();
    entry->templ = sources.templ;
    entry->merged = sources.merged;
    for (int i = 0; i < kBoardSources; ++i) {
      entry->consulted[i] = consulted[i];
      if (consulted[i] && sources.board[i]) entry->board[i].append_copy(sources.board[i]);
    }
    entry->resolved = std::make_unique<const xpugi::KeptDocument>(resolved);
    entry->ownParts = ownParts;
    kept_.keep(std::move(listing), std::move(entry));
  }

  std::size_t size() const { return kept_.size(); }
  void clear() { kept_.clear(); }

 private:
  struct Entry {
    pugi::xml_node templ;
    std::shared_ptr<const pugi::xml_document> merged;
    bool consulted[kBoardSources] = {};
    pugi::xml_document board[kBoardSources];  // the consulted documents' content
    std::unique_ptr<const xpugi::KeptDocument> resolved;
    std::vector<std::size_t> ownParts;  // of `resolved`, as partsNaming gives them
  };
  ListingKeptEntries<Entry> kept_;
};

ResolvedPropertyDocuments& resolvedPropertyDocuments() {
  static ResolvedPropertyDocuments documents;
  return documents;
}

}  // namespace board_property_xml
}  // namespace

using namespace board_property_xml;

std::size_t resolvedPropertyDocumentsKept() { return resolvedPropertyDocuments().size(); }

void forgetResolvedPropertyDocuments() { resolvedPropertyDocuments().clear(); }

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
  const BoardFacetAccess& facets = *boards.partAt<BoardFacetAccess>(nBoardNo);
  ResolutionSources sources;
  sources.listing = getBoardListingDocument();
  sources.templ = templ;
  sources.merged = merged;
  if (!sources.listing) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "0 == getBoardListingXML()");
    return nullptr;
  }
  // Held while the resolution reads them.
  const std::shared_ptr<const pugi::xml_document> base = facets.getBaseE2PromXML();
  const std::shared_ptr<const pugi::xml_document> connector = facets.getConE2PromXML();
  std::shared_ptr<const pugi::xml_document> enclosureProperties;
  sources.board[kBuiltInVariables] = board.getConfigSourceRoot();
  sources.board[kBaseEeprom] = rootOf(base);
  if (!sources.board[kBaseEeprom]) KORVA_TRACE_LOG(trace, LogDeveloperDebug, "0 == pBrd.GetBaseEEPROMXML()");
  sources.board[kConnectorEeprom] = rootOf(connector);
  if (!sources.board[kConnectorEeprom]) KORVA_TRACE_LOG(trace, LogDeveloperDebug, "0 == pBrd.GetConEEPROMXML()");

  const std::int32_t chassis = g_boardProps[nBoardNo].SystemInfo.ChassisNo;
  const auto enclosure = static_cast<std::uint32_t>(chassis);
  if (enclosure <= kDemoEnclosure) {
    KorvaEnclosureMgr& enclosures = getEnclosureMgr();
    if (enclosures.isValidEnclosure(enclosure)) {
      enclosureProperties = enclosures.getEnclosurePropertyDocument(enclosure);
      sources.board[kEnclosureProperties] = rootOf(enclosureProperties);
    } else {
      KORVA_TRACE_LOG(trace, LogOnError, "No enclosure for given id int pBrdRaw->SystemInfo.ChassisNo = {},", chassis);
    }
  }

  auto document = std::make_shared<pugi::xml_document>();
  // The built-in variables are the board's own (its slot, its EEPROM
  // states): what names them is resolved for each board after the rest,
  // which boards of one kind in other slots then share.
  // The documents that are parts of others are copied for a resolver: left
  // out where nothing the resolver works on names them.
  const auto resolveWith = [&](pugi::xml_node root, XMLImportResolver::SourceFilter filter,
                               const std::function<bool(const char*)>& named) {
    XMLImportResolver resolver(0);
    resolver.filterSource(kBoardSourceNames[kBuiltInVariables], filter);
    if (named("Variable")) resolver.addDocument(selectXPathNode(root, "Variable"), "Variable");
    if (named("GlobalUsedListing"))
      resolver.addDocument(selectXPathNode(sources.listing->document_element(), "GlobalUsedListing"),
                           "GlobalUsedListing");
    resolver.addDocument(sources.board[kBuiltInVariables], kBoardSourceNames[kBuiltInVariables]);
    resolver.addDocument(mergeResult, "XMLMergeResult");
    for (int i = kBaseEeprom; i < kBoardSources; ++i) resolver.addDocument(sources.board[i], kBoardSourceNames[i]);
    if (filter == XMLImportResolver::SourceFilter::Leave) resolver.resolve(root);
    return resolver;
  };
  ResolvedPropertyDocuments& kept = resolvedPropertyDocuments();
  std::vector<std::size_t> own;
  if (!kept.copyInto(sources, *document, own)) {
    const XMLImportResolver resolver = resolveWith(document->append_copy(templ), XMLImportResolver::SourceFilter::Leave,
                                                   [](const char*) { return true; });
    bool consulted[kBoardSources] = {};
    for (int i = 0; i < kBoardSources; ++i) consulted[i] = resolver.consulted(kBoardSourceNames[i]);
    own = partsNaming(document->document_element(), kBoardSourceNames[kBuiltInVariables]);
    kept.keep(sources, consulted, *document, own);
  }
  const pugi::xml_node root = document->document_element();
  // Only the parts that name them are walked again; the last first, so
  // that what replaces a part leaves the places of the others as they are.
  if (!own.empty()) {
    const auto named = [&](const char* name) {
      for (const std::size_t at : own)
        if (partNames(childAt(root, at), name)) return true;
      return false;
    };
    XMLImportResolver resolver = resolveWith(root, XMLImportResolver::SourceFilter::Only, named);
    for (auto at = own.rbegin(); at != own.rend(); ++at) resolver.resolve(childAt(root, *at));
  }
  if (g_simulatedMode.load()) addSimulationInfo(root, *boards.getSimulationInfo(nBoardNo));
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "{}", descriptionBanner("", "End"));
  return document;
}
