// The listing merge of one board: its listing entry's nodes merged in three
// stages, its identification and peripherals added, variables resolved and
// blocks expanded.
#include "ListingMerge.h"

#include <fmt/format.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardDocumentRoot.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardProp.h"
#include "BuildInfo.h"
#include "DataFolders.h"
#include "DescriptionBanner.h"
#include "DescriptionText.h"
#include "DocumentCache.h"
#include "E2PromFacet.h"
#include "KorvaBoardMgr.h"
#include "ListingKeptEntries.h"
#include "ListingKeys.h"
#include "XMLImportResolver.h"
#include "XMLMerge.h"
#include "XMLSupport.h"
#include "korva_core/Seams.h"
#include "signatures/SharedSignatures.h"
#include "signatures/XmlDocumentSignatures.h"
#include "xpugi/serialize.h"
#include "xpugi/text.h"
#include "xpugi/xpath.h"

namespace {
namespace listing_merge {

constexpr std::uint32_t kUnknownBaseModel = 0xFFFFFFFFu;
constexpr std::uint32_t kAnyFeatureSet = 0xFFFFFFFFu;

// Serialises every merge of the process: the board objects of the merged
// boards, their peripheral entries and the board listing's readers.
std::mutex& mergeMutex() {
  static std::mutex mutex;
  return mutex;
}

// Identical boards are resolved once. The import resolution and the block
// expansion read nothing but the merged document, the listing's
// `GlobalUsedListing`, the board's built-in variables and its channel
// configuration; the last two differ from board to board (the built-in
// variables name the board), and a listing that never refers to them gives
// the same result whatever they hold. A finished result is kept under the
// exact content of the merged document and `GlobalUsedListing`, with the
// exact content of each board document its resolution consulted; a board
// that brings the same content of all of these shares it (a merge result
// is only read once made). The
// result's text (its SystemXML copy) is kept with it, so it is printed once
// and written into each board's file. Beside the results it keeps the key
// of the merged document of each listing entry met, under the inputs of
// the merges, so that a further board of the entry finds its result
// without merging. Guarded by the merge mutex, like every merge.
class ResolvedMergeCache {
 public:
  // The content of the nodes, one after the other: every node's type,
  // name, value and attributes, its children and the end of it. Names and
  // values hold no NUL, so two different trees never give the same text.
  static std::string keyOf(std::initializer_list<pugi::xml_node> sources) {
    std::string key;
    key.reserve(kKeyCapacity);
    for (const pugi::xml_node& source : sources) {
      appendContent(key, source);
      key += '\4';
    }
    return key;
  }

  // The board documents a resolution may consult, in the order of their
  // flags in `Result::consulted`.
  struct BoardSources {
    pugi::xml_node builtInVariables;
    pugi::xml_node channelConfiguration;
  };
  static constexpr std::size_t kBoardSources = 2;

  // The result kept under the key for these board documents, with its
  // text; null when there is none. The text is valid until the next keep or
  // clear.
  std::pair<std::shared_ptr<const pugi::xml_document>, const std::string*> find(const std::string& key,
                                                                                const BoardSources& board) const {
    const auto it = results_.find(key);
    if (it == results_.end()) return {nullptr, nullptr};
    const pugi::xml_node sources[kBoardSources] = {board.builtInVariables, board.channelConfiguration};
    std::string contents[kBoardSources];
    bool read[kBoardSources] = {};
    for (const Result& result : it->second) {
      bool same = true;
      for (std::size_t i = 0; i < kBoardSources && same; ++i) {
        if (!result.consulted[i]) continue;
        if (!read[i]) contents[i] = keyOf({sources[i]});
        read[i] = true;
        same = contents[i] == result.contents[i];
      }
      if (!same) continue;
      return {result.document, &result.text};
    }
    return {nullptr, nullptr};
  }

  // Keeps the result with the contents of the board documents its
  // resolution consulted (`consulted`, in the order of BoardSources) and
  // hands back its text, valid as copyOf's.
  const std::string& keep(std::string key, const BoardSources& board, const bool (&consulted)[kBoardSources],
                          std::shared_ptr<const pugi::xml_document> resolved) {
    // A few kinds of board per system: a full cache means changed listings,
    // whose results are not asked for again.
    if (size() >= kMostResults) results_.clear();
    Result result{resolved, xpugi::toString(*resolved, false), {}, {}};
    const pugi::xml_node sources[kBoardSources] = {board.builtInVariables, board.channelConfiguration};
    for (std::size_t i = 0; i < kBoardSources; ++i) {
      result.consulted[i] = consulted[i];
      if (consulted[i]) result.contents[i] = keyOf({sources[i]});
    }
    std::vector<Result>& kept = results_[std::move(key)];
    kept.push_back(std::move(result));
    return kept.back().text;
  }

