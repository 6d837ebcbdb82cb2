// The default EEPROM documents of the board listing and their storing into
// the board object.
#include "DefaultE2PromLoader.h"

#include <fmt/format.h>

#include <cctype>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BaseEEProm.h"
#include "BoardProp.h"
#include "DocumentCache.h"
#include "E2PromXML.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"
#include "ListingKeptEntries.h"
#include "XMLImportResolver.h"
#include "XMLSupport.h"
#include "signatures/ChannelEepromSignatures.h"
#include "xpugi/serialize.h"

namespace {

constexpr std::uint32_t kNoFeatureSet = 0xFFFFFFFFu;
constexpr const char* kAllSafeFeatures = "GlobalUsedListing:BoardFeatures/AllSafe";

// A version text: hexadecimal digits, with or without "0x"/"0X", fitting
// 32 bits. Anything else (white space, signs, other letters, an empty
// number) is no version.
std::optional<std::uint32_t> parseDefaultVersionText(const std::string& text) {
  std::size_t at = 0;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) at = 2;
  if (at == text.size()) return std::nullopt;
  std::uint64_t value = 0;
  for (; at < text.size(); ++at) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (!std::isxdigit(c)) return std::nullopt;
    const unsigned digit = std::isdigit(c) ? c - '0' : (std::toupper(c) - 'A' + 10);
    value = value * 16 + digit;
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// The element's text with the white space at its end removed.
std::string defaultVersionText(const pugi::xml_node& element) {
  std::string text = element.text().get();
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

struct DefaultSection {
  const char* section;  // below the listing's root
  const char* element;  // the defaults in the section
  const char* modelPath;
  const char* versionPath;
};
constexpr DefaultSection kBaseDefaults{"BaseEEPromDefault", "BaseEEPROM", "BoardInfo/BaseModel",
                                       "BoardInfo/BaseVersion"};
constexpr DefaultSection kConDefaults{"ConEEPromDefault", "ConEEPROM", "BoardInfo/ConModel", "BoardInfo/ConVersion"};

// The walk over the defaults of one model: the wanted version wins at once;
// otherwise, unless the version must match, the first element of the
// highest version above 0.
bool findListedDefault(const DefaultSection& kind, const std::string& model, const std::string& version,
                       bool bMatchVersion, pugi::xml_node out) {
  pugi::xml_document* listing = getBoardListingDocument();
  if (!listing) return false;
  const pugi::xml_node section = selectXPathNode(listing->document_element(), kind.section);
  if (!section) return false;
  const std::optional<std::uint32_t> wanted = parseDefaultVersionText(version);
  if (!wanted) return false;

  // The model goes in as a variable, so no model text can change the query.
  pugi::xpath_variable_set variables;
  variables.set("model", model.c_str());
  const pugi::xpath_query query(fmt::format("./{}[{}=$model]", kind.element, kind.modelPath).c_str(), &variables);
  pugi::xpath_node_set matches = section.select_nodes(query);
  matches.sort();
  if (matches.empty()) return false;

  pugi::xml_node chosen;
  pugi::xml_node candidate;
  std::uint32_t best = 0;
  for (const pugi::xpath_node& match : matches) {
    const pugi::xml_node versionNode = selectXPathNode(match.node(), kind.versionPath);
    if (!versionNode) continue;
    const std::optional<std::uint32_t> listed = parseDefaultVersionText(defaultVersionText(versionNode));
    if (!listed) continue;
    if (*listed == *wanted) {
      chosen = match.node();
      break;
    }
    if (!bMatchVersion && *listed > best) {
      best = *listed;
      candidate = match.node();
    }
  }
  if (!chosen) chosen = bMatchVersion ? pugi::xml_node() : candidate;
  if (!chosen) return false;
  return static_cast<bool>(out.append_copy(chosen));
}

// The resolved defaults of the models met since the driver started: a
// start of many boards of one model finds and resolves the listing's
// default once, and every board gets a copy of it. A default reads nothing
// but the board listing, the model and version texts, the version rule, the
// simulated feature set and the all-safe choice: an entry is kept under
// these, for the listing it was read from. The listing is held, so no other
// listing can take its address; a start over another listing forgets every
// entry. The listing is never changed in place.
class ResolvedDefaults {
 public:
  struct Key {
    std::string model;
    std::string version;
    bool matchVersion = false;
    std::uint32_t featureSet = kNoFeatureSet;  // kNoFeatureSet: the default's own
    bool allSafe = false;
    bool operator==(const Key&) const = default;
  };

  // Copies of the two parts of the default kept under the key into the
  // empty documents, as SplitBaseEEPromXML makes them: nullopt when there
  // is none, else whether the default splits.
  std::optional<bool> copyPartsInto(const pugi::xml_document* listing, const Key& key, pugi::xml_document& master,
                                    pugi::xml_document& selfCal) {
    // Copied out without the lock: boards prepared at once parse their
    // copies at once.
    for (const std::shared_ptr<const Parts>& parts : kept_.entriesFor(listing)) {
      if (!(parts->key == key)) continue;
      if (!parts->split) return false;
      parts->master->copyInto(master);
      parts->selfCal->copyInto(selfCal);
      return true;
    }
    return std::nullopt;
  }

  // Keeps the parts the resolved default split into (`split`: whether it
  // did) under the key.
  void keep(const Key& key, bool split, const pugi::xml_document& master, const pugi::xml_document& selfCal) {
    std::shared_ptr<const pugi::xml_document> listing;
    cachedListingDocument(&DocumentCache::sharedBoardListing, listing, nullptr);
    if (!listing) return;
    auto parts = std::make_shared<Parts>();
    parts->key = key;
    parts->split = split;
    if (split) {
      parts->master = std::make_unique<const xpugi::KeptDocument>(master);
      parts->selfCal = std::make_unique<const xpugi::KeptDocument>(selfCal);
    }
    kept_.keep(std::move(listing), std::move(parts));
  }

  void clear() { kept_.clear(); }

 private:
  // A default as the boards take it: its master and self-calibration parts.
  struct Parts {
    Key key;
    bool split = false;
    std::unique_ptr<const xpugi::KeptDocument> master;
    std::unique_ptr<const xpugi::KeptDocument> selfCal;
  };
  ListingKeptEntries<Parts> kept_;
};

ResolvedDefaults& resolvedDefaults() {
  static ResolvedDefaults defaults;
  return defaults;
}

// Splits the default, which is used up, and stores both parts with the
// source kind.
// The two parts of the board's default into the board, under the source
// kind; 51 (no base document) when the default splits into none.
template <class Parts>
int storeDefaultIntoBoard(KorvaBoard& board, std::int32_t source, Parts&& parts) {
  auto master = std::make_shared<pugi::xml_document>();
  auto selfCal = std::make_shared<pugi::xml_document>();
  if (!parts(*master, *selfCal)) return ERROR_BASEEEPROM_FILE_NULL;
  board.setBaseE2PromXML(std::move(master), source);
  board.setSelfCalE2PromXML(std::move(selfCal), source);
  return ERR_NONE;
}

}  // namespace

bool DefaultE2PromLoader::FindDefaultBaseEEPromXML(const KorvaBoard& board, bool bMatchVersion,
                                                   pugi::xml_document& out) const {
  korva_trace::DefaultBaseEEPromTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                            "DefaultE2PromLoader::FindDefaultBaseEEPromXML", board.getBoardId(),
                                            bMatchVersion);
  const BOARD_PROP* record = board.getRawBoard();
  if (!record) return false;
  return findBaseEEPromDefault(fmt::format("{:08X}", record->TypeInfo.BaseModel),
                               fmt::format("{:05X}", record->TypeInfo.BaseVersion), bMatchVersion, out);
}

