// The board object's identity, calibration nodes and channel trimming, read
// from its property and EEPROM documents.
#include <fmt/core.h>

#include <filesystem>
#include <pugixml.hpp>
#include <stdexcept>

#include "ApiLog.h"
#include "BoardDescription.h"
#include "BoardDocumentRoot.h"
#include "CalFacet.h"
#include "DataFolders.h"
#include "DescriptionText.h"
#include "KorvaBoard.h"
#include "KorvaConfig.h"
#include "korva_core/DriverState.h"
#include "xpugi/serialize.h"

using namespace description_text;

namespace {

// The comparison ignores case, so "avalon" gives Avalon. Every other text, the empty one included,
// gives Legacy, so the function has no failure result.
FpgaType fpgaTypeFromText(std::string_view text) {
  if (equalsNoCase(text, "Avalon")) return FpgaType::Avalon;
  if (equalsNoCase(text, "Lattice_1")) return FpgaType::Lattice_1;
  return FpgaType::Legacy;
}

// A feature word: "0x"/"0X" and hexadecimal digits; anything else 0.
std::uint32_t featureWord(const char* text) { return parsePrefixedHex(text ? text : "").value_or(0u); }

}  // namespace

// A missing document or element gives an empty node. pugixml accepts further queries on an empty
// node and answers them with empty results, so callers can chain without a test.
pugi::xml_node BoardDocuments::getConBoardNode() const {
  pugi::xml_node root = rootOf(propertiesXML_);
  return root ? root.first_element_by_path("BoardSetup/ConBoard") : pugi::xml_node();
}

// The board must be bound first, because its index is copied into each init entry. Calling this
// twice on an object that was not cleared lists the init functions twice, and runInitSequence
// would then run them twice.
void KorvaBoard::setupBoardType(InitFunctionLookup lookup) {
  if (pugi::xml_node root = rootOf(propertiesXML_)) {
    if (pugi::xml_node n = root.first_element_by_path("Key2Name/KEY/DisplayName")) displayName_ = n.child_value();
    if (pugi::xml_node n = root.first_element_by_path("Key2Name/KEY/InternalId/InternalName"))
      internalName_ = n.child_value();
    if (pugi::xml_node n = root.first_element_by_path("Key2Name/KEY/InternalId/Archetype"))
      archetype_ = parseBoardTypeName(n.child_value());
  }
  pugi::xml_node base = getBaseBoardNode();
  if (!base) return;
  // The text of a missing element is the empty string, which maps to Legacy. Once there is a base
  // board node, the type is therefore assigned in every case.
  fpgaType_ = fpgaTypeFromText(base.child("FpgaType").child_value());

  for (pugi::xml_node sequence : base.children("InitSequence")) {
    for (pugi::xml_node function : sequence.children("Function")) {
      InitSequenceEntry entry;
      entry.name = function.attribute("Name").value();
      entry.board = m_board_id;
      // An unknown name is still listed, with an empty function. The failure shows up later, when
      // runInitSequence reaches the entry, logs the name and throws.
      entry.function = lookup(entry.name);
      initSequence_.push_back(std::move(entry));
    }
  }
}

// A missing element means no AI channels and gives 0, while an element whose text does not parse,
// such as "abc", throws std::invalid_argument. Callers have to be ready for both.
std::int32_t BoardDocuments::getAIChannelCount() const {
  pugi::xml_node count = rootOf(propertiesXML_).first_element_by_path("BoardFeatures/AI/Channels");
  if (!count) return 0;
  std::string text = count.child_value();
  if (auto value = parseSignedDecimal(text)) return *value;
  throw std::invalid_argument("AI channel count is not a number: '" + text + "'");
}

// The fixed text stands for a missing element only; an element that is present but empty gives an
// empty string.
std::string BoardDocuments::getSlotNoString() const {
  pugi::xml_node slot = rootOf(propertiesXML_).first_element_by_path("SystemInfo/SlotNo");
  return slot ? std::string(slot.child_value()) : std::string("SlotNo Failed");
}

// A missing element gives an empty string, since pugixml answers queries on an empty node with
// empty text.
std::string BoardFacetAccess::getSerialNumberFromE2Prom() const {
  return rootOf(getBaseE2PromXML()).first_element_by_path("BoardInfo/SerialNumber").child_value();
}

std::string BoardFacetAccess::getConSerialNumberFromE2Prom() const {
  return rootOf(getConE2PromXML()).first_element_by_path("BoardInfo/SerialNumber").child_value();
}