  // What the three merges of a board read besides the board listing: the
  // listing entry's nodes its identification selects, and the
  // identification itself (the merged document carries it, with the key
  // the listing gives for it). The listing's own sections and the library's
  // revision are the same for every board of one listing.
  struct MergeInputs {
    pugi::xml_node general, baseSubType, conVariantSubType, conSubType;
    std::uint32_t baseModel, baseVersion, conModel, conVersion, featureSet;
    bool operator==(const MergeInputs&) const = default;
  };
  using KeptKey = std::pair<MergeInputs, std::string>;

  // The key of the merged document kept for these inputs of the listing
  // in use, so that a board of a listing entry met before is not merged
  // again (the key is the entry's second): null when there is none.
  std::shared_ptr<const KeptKey> mergedKeyOf(const pugi::xml_document* listing, const MergeInputs& inputs) const {
    for (auto& kept : mergedKeys_.entriesFor(listing))
      if (kept->first == inputs) return std::move(kept);
    return nullptr;
  }

  // Keeps the key of the document merged from the inputs, for the listing
  // in use.
  void keepMergedKey(const MergeInputs& inputs, const std::string& key) {
    std::shared_ptr<const pugi::xml_document> listing;
    cachedListingDocument(&DocumentCache::sharedBoardListing, listing, nullptr);
    mergedKeys_.keep(std::move(listing), std::make_shared<const KeptKey>(inputs, key));
  }

  std::size_t size() const {
    std::size_t count = 0;
    for (const auto& [key, kept] : results_) count += kept.size();
    return count;
  }
  void clear() {
    results_.clear();
    mergedKeys_.clear();
  }

 private:
  static constexpr std::size_t kMostResults = 16;
  // Room for the key of a board description, so that it grows seldom.
  static constexpr std::size_t kKeyCapacity = 64 * 1024;

  // The text with its terminating NUL.
  static void appendTerminated(std::string& out, const char* text) { out.append(text, std::strlen(text) + 1); }

  static void appendNodeHead(std::string& out, const pugi::xml_node& node) {
    out += static_cast<char>('0' + static_cast<int>(node.type()));
    appendTerminated(out, node.name());
    appendTerminated(out, node.value());
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
      out += '\1';
      appendTerminated(out, a.name());
      appendTerminated(out, a.value());
    }
  }

  // Walked without recursion: a deep document costs no stack.
  static void appendContent(std::string& out, const pugi::xml_node& top) {
    if (!top) {
      out += '\3';
      return;
    }
    pugi::xml_node node = top;
    for (;;) {
      appendNodeHead(out, node);
      if (const pugi::xml_node child = node.first_child()) {
        node = child;
        continue;
      }
      out += '\2';
      while (node != top && !node.next_sibling()) {
        node = node.parent();
        out += '\2';
      }
      if (node == top) return;
      node = node.next_sibling();
    }
  }

