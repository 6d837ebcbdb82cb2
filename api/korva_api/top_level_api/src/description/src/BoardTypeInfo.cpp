/*
 * Fills a board's record in g_boardProps from the FPGA's registers, the base and self-calibration
 * EEPROM documents, and a connector document that is read from the EEPROM or taken as a default
 * from the board listing. The loaders put parsed documents into the board object; the TypeInfo
 * functions then copy identity, feature set, channel counts and first channel numbers into the
 * record. The FPGA step belongs before the base document step, which reuses the variant field the
 * FPGA left in the feature set. A connector document must be in place before the connector's
 * identity or channel offsets are read.
 */
#include "BoardTypeInfo.h"

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <type_traits>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardE2PromAccess.h"
#include "BoardFacetAccess.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "BreskAccess.h"
#include "DescriptionText.h"
#include "DocumentCache.h"
#include "E2PromXML.h"
#include "FeatureBitHandler.h"
#include "KorvaBoardMgr.h"
#include "XMLImportResolver.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"
#include "signatures/SharedSignatures.h"
#include "signatures/XmlDocumentSignatures.h"
#include "xpugi/text.h"

namespace {
namespace type_info {

constexpr int kFpgaBar = 1;
constexpr int kModelRegister = 0x00;
constexpr int kVersionRegister = 0x04;
constexpr int kFeatureBitsRegister = 0x0C;
// TypeInfoFromFPGA stores this in ConModel, where it stays until a connector document supplies a
// model.
constexpr std::uint32_t kNoConnector = 0xFFFFFFFFu;

// The models whose FPGA reports the feature set's variant field.
constexpr std::uint32_t kModelsWithFeatureBits[] = {0x2000005u, 0x2000009u, 0x200000Cu, 0x200000Du, 0x200000Eu,
                                                    0x200000Fu, 0x2000014u, 0x2000018u, 0x2000019u, 0x200001Au};

// recordOf and boardObject do no check of their own, so the functions that take a board number
// call this before either of them.
bool validIndex(int board) { return board >= 0 && board < kBoardPropCount; }
BOARD_PROP& recordOf(int board) { return g_boardProps[board]; }
BoardFacetAccess& boardObject(int board) { return *getBoardMgr().partAt<BoardFacetAccess>(board); }
bool simulated() { return g_simulatedMode.load(); }

// A null document gives a null node, and pugixml answers lookups on a null node with further null
// nodes. Callers can therefore chain child() and test just the end result.
pugi::xml_node documentRoot(const std::shared_ptr<pugi::xml_document>& document) {
  return document ? document->document_element() : pugi::xml_node();
}

// An identity text: hexadecimal (with or without "0x"), white space around
// it allowed; nullopt when it is not a number of 32 bits.
std::optional<std::uint32_t> hexField(const pugi::xml_node& node) {
  if (!node) return std::nullopt;
  return description_text::parseHex(xpugi::trim(node.text().get()));
}

// A missing node and an unreadable text both give nullopt; a caller that must tell them apart
// tests the node first, as unreadableFeatureNode does.
std::optional<std::uint32_t> decimalField(const pugi::xml_node& node) {
  if (!node) return std::nullopt;
  return description_text::parseUnsignedDecimal(xpugi::trim(node.text().get()));
}

// A missing or unreadable element leaves the field as it was, so a number obtained earlier, such
// as the model read from the FPGA, survives an incomplete document.
void readHex(const pugi::xml_node& node, std::uint32_t& field) {
  if (auto value = hexField(node)) field = *value;
}

// The FPGA's variant field merged into the feature set; false when the
// register cannot be read. Other models keep the feature set as it is.
bool fixFeatureSetBitOrdering(int nBoardNo, std::uint32_t dwBaseModelNo, std::uint32_t& featureSet) {
  korva_trace::FeatureSetBitOrderingTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "fixFeatureSetBitOrdering",
                                                nBoardNo, dwBaseModelNo);
  bool reportsFeatureBits = false;
  for (std::uint32_t model : kModelsWithFeatureBits) reportsFeatureBits |= model == dwBaseModelNo;
  if (!reportsFeatureBits) return true;
  std::uint32_t bits = 0;
  // featureSet is assigned after this read has succeeded, so a failure leaves the caller's value
  // whole.
  if (!RtReadRegisterChecked(nBoardNo, kFpgaBar, kFeatureBitsRegister, bits)) return false;
  const auto handler = quirks::createFeatureBitHandler(dwBaseModelNo);
  // The bits outside the variant field (rest) are kept; the field itself is replaced by the one
  // taken from the register.
  featureSet = handler->mergeVariant(handler->splitVariant(featureSet).rest, handler->extractVariant(bits));
  return true;
}

// The count kinds of "BoardFeatures" with the channel records a board has
// of each: a count above them would send the channel loops past the
// records (and a count of billions, which a damaged EEPROM can give, would
// keep the start busy for hours).
struct FeatureCountKind {
  const char* name;
  // A pointer to member, so that one loop can read and store the counts of different kinds.
  std::uint32_t BOARD_FEATURE_COUNTS::*count;
  // The largest count accepted, not the count a document names.
  std::uint32_t records;
};
constexpr std::uint32_t kOneRecord = 1;
// The limits come from the array extents in BOARD_PROP, so resizing a channel array moves its
// limit along. The names are the child elements looked up under BoardFeatures.
constexpr FeatureCountKind kFeatureCountKinds[] = {
    {"AI", &BOARD_FEATURE_COUNTS::MaxChannelCountAI, std::extent_v<decltype(BOARD_PROP::AiChnProp)>},
    {"CNT", &BOARD_FEATURE_COUNTS::MaxChannelCountCNT, std::extent_v<decltype(BOARD_PROP::CntChnProp)>},
    {"BoardCNT", &BOARD_FEATURE_COUNTS::MaxChannelCountBoardCNT, kOneRecord},
    {"CAN", &BOARD_FEATURE_COUNTS::MaxChannelCountCAN, std::extent_v<decltype(BOARD_PROP::CanChnProp)>},
    {"CANFD", &BOARD_FEATURE_COUNTS::MaxChannelCountCANFD, std::extent_v<decltype(BOARD_PROP::CanFDChnProp)>},
    {"Discret", &BOARD_FEATURE_COUNTS::MaxChannelCountDiscret, std::extent_v<decltype(BOARD_PROP::DiChnProp)>},
    {"ARef", &BOARD_FEATURE_COUNTS::MaxChannelCountARef, kOneRecord},
    {"UART", &BOARD_FEATURE_COUNTS::MaxChannelCountUART, std::extent_v<decltype(BOARD_PROP::UartChnProp)>},
};

// A count of its kind: a decimal number of zero or more, up to the kind's
// records; nullopt otherwise.
std::optional<std::uint32_t> featureCount(const pugi::xml_node& features, const FeatureCountKind& kind) {
  // With 8 records, for example, "8" passes while "9", a text that is no number and a missing
  // element give nullopt.
  const std::optional<std::uint32_t> count = decimalField(features.child(kind.name));
  if (count && *count > kind.records) return std::nullopt;
  return count;
}

// Overwrites the count of each kind in the table, with 0 where the element is missing, unreadable
// or above its limit, so no count of an earlier load remains.
void readBoardFeatureCounts(const pugi::xml_node& features, BOARD_FEATURE_COUNTS& counts) {
  for (const auto& kind : kFeatureCountKinds) counts.*kind.count = featureCount(features, kind).value_or(0);
  counts.Unused = 0;
}

// The first node of the base document's features that leaves the board's
// channel counts unknown: no "BoardFeatures", an import left unresolved in
// it, or a count that is no decimal number of zero or more, or more than
// the board's records of its kind. Empty when the counts are all readable
// (a kind not named has no channels).
std::string unreadableFeatureNode(const pugi::xml_node& root) {
  const pugi::xml_node features = root.child("BoardFeatures");
  if (!features) return "BoardFeatures";
  // The search covers the whole subtree and comes before the counts: an import still in place may
  // stand for elements that are absent here, and the loop below would take those for kinds without
  // channels.
  if (const pugi::xml_node import =
          features.find_node([](const pugi::xml_node& node) { return std::string_view(node.name()) == "ImportFrom"; }))
    return fmt::format("BoardFeatures ImportFrom src=\"{}\"", import.attribute("src").value());
  for (const auto& kind : kFeatureCountKinds) {
    const pugi::xml_node count = features.child(kind.name);
    if (!count) continue;
    // Tested apart from the limit, so that the message tells an unreadable text from a number that
    // is too large.
    if (!decimalField(count)) return fmt::format("BoardFeatures/{} \"{}\"", kind.name, count.text().get());
    if (!featureCount(features, kind))
      return fmt::format("BoardFeatures/{} \"{}\" is more than the {} channel records of its kind", kind.name,
                         count.text().get(), kind.records);
  }
  return {};
}

// The default connector document among the candidates: a simulated board
// that wants a version takes that version, else the highest below it (the
// first of equal ones); otherwise the highest version (the last of equal
// ones). The first candidate when no rule picks one.
pugi::xml_node chooseConnectorDefault(const pugi::xpath_node_set& candidates, std::uint32_t wanted) {
  // 0xFFFFFFFF means that no particular version is wanted; a simulated board then follows the same
  // rule as a real one.
  const bool wantsVersion = simulated() && wanted != 0xFFFFFFFFu;
  pugi::xml_node chosen;
  std::uint32_t best = 0;
  for (const pugi::xpath_node& candidate : candidates) {
    const auto version = hexField(candidate.node().first_element_by_path("BoardInfo/ConVersion"));
    if (!version) continue;
    if (wantsVersion) {
      if (*version == wanted) return candidate.node();
      // The test of chosen lets a version of 0 be taken while best still holds its initial 0. With
      // 0x250 wanted among 0x100, 0x300 and 0x200, the loop takes 0x100, passes over 0x300 and
      // ends with 0x200; without a wanted version it ends with 0x300.
      if (*version < wanted && (!chosen || *version > best)) {
        chosen = candidate.node();
        best = *version;
      }
    } else if (!chosen || *version >= best) {
      chosen = candidate.node();
      best = *version;
    }
  }
  // Nothing is chosen when no candidate has a readable version, or when a simulated board wants a
  // version below all the readable ones.
  return chosen ? chosen : candidates.first().node();
}

}  // namespace type_info
}  // namespace