bool DefaultE2PromLoader::findBaseEEPromDefault(const std::string& model, const std::string& version,
                                                bool bMatchVersion, pugi::xml_node out) const {
  return findListedDefault(kBaseDefaults, model, version, bMatchVersion, out);
}

bool DefaultE2PromLoader::findConEEPromDefault(const std::string& model, const std::string& version, bool bMatchVersion,
                                               pugi::xml_node out) const {
  return findListedDefault(kConDefaults, model, version, bMatchVersion, out);
}

bool DefaultE2PromLoader::resolveImports(pugi::xml_document& document) const {
  const pugi::xml_node root = document.document_element();
  if (!root) return false;
  XMLImportResolver resolver;
  if (const pugi::xml_node variables = root.child("Variable")) resolver.addDocument(variables, "Variable");
  if (pugi::xml_document* listing = getBoardListingDocument())
    resolver.addDocument(listing->document_element().child("GlobalUsedListing"), "GlobalUsedListing");
  try {
    return resolver.resolve(root);
  } catch (const std::exception& error) {
    KORVA_LOG(LogDeveloperDebug, "the imports of a default EEPROM document do not resolve: {}", error.what());
    return false;
  }
}

bool DefaultE2PromLoader::importAllSafeFeatures(pugi::xml_document& document, bool skip) const {
  if (skip) return true;
  const pugi::xml_node root = document.document_element();
  if (!root) return false;
  pugi::xml_node features = root.child("BoardFeatures");
  if (!features) return false;
  const pugi::xml_node importFrom = features.child("ImportFrom");
  if (!importFrom) return false;
  pugi::xml_node moved = features.append_copy(importFrom);
  if (!moved || !features.remove_child(importFrom)) return false;
  return setAttributeValue(moved, "src", kAllSafeFeatures);
}