  struct Result {
    std::shared_ptr<const pugi::xml_document> document;
    std::string text;  // the document without indentation, as SaveXML writes it
    bool consulted[kBoardSources];
    std::string contents[kBoardSources];  // of the consulted board documents
  };
  // Under the content of the merged document and `GlobalUsedListing`: one
  // result per content of the board documents consulted.
  std::unordered_map<std::string, std::vector<Result>> results_;
  // The keys of the merged documents of the listing entries met.
  ListingKeptEntries<KeptKey> mergedKeys_;
};

ResolvedMergeCache& resolvedMergeCache() {
  static ResolvedMergeCache cache;
  return cache;
}

// The subtype queries of one feature set (a query literal), or of every
// feature set.
struct SubTypeQueries {
  std::string base;
  std::string connector;
};
SubTypeQueries queriesOfFeatureSet(const std::string& featureSetLiteral) {
  return {"SubType[@BaseVersion != '' and @FeatureSet=" + featureSetLiteral + "]",
          "SubType[@ConVersion != '' and @FeatureSet=" + featureSetLiteral + "]"};
}
SubTypeQueries queriesOfFeatureSet(std::uint32_t featureSet) {
  return queriesOfFeatureSet(xpugi::xpathLiteral(fmt::format("{:08X}", featureSet)));
}

// The version a subtype applies from: hexadecimal with or without the
// prefix, white space around it allowed; a text that is no number counts
// as 0.
std::uint32_t subTypeVersion(const pugi::xml_node& subType, const char* attribute) {
  return description_text::parseHex(xpugi::trim(subType.attribute(attribute).value())).value_or(0);
}

// The subtype with the greatest version not above `version`; of equal
// versions the later in the listing.
pugi::xml_node selectVersionSubType(const pugi::xml_node& board, const std::string& query, const char* attribute,
                                    std::uint32_t version) {
  pugi::xml_node best;
  std::uint32_t bestVersion = 0;
  for (const pugi::xpath_node& selected : xpugi::selectNodes(board, query)) {
    const std::uint32_t candidate = subTypeVersion(selected.node(), attribute);
    if (candidate > version || (best && candidate < bestVersion)) continue;
    best = selected.node();
    bestVersion = candidate;
  }
  return best;
}

SubTypeQueries subTypeQueriesOfBoard(const pugi::xml_node& board, std::uint32_t featureSet) {
  if (featureSet == kAnyFeatureSet) return {"SubType[@BaseVersion!='']", "SubType[@ConVersion!='']"};
  SubTypeQueries queries = queriesOfFeatureSet(featureSet);
  const pugi::xpath_node_set ofFeatureSet = xpugi::selectNodes(board, queries.base);
  if (ofFeatureSet.empty()) return queriesOfFeatureSet(0);
  if (ofFeatureSet.size() == 1) {
    const pugi::xml_node alias = selectXPathNode(ofFeatureSet.first().node(), "Alias");
    if (alias) return queriesOfFeatureSet(xpugi::xpathLiteral(alias.attribute("FeatureSet").value()));
  }
  return queries;
}

// The board's own KEY for a board the listing cannot place.
void appendUnknownKey(pugi::xml_node parent, const std::pair<const char*, std::string> (&identification)[4]) {
  pugi::xml_node key = parent.append_child("KEY");
  for (const auto& [name, text] : identification) key.append_attribute(name) = text.c_str();
  static constexpr std::pair<const char*, const char*> kUnknownNames[] = {
      {"FamilyName", "KORVA"}, {"Type", "UNKNOWN"}, {"ConBv", "UNKNOWN"}, {"DisplayName", "KORVA-UNKNOWN"}};
  for (const auto& [name, text] : kUnknownNames) xpugi::setText(key.append_child(name), text);
  pugi::xml_node internalId = key.append_child("InternalId");
  xpugi::setText(internalId.append_child("Archetype"), "KBT_UNKNOWN");
  xpugi::setText(internalId.append_child("InternalName"), "korva-unknown");
}

// The peripheral device listing the driver keeps; null when it has none.
std::shared_ptr<const pugi::xml_document> peripheralListing() {
  std::shared_ptr<const pugi::xml_document> listing;
  if (korva_seams::peripheralListing(listing) != 0) listing.reset();
  return listing;
}

// Each peripheral device of the board that the peripheral listing knows
// adds a `Peripherals` element with its EEPROM content; a device's
// `ExtType` first overrides the board's description. A device without
// content of its own takes the listing's default content.
void addPeripheralDevices(std::shared_ptr<pugi::xml_document>& merged, BoardFacetAccess& board) {
  for (E2PromDataProcessorEntry& entry : board.facet<E2PromFacet>().dataProcessors()) {
    const std::shared_ptr<const pugi::xml_document> listing = peripheralListing();
    if (!listing) continue;
    const pugi::xml_node device = selectXPathNode(listing->document_element(),
                                                  fmt::format("Listing/PeripheralDevice[@Model='{:08X}']", entry.id));
    if (!device) continue;
    if (const pugi::xml_node extension = selectXPathNode(device, "ExtType"))
      merged = mergeAllToDocument(merged->document_element(), extension);
    pugi::xml_node peripherals = merged->document_element().append_child("Peripherals");
    if (entry.document) {
      if (const pugi::xml_node content = entry.document->child("EEPROM")) peripherals.append_copy(content);
      continue;
    }
    const pugi::xml_node defaultContent = selectXPathNode(device, "EEPROM");
    entry.document = std::make_shared<pugi::xml_document>();
    if (defaultContent) {
      entry.document->append_copy(defaultContent);
      peripherals.append_copy(defaultContent);
    }
  }
}

}  // namespace listing_merge
}  // namespace