using namespace type_info;

int TypeInfoFromFPGA(int nBoardNo) {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "TypeInfoFromFPGA");
  if (!validIndex(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  BOARD_TYPE_INFO& type = recordOf(nBoardNo).TypeInfo;
  // A model given by the environment replaces the hardware access altogether: the board is not
  // opened, and the feature set, firmware revision and connector model in the record stay as they
  // are.
  if (const std::uint32_t model = breskBaseModelFromEnvironment(); model != 0) {
    type.FPGAType = model;
    type.BaseModel = model;
    return ERR_NONE;
  }

  // A board that was already open is used as it is and left open; the close below undoes just an
  // open made here.
  const bool openedHere = !recordOf(nBoardNo).Opened;
  if (openedHere && !RtOpen(nBoardNo)) return ERR_BOARD_NOT_OPEN;
  std::uint32_t model = 0;
  std::uint32_t version = 0;
  std::uint32_t featureSet = type.FeatureSet;
  // The values go to locals and reach the record after the three steps have succeeded, so a
  // failure part way leaves the record unchanged. The model must be read first, because it decides
  // whether the feature bits are read.
  const bool read = RtReadRegisterChecked(nBoardNo, kFpgaBar, kModelRegister, model) &&
                    RtReadRegisterChecked(nBoardNo, kFpgaBar, kVersionRegister, version) &&
                    fixFeatureSetBitOrdering(nBoardNo, model, featureSet);
  if (openedHere) RtClose(nBoardNo);
  // A failed read must not pass for model 0.
  if (!read) {
    KORVA_TRACE_LOG(trace, LogOnError, "board {}: the FPGA identification registers cannot be read", nBoardNo);
    return ERR_GET_VALUE;
  }
  type.FeatureSet = featureSet;
  type.FPGAType = model;
  type.BaseModel = model;
  // The low 16 bits are the revision: a register value of 0x00031234 gives 0x1234.
  type.BaseFWRevision = version & 0xFFFFu;
  // Drops the connector model of an earlier identification. A simulated board keeps its configured
  // one, which LoadDefaultConEEPromXML uses to find a default document.
  if (!simulated()) type.ConModel = kNoConnector;
  return ERR_NONE;
}

int LoadBaseEEPromXML(int nBoardNo) {
  if (!validIndex(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  if (!RtOpen(nBoardNo)) return ERR_BOARD_NOT_OPEN;
  BoardFacetAccess& board = boardObject(nBoardNo);
  if (board_e2prom::readBaseE2PromXML(nBoardNo) != ERR_NONE) {
    if (!simulated()) KORVA_LOG(LogOnError, "API : LoadBaseEEPromXML<> : Read error on board {}", nBoardNo);
    RtClose(nBoardNo);
    return ERROR_BASE_EEPROM_READ;
  }
  RtClose(nBoardNo);
  // The reader can succeed without leaving a document. The call still returns ERR_NONE then, and
  // the condition is noted in BaseEEPromResult.
  if (!board.getBaseE2PromXML()) recordOf(nBoardNo).TypeInfo.BaseEEPromResult = ERROR_BASE_EEPROM_READ;
  return ERR_NONE;
}

int TypeInfoBoardFromXML(int nBoardNo) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "TypeInfoBoardFromXML", nBoardNo);
  if (!validIndex(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  BoardFacetAccess& board = boardObject(nBoardNo);
  // The nodes below are bare handles into these documents; holding the shared pointers keeps the
  // trees alive while the nodes are used.
  const std::shared_ptr<pugi::xml_document> base = board.getBaseE2PromXML();
  const std::shared_ptr<pugi::xml_document> selfCal = board.getSelfCalE2PromXML();
  const pugi::xml_node root = documentRoot(base);
  const pugi::xml_node info = root.child("BoardInfo");
  const pugi::xml_node features = root.child("BoardFeatures");
  if (!selfCal || !info) return ERR_INTERNAL_ERROR;
  // Unreadable counts do not stop the function: identity, feature set and the readable counts are
  // still stored, and the error is returned at the end.
  const std::string unreadable = unreadableFeatureNode(root);
  if (!unreadable.empty()) {
    KORVA_TRACE_LOG(trace, LogOnError, "board {}: the base EEPROM document gives no channel counts: {}", nBoardNo,
                    unreadable);
  }

  BOARD_PROP& record = recordOf(nBoardNo);
  BOARD_TYPE_INFO& type = record.TypeInfo;
  readHex(info.child("BaseModel"), type.BaseModel);
  readHex(info.child("BaseVersion"), type.BaseVersion);
  readHex(info.child("SerialNumber"), type.SerialNumber);

  const pugi::xml_node selfCalFeatures = documentRoot(selfCal).first_element_by_path("BoardInfo/SelfCal/FeatureSet");
  if (selfCalFeatures) {
    const std::uint32_t listed = hexField(selfCalFeatures).value_or(0);
    // A feature set with all bits set counts as not known. It must be cleared before the variant
    // is taken from it, or the variant field would come out with all its bits set.
    if (type.FeatureSet == 0xFFFFFFFFu) type.FeatureSet = 0;
    // The variant field alone, as the FPGA reported it.
    const auto handler = quirks::createFeatureBitHandler(type.FPGAType);
    // Merging into 0 keeps the variant field in its place and drops the other bits, which then
    // come from the document. The handler is picked by FPGAType, since BaseModel may just have
    // been replaced from the document.
    const std::uint32_t variant = handler->mergeVariant(0, handler->splitVariant(type.FeatureSet).field);
    type.FeatureSet = variant | listed;
  }
  readBoardFeatureCounts(features, record.FeatureInfo.Board);
  return unreadable.empty() ? ERR_NONE : ERR_INTERNAL_ERROR;
}

// A failed or empty read is not reported: the call returns ERR_NONE and the board keeps the
// connector document it had, if any. Callers learn the outcome by asking the board for its
// document.
int reloadBoardEEPromXML(int nBoardNo) {
  if (!validIndex(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  if (!RtOpen(nBoardNo)) return ERR_BOARD_NOT_OPEN;
  std::shared_ptr<pugi::xml_document> document;
  // Without the connector EEPROM reader no document comes back.
  const int read = korva_seams::readConEEPromXML(nBoardNo, document);
  RtClose(nBoardNo);
  if (read == ERR_NONE && document && document->document_element())
    boardObject(nBoardNo).setConE2PromXML(std::move(document), E2PromSourceE2Prom);
  return ERR_NONE;
}

int LoadDefaultConEEPromXML(int nBoardNo) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "LoadDefaultConEEPromXML", nBoardNo);
  if (!validIndex(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  BoardFacetAccess& board = boardObject(nBoardNo);
  // A default never replaces a connector document that is already there.
  if (board.getConE2PromXML()) return ERR_INTERNAL_ERROR;
  const pugi::xml_document* listing = getBoardListingDocument();
  if (!listing) return ERR_BOARDLISTINGXML_OPEN;
  const pugi::xml_node listingRoot = listing->document_element();
  const pugi::xml_node defaults = listingRoot.child("ConEEPromDefault");
  if (!defaults) return ERR_INTERNAL_ERROR;

  const BOARD_TYPE_INFO& type = recordOf(nBoardNo).TypeInfo;
  // The comparison is of texts, so the model is written with eight upper-case digits: 0x2A
  // searches for '0000002A'.
  const pugi::xpath_node_set candidates =
      defaults.select_nodes(fmt::format("./ConEEPROM[BoardInfo/ConModel='{:08X}']", type.ConModel).c_str());
  // A listing without a default for this model is no error; the board is left without a connector
  // document.
  if (candidates.empty()) return ERR_NONE;
  const pugi::xml_node chosen = chooseConnectorDefault(candidates, type.ConVersion);

  // The version and the resolved imports are written into a copy, so the listing that other
  // lookups read stays unchanged.
  auto copy = std::make_shared<pugi::xml_document>();
  const pugi::xml_node root = copy->append_copy(chosen);
  // The chosen default may have a lower version than the one wanted, so the wanted version is
  // written over it. The format pads with spaces, 0x123 becoming "  123", which hexField trims
  // when the document is read.
  if (simulated() && type.ConVersion != 0xFFFFFFFFu) {
    if (pugi::xml_node version = root.first_element_by_path("BoardInfo/ConVersion"))
      version.text().set(fmt::format("{:5X}", type.ConVersion).c_str());
  }
  // The sources must be added before resolve runs: the default's own variables and the listing's
  // global section.
  XMLImportResolver resolver(0);
  resolver.addDocument(root.child("Variable"), "Variable");
  resolver.addDocument(listingRoot.child("GlobalUsedListing"), "GlobalUsedListing");
  resolver.resolve(root);
  board.setConE2PromXML(std::move(copy), simulated() ? E2PromSourceSimulation : E2PromSourceDefault);
  return ERR_NONE;
}

int TypeInfoConnectorFromXML(int nBoardNo) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "TypeInfoConnectorFromXML", nBoardNo);
  if (!validIndex(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  const pugi::xml_node info = documentRoot(boardObject(nBoardNo).getConE2PromXML()).child("BoardInfo");
  if (!info) return ERR_INTERNAL_ERROR;
  BOARD_TYPE_INFO& type = recordOf(nBoardNo).TypeInfo;
  readHex(info.child("ConModel"), type.ConModel);
  readHex(info.child("ConVersion"), type.ConVersion);
  readHex(info.child("SerialNumber"), type.ConSerialNumber);
  // The result can be ignored: the index and the document it depends on have been checked above.
  getChannelOffsetInfo(nBoardNo);
  return ERR_NONE;
}

int getChannelOffsetInfo(int nBoardNo) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "getChannelOffsetInfo", nBoardNo);
  if (!validIndex(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  const std::shared_ptr<pugi::xml_document> connector = boardObject(nBoardNo).getConE2PromXML();
  if (!connector) return ERR_INTERNAL_ERROR;
  const pugi::xml_node starts = documentRoot(connector).first_element_by_path("ChannelProperties/ChnNoStart");
  // These are the element names under ChnNoStart. Some differ from those in kFeatureCountKinds
  // (BdCNT and BoardCNT, Discrete and Discret), so the two tables cannot share their names.
  const struct {
    const char* name;
    ChannelNumberKind kind;
  } kinds[] = {
      {"AI", ChannelNumberKind::AI},       {"CNT", ChannelNumberKind::CNT},
      {"BdCNT", ChannelNumberKind::BdCNT}, {"Discrete", ChannelNumberKind::Discrete},
      {"CAN", ChannelNumberKind::CAN},     {"CANFD", ChannelNumberKind::CANFD},
  };
  BOARD_CHANNEL_OFFSET_INFO& offsets = recordOf(nBoardNo).ChannelOffsetInfo;
  for (const auto& kind : kinds) {
    CHANNEL_NUMBER_START& start = offsets.of(kind.kind);
    start.Valid = 1;
    // A missing or unreadable start gives 1, also when ChnNoStart itself is absent, and is marked
    // valid like a listed one. A listed 0 is kept.
    start.First = decimalField(starts.child(kind.name)).value_or(1);
  }
  return ERR_NONE;
}