bool DefaultE2PromLoader::resolvedPartsOf(const KorvaBoard& board, bool bMatchVersion, std::uint32_t featureSet,
                                          bool allSafe, pugi::xml_document& master, pugi::xml_document& selfCal) const {
  const BOARD_PROP* record = board.getRawBoard();
  if (!record) return false;
  const ResolvedDefaults::Key key{fmt::format("{:08X}", record->TypeInfo.BaseModel),
                                  fmt::format("{:05X}", record->TypeInfo.BaseVersion), bMatchVersion, featureSet,
                                  allSafe};
  if (const std::optional<bool> kept =
          resolvedDefaults().copyPartsInto(getBoardListingDocument(), key, master, selfCal))
    return *kept;
  pugi::xml_document out;
  if (!FindDefaultBaseEEPromXML(board, bMatchVersion, out) || !out.document_element()) return false;
  if (featureSet != kNoFeatureSet) {
    pugi::xml_node node = out.document_element().child("BoardInfo").child("SelfCal").child("FeatureSet");
    if (node) node.text().set(fmt::format("{:08X}", featureSet).c_str());
  }
  if (!importAllSafeFeatures(out, !allSafe) || !resolveImports(out)) return false;
  const bool split = SplitBaseEEPromXML(std::move(out), master, selfCal);
  resolvedDefaults().keep(key, split, master, selfCal);
  return split;
}

int DefaultE2PromLoader::loadIntoBoard(KorvaBoard& board, bool simulated, bool bMatchVersion) const {
  if (board.getBaseE2PromXML()) return ERR_INTERNAL_ERROR;
  // The feature set of a simulated board replaces the default's.
  const std::uint32_t featureSet = simulated ? board.getFeatureSet() : kNoFeatureSet;
  return storeDefaultIntoBoard(board, simulated ? E2PromSourceSimulation : E2PromSourceDefault,
                               [&](pugi::xml_document& master, pugi::xml_document& selfCal) {
                                 return resolvedPartsOf(board, bMatchVersion, featureSet, false, master, selfCal);
                               });
}

int DefaultE2PromLoader::loadSafeDefaultIntoBoard(KorvaBoard& board) const {
  if (board.getBaseE2PromXML()) return ERR_INTERNAL_ERROR;
  return storeDefaultIntoBoard(board, E2PromSourceSafeDefault,
                               [&](pugi::xml_document& master, pugi::xml_document& selfCal) {
                                 return resolvedPartsOf(board, false, kNoFeatureSet, true, master, selfCal);
                               });
}

int DefaultE2PromLoader::loadIntoBoard(int board, bool simulated, bool bMatchVersion) const {
  return loadIntoBoard(*getBoardMgr().boardAt(board), simulated, bMatchVersion);
}

int DefaultE2PromLoader::loadSafeDefaultIntoBoard(int board) const {
  return loadSafeDefaultIntoBoard(*getBoardMgr().boardAt(board));
}

void forgetResolvedDefaultEEProms() { resolvedDefaults().clear(); }