using namespace listing_merge;

std::size_t resolvedMergeResultsKept() {
  std::lock_guard lock(mergeMutex());
  return resolvedMergeCache().size();
}

void forgetResolvedMergeResults() {
  std::lock_guard lock(mergeMutex());
  resolvedMergeCache().clear();
}

bool BoardFromName(pugi::xml_node& general, pugi::xml_node& baseSubType, pugi::xml_node& conVariantSubType,
                   pugi::xml_node& conSubType, const BoardNameParts& boardNameParts, std::uint32_t bv, std::uint32_t cv,
                   std::uint32_t bm, std::uint32_t fs) {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "BoardFromName");
  general = baseSubType = conVariantSubType = conSubType = pugi::xml_node();
  const pugi::xml_document* listing = getBoardListingDocument();
  if (!listing || !listing->document_element()) {
    KORVA_TRACE_LOG(trace, LogOnError, "Unable to Open boardListing.XML");
    return false;
  }
  const pugi::xml_node boards = selectXPathNode(listing->document_element(), "Listing");
  if (!boards) {
    KORVA_TRACE_LOG(trace, LogOnError, "Listing Node not found");
    return false;
  }
  // The names come from the listing: quoted as literals, so that a quote
  // inside a name neither breaks nor changes the query.
  const pugi::xml_node board =
      selectXPathNode(boards, fmt::format("Board[@FamilyName = {} and @BoardName = {} and @BaseModel = '{:08X}']",
                                          xpugi::xpathLiteral(boardNameParts.sFamilyName),
                                          xpugi::xpathLiteral(boardNameParts.sType), bm));
  if (!board) {
    KORVA_TRACE_LOG(trace, LogOnError, "Board not found within Listing Node");
    KORVA_TRACE_LOG(trace, LogOnError, " std::string boardNameParts.sFamilyName = '{}',", boardNameParts.sFamilyName);
    KORVA_TRACE_LOG(trace, LogOnError, " std::string boardNameParts.sType = '{}',", boardNameParts.sType);
    KORVA_TRACE_LOG(trace, LogOnError, " std::string boardNameParts.sConnector = '{}',", boardNameParts.sConnector);
    return false;
  }
  const pugi::xml_node generalNode = selectXPathNode(board, "General");
  if (!generalNode) {
    KORVA_TRACE_LOG(trace, LogOnError, "GeneralNode Node not found");
    return false;
  }
  general = generalNode;

  const SubTypeQueries queries = subTypeQueriesOfBoard(board, fs);
  baseSubType = selectVersionSubType(board, queries.base, "BaseVersion", bv);
  if (!boardNameParts.sConnector.empty())
    conVariantSubType =
        selectXPathNode(board, "SubType[@ConBv=" + xpugi::xpathLiteral(boardNameParts.sConnector) + "]");
  conSubType = selectVersionSubType(board, queries.connector, "ConVersion", cv);
  return true;
}

void initBuiltInVariables(int board, const pugi::xml_node& key) {
  const std::shared_ptr<BoardDocuments> documents = getBoardMgr().partAt<BoardDocuments>(board);
  if (documents->getBuiltInVariablesXMLShared()) return;
  auto variables = std::make_shared<pugi::xml_document>();
  pugi::xml_node root = variables->append_child("__API");
  documents->setBuiltInVariablesXML(variables);
  if (int rc = korva_seams::appendBuiltInVariables(board, root, key); rc != 0 && rc != ERR_FUNCTION_NOT_IMPLEMENTED)
    KORVA_LOG(LogOnError, "board {}: built-in variables: {}", board, getErrorConstantText(rc));
}