// Each node is emptied before its document is looked up, so a board without that document ends
// with an empty node and not with one left from earlier.
void BoardFacetAccess::refreshCalNodes() {
  CalFacet& cal = facet<CalFacet>();
  cal.setBaseCalNode({});
  if (auto base = getBaseE2PromXML()) cal.setBaseCalNode(selectCalNode("BaseCal", base));
  cal.setSelfCalNode({});
  if (auto selfCal = getSelfCalE2PromXML()) cal.setSelfCalNode(selectCalNode("SelfCal", selfCal));
}

// Picks the section that fits the board's features. A single section is taken without looking at
// its attributes; among several, the first match in document order wins; an empty node means none
// fits.
pugi::xml_node BoardFacetAccess::selectCalNode(const std::string& section,
                                               const std::shared_ptr<pugi::xml_document>& document) const {
  std::vector<pugi::xml_node> found;
  for (pugi::xml_node n : rootOf(document).children(section.c_str())) found.push_back(n);
  if (found.size() == 1) return found.front();
  // With several candidates the choice depends on the feature set in the property document, so
  // without that document no section is selected.
  if (found.empty() || !documents_.getPropertiesXMLShared()) return {};
  std::uint32_t fs = featureWord(rootOf(documents_.getPropertiesXMLShared())
                                     .first_element_by_path("BoardInfo/BaseBoard/SelfCal/FeatureSet")
                                     .child_value());
  for (pugi::xml_node n : found) {
    std::uint32_t set = featureWord(n.attribute("FeatureSet").value());
    std::uint32_t mask = featureWord(n.attribute("FeatureMask").value());
    // Only the bits in the mask are compared. With set 0x5, mask 0x7 and board features 0xD both
    // sides are 0x5 and the node is taken; with features 0x9 the right side is 0x1 and it is
    // passed over. A mask of 0, which is also what a missing attribute gives, matches every board,
    // so such a node hides those after it.
    if ((set & mask) == (mask & fs)) return n;
  }
  return {};
}

// The record must be bound and its feature counts filled in before this runs. Without a record, or
// without either of the two elements, nothing is trimmed and the result is still true.
bool KorvaBoard::limitChannelsToBoard() {
  pugi::xml_node root = rootOf(propertiesXML_);
  pugi::xml_node features = root.child("BoardFeatures");
  pugi::xml_node channels = root.child("ChannelProperties");
  if (!features || !channels || !rawBoard_) return true;

  const BOARD_FEATURE_COUNTS& max = rawBoard_->FeatureInfo.Board;
  const std::pair<const char*, std::uint32_t> kinds[] = {
      {"AI", max.MaxChannelCountAI},     {"ARef", max.MaxChannelCountARef},
      {"CNT", max.MaxChannelCountCNT},   {"BoardCNT", max.MaxChannelCountBoardCNT},
      {"CAN", max.MaxChannelCountCAN},   {"CANFD", max.MaxChannelCountCANFD},
      {"UART", max.MaxChannelCountUART},
  };
  // Every kind, the UART included, is trimmed to the board's own maximum;
  // the record's maxima are left as they are.
  for (const auto& [kind, maximum] : kinds) trimChannelElements(kind, maximum, features, channels);
  // The discrete channels have a trimming function of their own and are therefore not in the table
  // above.
  trimDiscreteChannels(max.MaxChannelCountDiscret, features, channels);

  // The counter signal sources are removed only in simulated mode and only when the configuration
  // key is present and true. hasKey is asked first, so isTrue is called only for a key that
  // exists.
  if (g_simulatedMode.load()) {
    KorvaConfig& config = KorvaConfig::getInstance();
    if (config.hasKey("simulation/loadsafedefaulteeprom") && config.isTrue("simulation/loadsafedefaulteeprom"))
      removeCounterSignalSources(channels);
  }
  return true;
}

// Without a property document this returns quietly and writes no file. Board 3 writes
// "Board3_Properties.XML"; the index in the name keeps boards from overwriting each other's file.
void KorvaBoard::savePropertiesFile() {
  if (!propertiesXML_) return;
  std::string name = fmt::format("Board{}_Properties.XML", m_board_id);
  std::string folder;
  std::filesystem::path path =
      getSystemXMLFolder(folder) == 0 ? std::filesystem::path(folder) / name : std::filesystem::path(name);
  if (!xpugi::saveDocumentFile(*propertiesXML_, path.string(), true))
    throw std::runtime_error("cannot write " + path.string());
  // The owner's write permission is added so that a later save can replace the file. A failure
  // here goes into ec and is ignored, because the content is already written by then.
  std::error_code ec;
  std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add, ec);
}