std::shared_ptr<const pugi::xml_document> ProcessBoardListing_Merge(int nBoardNo) {
  std::lock_guard lock(mergeMutex());
  korva_trace::BoardNoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ProcessBoardListing_Merge", nBoardNo);
  KorvaBoardMgr& boards = getBoardMgr();
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "{}", descriptionBanner("", "Start Merge"));
  if (nBoardNo < 0 || nBoardNo > kVirtualBoardIndex) {
    KORVA_TRACE_LOG(trace, LogOnError, "Invalid BoardNumber  int nBoardNo = {},", nBoardNo);
    return nullptr;
  }
  // The object at the index whatever the board count: the virtual board 128
  // is merged like a found one.
  BoardDocuments& board = *boards.partAt<BoardDocuments>(nBoardNo);
  // A board whose documents were emptied holds no merge result any more.
  if (std::shared_ptr<const pugi::xml_document> held = board.getMergedListingXMLShared(); rootOf(held)) return held;
  const BOARD_TYPE_INFO& identity = g_boardProps[nBoardNo].TypeInfo;

  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "{}", descriptionBanner("Key2Name ", "Start"));
  const Key2NameInfo names = key2Name(identity.BaseModel, identity.BaseVersion, identity.ConModel, identity.FeatureSet);
  BoardNameParts parts{names.familyName, names.type, names.conVariant};
  std::uint32_t baseModel = identity.BaseModel;
  if (!names.found) {
    KORVA_TRACE_LOG(trace, LogOnError, "Unable to Locate Key2Name - Trying to obtain Unknown Info as minimum");
    parts = {"KORVA", "UNKNOWN", ""};
    baseModel = kUnknownBaseModel;
  }

  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "{}", descriptionBanner("BoardFromName ", "Start"));
  pugi::xml_node general, baseSubType, conVariantSubType, conSubType;
  if (!BoardFromName(general, baseSubType, conVariantSubType, conSubType, parts, identity.BaseVersion,
                     identity.ConVersion, baseModel, identity.FeatureSet)) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Unable to find BoardDetails for given Board");
    return nullptr;
  }

  ResolvedMergeCache& cache = resolvedMergeCache();
  const pugi::xml_document* listing = getBoardListingDocument();
  const pugi::xml_node listingRoot = listing->document_element();
  const pugi::xml_node globalUsedListing = selectXPathNode(listingRoot, "GlobalUsedListing");
  // The copy is for inspection only; a folder that cannot be written does
  // not fail the merge.
  auto finish = [&](std::shared_ptr<const pugi::xml_document> result, const std::string& text) {
    std::string folder;
    if (getSystemXMLFolder(folder) == 0)
      SaveXMLText(text, (std::filesystem::path(folder) / fmt::format("Board{}_MergeResult.XML", nBoardNo)).string());
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "{}", descriptionBanner("", "Merge End"));
    return result;
  };
  auto logMergeBanners = [&] {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "{}", descriptionBanner("Merge1 ", "Start"));
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "{}", descriptionBanner("Merge2 ", "Start"));
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "{}", descriptionBanner("Merge3 ", "Start"));
  };
  auto logResolveBanners = [&] {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "{}", descriptionBanner("ReplaceAllVariables ", "Start"));
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "{}", descriptionBanner("ExpandBlockCnt ", "Start"));
  };

  // A board of a listing entry met before merges to the document kept
  // under this key: where a result is kept for the board's own documents
  // too, the board shares it without merging.
  const ResolvedMergeCache::MergeInputs inputs{general,           baseSubType,         conVariantSubType,
                                               conSubType,        identity.BaseModel,  identity.BaseVersion,
                                               identity.ConModel, identity.ConVersion, identity.FeatureSet};
  const std::shared_ptr<const ResolvedMergeCache::KeptKey> knownKey =
      names.found ? cache.mergedKeyOf(listing, inputs) : nullptr;
  if (knownKey) {
    logMergeBanners();
    initBuiltInVariables(nBoardNo, names.keyNode());
    const ResolvedMergeCache::BoardSources boardSources{board.getConfigSourceRoot(), board.getChannelConfigNode()};
    if (auto [resolved, keptText] = cache.find(knownKey->second, boardSources); resolved) {
      logResolveBanners();
      return finish(std::move(resolved), *keptText);
    }
  }

  if (!knownKey) KORVA_TRACE_LOG(trace, LogDeveloperDebug, "{}", descriptionBanner("Merge1 ", "Start"));
  const std::shared_ptr<pugi::xml_document> baseMerge = mergeAllToDocument(general, baseSubType);
  if (!knownKey) KORVA_TRACE_LOG(trace, LogDeveloperDebug, "{}", descriptionBanner("Merge2 ", "Start"));
  const std::shared_ptr<pugi::xml_document> connectorMerge = mergeAllToDocument(conVariantSubType, conSubType);
  if (!knownKey) KORVA_TRACE_LOG(trace, LogDeveloperDebug, "{}", descriptionBanner("Merge3 ", "Start"));
  std::shared_ptr<pugi::xml_document> merged = mergeAllToDocument(rootOf(baseMerge), rootOf(connectorMerge));
  if (!rootOf(merged)) {
    KORVA_TRACE_LOG(trace, LogOnError, "Error during Merge");
    return nullptr;
  }

  pugi::xml_node root = merged->document_element();
  for (const char* section : {"XMLVersion", "BaseRevision"})
    if (const pugi::xml_node node = selectXPathNode(listingRoot, section)) root.append_copy(node);
  xpugi::setText(root.append_child("APIVersion"), BuildInfo::revision);
  const std::pair<const char*, std::string> identification[4] = {
      {"BaseModel", fmt::format("{:08X}", identity.BaseModel)},
      {"BaseVersion", fmt::format("{:05X}", identity.BaseVersion)},
      {"ConModel", fmt::format("{:08X}", identity.ConModel)},
      {"ConVersion", fmt::format("{:05X}", identity.ConVersion)},
  };
  for (const auto& [name, text] : identification) xpugi::setText(root.append_child(name), text);

  pugi::xml_node key2NameNode = root.append_child("Key2Name");
  key2NameNode.append_attribute("Visible") = "false";
  pugi::xml_node appendedKey;
  if (const pugi::xml_node key = names.keyNode())
    appendedKey = key2NameNode.append_copy(key);
  else
    appendUnknownKey(key2NameNode, identification);
  const pugi::xml_node keyOfBoard = selectXPathNode(root, "Key2Name/KEY");
  initBuiltInVariables(nBoardNo, keyOfBoard);

  // The peripheral devices are the board's own: such a merge is never
  // found by its inputs.
  const bool peripheral = static_cast<bool>(selectXPathNode(root, "BoardSetup/PeripheralSupport"));
  if (peripheral) {
    addPeripheralDevices(merged, *boards.partAt<BoardFacetAccess>(nBoardNo));
    root = merged->document_element();
  }

  std::string cacheKey = ResolvedMergeCache::keyOf({*merged, globalUsedListing});
  // Found again by its inputs only where the board's built-in variables
  // come from the key the listing gives for its identification, as they
  // do on the way above.
  if (names.found && !knownKey && !peripheral && appendedKey && keyOfBoard == appendedKey)
    cache.keepMergedKey(inputs, cacheKey);
  const ResolvedMergeCache::BoardSources boardSources{board.getConfigSourceRoot(), board.getChannelConfigNode()};
  if (auto [resolved, keptText] = cache.find(cacheKey, boardSources); resolved) {
    logResolveBanners();
    return finish(std::move(resolved), *keptText);
  }
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "{}", descriptionBanner("ReplaceAllVariables ", "Start"));
  // One pass of the resolution over the merged document with one board
  // document beside the listing's: whether the pass consulted it.
  auto resolvePass = [&](int pass, const pugi::xml_node& boardDocument, const char* name) {
    XMLImportResolver resolver(pass);
    resolver.addDocument(selectXPathNode(root, "Variable"), "Variable");
    resolver.addDocument(globalUsedListing, "GlobalUsedListing");
    resolver.addDocument(boardDocument, name);
    resolver.resolve(root);
    return resolver.consulted(name);
  };
  bool consulted[ResolvedMergeCache::kBoardSources] = {};
  consulted[0] = resolvePass(0, boardSources.builtInVariables, "__API");

  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "{}", descriptionBanner("ExpandBlockCnt ", "Start"));
  if (!expandBlockCnt(root)) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Error On expanding BlockCnt - childs");
    return nullptr;
  }

  consulted[1] = resolvePass(1, boardSources.channelConfiguration, "ChannelConfig");
  std::shared_ptr<const pugi::xml_document> result = std::move(merged);
  const std::string& text = cache.keep(std::move(cacheKey), boardSources, consulted, result);
  return finish(std::move(result), text);
}
