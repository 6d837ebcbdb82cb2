// The board configuration document: the writer walks the board's property
// document and reads every property through the string router; the loader
// sets every element of a configuration document through the router,
// reads the configuration back and sets what differs again.
#include "BoardSaveLoad.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <type_traits>
#include <utility>

#include "AcqBuffer.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommands.h"
#include "BoardDocuments.h"
#include "BoardProp.h"
#include "BoardRings.h"
#include "ConfigurationRead.h"
#include "DataFolders.h"
#include "ErrorMerge.h"
#include "KorvaBoardMgr.h"
#include "KorvaConfig.h"
#include "ValueText.h"
#include "ValueUnit.h"
#include "XMLCompare.h"
#include "XMLSupport.h"
#include "korva_core/BoardGates.h"
#include "korva_core/Seams.h"
#include "signatures/ConfigDocumentSignatures.h"
#include "signatures/SharedSignatures.h"
#include "xpugi/copy.h"
#include "xpugi/serialize.h"
#include "xpugi/text.h"

namespace {

constexpr int kLowestBoard = 0;
constexpr int kHighestBoard = 128;

// ASCII case-insensitive comparison of element and attribute texts.
bool sameWord(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool isBoardNumber(int nBoardNo) { return nBoardNo >= kLowestBoard && nBoardNo <= kHighestBoard; }

std::string configBoardPath(int nBoardNo) { return fmt::format("BoardId{:02d}", nBoardNo); }

// How a property-document node's "Config" attribute puts it into the
// configuration, read once per node.
struct ConfigUse {
  explicit ConfigUse(const pugi::xml_node& node) {
    const pugi::xml_attribute attribute = node.attribute("Config");
    if (!attribute) return;
    const std::string_view value = attribute.value();
    excluded = sameWord(value, "Derived") || sameWord(value, "False");
    readAsProperty = sameWord(value, "True");
  }
  bool excluded = false;        // "Derived" or "False": not in the configuration
  bool readAsProperty = false;  // "True": read as a property even with children
};

std::string resultText(int code) {
  if (code == 0) return "OK";
  return fmt::format("{} {}, {}", code > 0 ? "Error" : "Warning", code, getErrorConstantText(code));
}

// A text goes into the result element when the code is not 0 or the
// documents are verbose; it replaces the element's children.
void applyResultText(int code, pugi::xml_node result, bool verbose) {
  if (!result || (code == 0 && !verbose)) return;
  xpugi::setText(result, resultText(code));
}

// One property-document node's two elements: in the configuration and in
// the result document.
struct TargetPair {
  pugi::xml_node config;
  pugi::xml_node result;
};

void removeFromParent(pugi::xml_node node) {
  if (node && node.parent()) node.parent().remove_child(node);
}

// What the walk of one node tells its parent.
struct NodeOutcome {
  bool written = false;      // walked as a group or property
  bool failedBelow = false;  // a mode or property read failed in the subtree
};

class ConfigWriter {
 public:
  // The API target of a property: a "Signal" of the counter signal sources
  // is read under its "Name".
  static std::string apiPropertyPath(const std::string& path, const pugi::xml_node& node) {
    if (path.find("/CounterSignalSources/") == std::string::npos) return path;
    const std::vector<std::string> segments = splitPath(path);
    const pugi::xml_attribute name = node.parent().attribute("Name");
    if (segments.empty() || segments.back() != "Signal" || !name) return path;
    std::string target;
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) target += segments[i] + "/";
    return target + name.value();
  }

  // Reads one property into its configuration element. A failed read
  // leaves the configuration without the element (a reload could not set
  // an empty value); a value in another kind of unit than the described
  // one drops the property from both documents (`removedBoth`).
  static int processProperty(const std::string& property_path, const pugi::xml_node& node, const TargetPair& pair,
                             bool& removedBoth) {
    korva_trace::ConfigPropertyTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "processProperty", property_path);
    removedBoth = false;
    const std::string target = apiPropertyPath(property_path, node);
    const std::string item = node.name();
    std::string value;
    int code = 0;
    {
      const ConfigurationReadScope saved;
      code = InternalGetParamStruct_str(target, item, value);
    }
    if (code > 0) {
      if (code == ERR_TARGET_UNKNOWN) {
        KORVA_TRACE_LOG(trace, LogOnError,
                        "ProcessParamNode unknown prop:  std::string api_property_path = '{}', std::string "
                        "node_name = '{}',",
                        target, item);
      }
      removeFromParent(pair.config);
      return code;
    }
    const VALUEUNIT parsed = parseValueUnit(value.c_str());
    const pugi::xml_attribute unitAttribute = node.attribute("Unit");
    const uint32_t described = unitAttribute ? unitFromCName(unitAttribute.value()) : UNIT_NONE;
    if (isValidValueUnit(parsed) && described != UNIT_NONE && !isSameUnitKind(parsed, described)) {
      removeFromParent(pair.config);
      removeFromParent(pair.result);
      removedBoth = true;
      return code;
    }
    if (value.find("PARAM_NOT_USED") != std::string::npos) {
      removeFromParent(pair.config);
      return code;
    }
    xpugi::removeChildren(pair.config);
    xpugi::setText(pair.config, value);
    return code;
  }

  // Writes one property-document node and its subtree. With `mapOntoTargets`
  // the node writes into `targets` under `sPropertyPath` itself. `verbose`
  // is the choice of isConfigResultVerbose, read once per document.
  static NodeOutcome processParamNode(const pugi::xml_node& node, TargetPair targets, const std::string& sPropertyPath,
                                      bool mapOntoTargets, bool verbose, int& result) {
    korva_trace::ConfigNodeTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "ProcessParamNode", sPropertyPath);
    NodeOutcome outcome;
    // A value element of a property is a leaf: most nodes end here.
    if (IsLeafNode(node)) return outcome;
    const ConfigUse use(node);
    if (use.excluded) return outcome;

    TargetPair own = targets;
    if (!mapOntoTargets) {
      const bool signal = std::strcmp(node.name(), "Signal") == 0;
      own.config = targets.config.append_child(signal ? node.attribute("Name").value() : node.name());
      if (const pugi::xml_attribute unit = node.attribute("Unit"))
        own.config.append_attribute("Unit").set_value(unit.value());
      own.result = targets.result.append_child(node.name());
    }
    const std::string ownPath = mapOntoTargets ? sPropertyPath : sPropertyPath + "/" + node.name();

    bool childWritten = false;
    bool modeFailed = false;
    std::string mode;
    for (const pugi::xml_node& child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      if (sameWord(child.name(), "Mode")) {
        if (mode.empty() && !modeFailed) {
          const TargetPair modePair{own.config.append_child("Mode"), own.result.append_child("Mode")};
          std::string value;
          const int code = InternalGetParamStruct_str(ownPath, "Mode", value);
          applyResultText(code, modePair.result, verbose);
          if (code > 0) {
            modeFailed = true;
            outcome.failedBelow = true;
          } else {
            mode = value;
          }
          // The configuration holds a mode only as a value a reload can set.
          if (mode.empty()) {
            removeFromParent(modePair.config);
          } else {
            xpugi::setText(modePair.config, mode);
          }
          childWritten = true;
          result = mergeErrorCode(result, code);
        } else if (modeFailed) {
          // Every further mode element repeats the failed read.
          const pugi::xml_node again = own.result.append_child("Mode");
          std::string value;
          const int code = InternalGetParamStruct_str(ownPath, "Mode", value);
          applyResultText(code, again, verbose);
          result = mergeErrorCode(result, code);
        }
        if (mode.empty() || modeFailed) continue;
        if (sameWord(child.attribute("Mode").value(), mode)) {
          const NodeOutcome inner = processParamNode(child, own, ownPath, true, verbose, result);
          outcome.failedBelow = outcome.failedBelow || inner.failedBelow;
        }
        continue;
      }
      const NodeOutcome inner = processParamNode(child, own, ownPath, false, verbose, result);
      childWritten = childWritten || inner.written;
      outcome.failedBelow = outcome.failedBelow || inner.failedBelow;
    }

    bool resultRemoved = false;
    if (!mapOntoTargets && (!childWritten || use.readAsProperty)) {
      const int code = processProperty(sPropertyPath, node, own, resultRemoved);
      if (code > 0) outcome.failedBelow = true;
      if (!resultRemoved) applyResultText(code, own.result, verbose);
    } else if (!mapOntoTargets && own.config && !own.config.first_child()) {
      // A group that kept nothing: a reload would set it as a value.
      removeFromParent(own.config);
    }

    if (!resultRemoved && !mapOntoTargets && (use.readAsProperty || childWritten) && !outcome.failedBelow && !verbose) {
      removeFromParent(own.result);
    }
    outcome.written = true;
    return outcome;
  }
};

constexpr const char* kBoardInfoCopies[] = {
    "BoardInfo/BoardName",           "BoardInfo/SerialNumber",
    "BoardInfo/BaseBoard/BaseModel", "BoardInfo/BaseBoard/BaseVersion",
    "BoardInfo/ConPanel/ConModel",   "BoardInfo/ConPanel/ConVersion",
};

// The members of the board record that a reset to the defaults changes:
// the settings and their update state. The identity, the device handle and
// the open and running flags stay untouched, as the buffer polls read them
// without the API lock.
struct BoardSettingsSnapshot {
  explicit BoardSettingsSnapshot(const BOARD_PROP& record)
      : LogicalResetDone(record.LogicalResetDone),
        AcqProp(record.AcqProp),
        SigRouting(record.SigRouting),
        ClockChain(record.ClockChain),
        ARefChnProp(record.ARefChnProp),
        BdCntChnProp(record.BdCntChnProp),
        ChannelGroups(record.ChannelGroups),
        CntChannelMap(record.CntChannelMap),
        AoConstantValues(record.AoConstantValues),
        AoPatternMemory(record.AoPatternMemory),
        UpdateState(record.UpdateState) {
    std::copy(std::begin(record.SampleRateInfo), std::end(record.SampleRateInfo), std::begin(SampleRateInfo));
    std::copy(std::begin(record.AcqRegisterFields), std::end(record.AcqRegisterFields), std::begin(AcqRegisterFields));
    std::copy(std::begin(record.AiChnProp), std::end(record.AiChnProp), std::begin(AiChnProp));
    std::copy(std::begin(record.DiTypeProp), std::end(record.DiTypeProp), std::begin(DiTypeProp));
    std::copy(std::begin(record.DiChnProp), std::end(record.DiChnProp), std::begin(DiChnProp));
    std::copy(std::begin(record.CntChnProp), std::end(record.CntChnProp), std::begin(CntChnProp));
    std::copy(std::begin(record.CanChnProp), std::end(record.CanChnProp), std::begin(CanChnProp));
    std::copy(std::begin(record.CanFDChnProp), std::end(record.CanFDChnProp), std::begin(CanFDChnProp));
    std::copy(std::begin(record.UartChnProp), std::end(record.UartChnProp), std::begin(UartChnProp));
  }

  void restore(BOARD_PROP& record) const {
    record.LogicalResetDone = LogicalResetDone;
    record.AcqProp = AcqProp;
    std::copy(std::begin(SampleRateInfo), std::end(SampleRateInfo), std::begin(record.SampleRateInfo));
    record.SigRouting = SigRouting;
    record.ClockChain = ClockChain;
    std::copy(std::begin(AcqRegisterFields), std::end(AcqRegisterFields), std::begin(record.AcqRegisterFields));
    std::copy(std::begin(AiChnProp), std::end(AiChnProp), std::begin(record.AiChnProp));
    std::copy(std::begin(DiTypeProp), std::end(DiTypeProp), std::begin(record.DiTypeProp));
    std::copy(std::begin(DiChnProp), std::end(DiChnProp), std::begin(record.DiChnProp));
    std::copy(std::begin(CntChnProp), std::end(CntChnProp), std::begin(record.CntChnProp));
    record.BdCntChnProp = BdCntChnProp;
    std::copy(std::begin(CanChnProp), std::end(CanChnProp), std::begin(record.CanChnProp));
    std::copy(std::begin(CanFDChnProp), std::end(CanFDChnProp), std::begin(record.CanFDChnProp));
    record.ARefChnProp = ARefChnProp;
    std::copy(std::begin(UartChnProp), std::end(UartChnProp), std::begin(record.UartChnProp));
    // Whether the board is present is the manager's, not a setting, and the
    // polls read it without the API lock: everything after it comes back,
    // the flag itself is never written.
    static_assert(offsetof(BOARD_UPDATE_STATE, BoardPresent) == 0 && std::is_trivially_copyable_v<BOARD_UPDATE_STATE>);
    constexpr std::size_t kPresentSize = sizeof(record.UpdateState.BoardPresent);
    std::memcpy(reinterpret_cast<char*>(&record.UpdateState) + kPresentSize,
                reinterpret_cast<const char*>(&UpdateState) + kPresentSize, sizeof(BOARD_UPDATE_STATE) - kPresentSize);
    record.ChannelGroups = ChannelGroups;
    record.CntChannelMap = CntChannelMap;
    record.AoConstantValues = AoConstantValues;
    record.AoPatternMemory = AoPatternMemory;
  }

  bool LogicalResetDone;
  BOARD_ACQUISITION_PROP AcqProp;
  BOARD_SAMPLE_RATE_INFO SampleRateInfo[2];
  BOARD_SIG_ROUTING SigRouting;
  BOARD_CLOCK_CHAIN ClockChain;
  BOARD_REGISTER_FIELD AcqRegisterFields[kAcqRegisterFieldCount];
  BOARD_AI_CHANNEL_PROP AiChnProp[32];
  BOARD_DI_CHANNEL_PROP DiTypeProp[2];
  BOARD_DI_CHANNEL_PROP DiChnProp[64];
  BOARD_CNT_CHANNEL_PROP CntChnProp[16];
  BOARD_AREF_CHANNEL_PROP ARefChnProp;
  BOARD_CNT_CHANNEL_PROP BdCntChnProp;
  BOARD_CAN_CHANNEL_PROP_EX CanChnProp[4];
  BOARD_CANFD_CHANNEL_PROP_EX CanFDChnProp[4];
  BOARD_UART_CHANNEL_PROP_EX UartChnProp[4];
  BOARD_CHANNEL_GROUPS ChannelGroups;
  std::map<std::string, CounterSignalSourceLevels> CntChannelMap;
  std::map<std::string, std::int64_t> AoConstantValues;
  std::map<std::string, AoPatternSetting> AoPatternMemory;
  BOARD_UPDATE_STATE UpdateState;
};

// The block count and size of each ring of the board object: a read of the
// default configuration leaves them as the host set them.
class RingGeometry {
 public:
  explicit RingGeometry(const BoardRings& board) {
    for (std::size_t i = 0; i < board.dmaBufferCount(); ++i) {
      const std::shared_ptr<IfAcqBuffer> ring = board.getDmaBuffer(i);
      rings_.push_back(ring ? Ring{ring->blockCount(), ring->blockSize()} : Ring{});
    }
  }
  // Only what the reset changed is written back.
  void restore(const BoardRings& board) const {
    for (std::size_t i = 0; i < rings_.size() && i < board.dmaBufferCount(); ++i) {
      const std::shared_ptr<IfAcqBuffer> ring = board.getDmaBuffer(i);
      if (!ring) continue;
      if (ring->blockCount() != rings_[i].count) ring->setBlockCount(rings_[i].count);
      if (ring->blockSize() != rings_[i].size) ring->setBlockSize(rings_[i].size);
    }
  }

 private:
  struct Ring {
    std::uint32_t count = 0;
    std::uint32_t size = 0;
  };
  std::vector<Ring> rings_;
};

// ---- the loader ------------------------------------------------------------

// The loader answers what each setting ended in: the code of its set, or,
// where the read-back differed and it was set again, the code of its last
// set. A setting refused because the board acquires (514) is done only
// when the board reads back what the document asks: its answer is then 0,
// otherwise 514 in the load's answer and in its result element.
class ConfigLoader {
 public:
  // The verbose choice is read once for the whole load.
  ConfigLoader() : verbose_(isConfigResultVerbose()) {}

  // Applies one configuration element and its subtree; true when a setting
  // in it failed or its mode setting returned an error.
  bool loadParamNode(const pugi::xml_node& element, pugi::xml_node parentResult, const std::string& parentPath,
                     bool top, bool modeDone, bool acqPropDone) {
    if (IsLeafNode(element)) {
      if (modeDone && sameWord(element.name(), "Mode")) return false;
      const std::string item = element.name();
      std::string value = xpugi::getChildText(element);
      if (sameWord(item, "StartCondition") && sameWord(value, "Auto")) value = "False";
      const int code = InternalSetParamStruct_str(parentPath, item, value);
      record(parentPath, item, code, parentResult.append_child(element.name()));
      return code != 0;
    }
    if (acqPropDone && sameWord(element.name(), "AcqProp")) return false;

    std::string path = parentPath;
    pugi::xml_node ownResult = parentResult;
    if (!top) {
      path = parentPath + "/" + element.name();
      ownResult = parentResult.append_child(element.name());
    }

    bool childModeDone = false;
    // The first child element of each name, as the path query finds it.
    if (const pugi::xml_node mode = element.child("Mode")) {
      childModeDone = true;
      const int code = InternalSetParamStruct_str(path, mode.name(), xpugi::getChildText(mode));
      record(path, mode.name(), code, parentResult.append_child(mode.name()));
      if (code > 0) return true;
    }

    bool failed = false;
    bool childAcqPropDone = false;
    if (const pugi::xml_node acqProp = element.child("AcqProp")) {
      childAcqPropDone = true;
      failed = loadParamNode(acqProp, ownResult, path, false, childModeDone, false);
    }
    for (const pugi::xml_node& child : element.children()) {
      if (child.type() != pugi::node_element) continue;
      if (loadParamNode(child, ownResult, path, false, childModeDone, childAcqPropDone)) failed = true;
    }
    if (!failed && !top && !verbose_) removeFromParent(ownResult);
    return failed;
  }

  // Compares one section of the request with the configuration read back
  // and sets what differs again, at most five times; each setting's text
  // lands in its own element of the section's results.
  void retrySection(const pugi::xml_node& requested, const pugi::xml_node& readBack, const std::string& boardPath,
                    pugi::xml_node sectionResult) {
    std::map<std::string, NodeDifference> differences;
    CompareNodes(requested, readBack, boardPath, 1, differences);
    std::vector<Retry> retries;
    for (auto& [key, difference] : differences) retries.push_back(Retry{key, std::move(difference), 0, false, false});
    // Within a group its mode first: setting a mode resets its siblings.
    std::stable_sort(retries.begin(), retries.end(), [](const Retry& a, const Retry& b) {
      if (a.difference.Target != b.difference.Target) return a.difference.Target < b.difference.Target;
      const bool aMode = sameWord(a.difference.Item, "Mode");
      const bool bMode = sameWord(b.difference.Item, "Mode");
      if (aMode != bMode) return aMode;
      return a.difference.Item < b.difference.Item;
    });
    for (const Retry& retry : retries) retried_.insert(retry.key);
    for (int pass = 0; pass < kRetryPasses && !retries.empty(); ++pass) {
      // A group whose mode is refused takes none of its other settings.
      std::string refusedGroup;
      for (Retry& retry : retries) {
        const std::string& target = retry.difference.Target;
        retry.skipped = !refusedGroup.empty() && (target == refusedGroup || target.starts_with(refusedGroup + "/"));
        if (retry.skipped) continue;
        retry.code = InternalSetParamStruct_str(target, retry.difference.Item, retry.difference.Value);
        retry.set = true;
        if (retry.code > 0 && sameWord(retry.difference.Item, "Mode")) refusedGroup = target;
      }
      std::erase_if(retries, [this, &sectionResult](const Retry& retry) {
        if (retry.code > 0 || retry.skipped) return false;
        settle(retry, sectionResult);
        return true;
      });
    }
    for (const Retry& retry : retries) {
      if (retry.set) settle(retry, sectionResult);
    }
  }

  // Once every section is set again: a refusal while the board acquires
  // of a setting the board reads back as asked is no refusal; the merged
  // answer of every setting, in the order they were applied.
  int finish() {
    int result = ERR_NONE;
    for (Outcome& outcome : outcomes_) {
      if (outcome.code == ERR_DAQ_ALREADY_STARTED && !retried_.contains(outcome.key)) {
        outcome.code = ERR_NONE;
        if (verbose_) {
          applyResultText(ERR_NONE, outcome.result, true);
        } else {
          pruneSettled(outcome.result);
        }
      }
      result = mergeErrorCode(result, outcome.code);
    }
    return result;
  }

 private:
  static constexpr int kRetryPasses = 5;
  struct Retry {
    std::string key;
    NodeDifference difference;
    int code;
    bool skipped = false;
    bool set = false;  // set in at least one pass
  };
  struct Outcome {
    std::string key;  // as the comparison names the setting
    int code;
    pugi::xml_node result;
  };

  void record(const std::string& target, const std::string& item, int code, pugi::xml_node result) {
    applyResultText(code, result, verbose_);
    outcomes_.push_back(Outcome{target + "/" + item, code, result});
  }

  // Terse: the text of a setting that turned out done goes, and so does
  // every group above it (up to its section) left without any text.
  static void pruneSettled(pugi::xml_node result) {
    xpugi::removeChildren(result);
    pugi::xml_node group = result.parent();
    while (group && group.parent() && group.parent().parent() &&
           group.parent().parent().type() != pugi::node_document && !holdsText(group)) {
      pugi::xml_node above = group.parent();
      above.remove_child(group);
      group = above;
    }
  }
  static bool holdsText(const pugi::xml_node& node) {
    for (const pugi::xml_node& child : node.children()) {
      if (child.type() == pugi::node_pcdata && *child.value() != '\0') return true;
      if (child.type() == pugi::node_element && holdsText(child)) return true;
    }
    return false;
  }

  // The last set of a setting decides its answer and its text.
  void settle(const Retry& retry, pugi::xml_node sectionResult) {
    SetTextAtPath(sectionResult, retry.key, 1, resultText(retry.code));
    bool known = false;
    for (Outcome& outcome : outcomes_) {
      if (outcome.key != retry.key) continue;
      outcome.code = retry.code;
      known = true;
    }
    if (!known) outcomes_.push_back(Outcome{retry.key, retry.code, {}});
  }

  bool verbose_;
  std::vector<Outcome> outcomes_;
  std::set<std::string> retried_;
};

}  // namespace

std::vector<std::string> splitPath(const std::string& path) {
  std::vector<std::string> segments;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    if (end > at) segments.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return segments;
}

bool isConfigResultVerbose() { return KorvaConfig::getInstance().isTrue("xml/configresultdocumentverbose"); }

namespace {

// Writes the acquisition and channel sections of the board's configuration
// into `config`, and the read results into `result` unless it is null (the
// read-back of a load compares the configuration only). The configuration
// is the same either way: the walk writes into the two documents side by
// side, and no read depends on the result document. The "Configuration"
// element written, or a null node without a property document or its
// sections; `merged` is the merged code of the mode reads.
pugi::xml_node writeConfigSections(const BoardDocuments& board, int nBoardNo, pugi::xml_document& config,
                                   pugi::xml_document* result, int& merged) {
  merged = ERR_NONE;
  const std::shared_ptr<pugi::xml_document> properties = board.getPropertiesXMLShared();
  if (!properties) return {};
  const pugi::xml_node propertyRoot = properties->document_element();
  if (!propertyRoot) return {};

  pugi::xml_node configuration = config.append_child("Configuration");
  configuration.append_child("Acquisition");
  configuration.append_child("Channel");
  if (result) result->reset(config);
  configuration.append_child("BoardInfo");
  const std::string boardPath = configBoardPath(nBoardNo);
  const bool verbose = isConfigResultVerbose();

  const struct {
    const char* propertySection;
    const char* configSection;
  } sections[] = {{"AcquisitionProperties", "Acquisition"}, {"ChannelProperties", "Channel"}};
  for (const auto& section : sections) {
    const pugi::xml_node source = selectXPathNode(propertyRoot, section.propertySection);
    const TargetPair targets{
        selectXPathNode(configuration, section.configSection),
        result ? selectXPathNode(result->document_element(), section.configSection) : pugi::xml_node()};
    if (!source || !targets.config || (result && !targets.result)) return {};
    ConfigWriter::processParamNode(source, targets, boardPath, true, verbose, merged);
  }
  RemoveDuplicateLeafs(configuration);
  return configuration;
}

}  // namespace

int WriteBoardConfig(int nBoardNo, std::shared_ptr<pugi::xml_document> config,
                     std::shared_ptr<pugi::xml_document> result) {
  const auto board = getBoardMgr().part<BoardDocuments>(nBoardNo);
  if (!isBoardNumber(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  if (!board->getPropertiesXMLShared()) return ERR_INTERNAL_ERROR;
  const bool newConfig = !config;
  const bool newResult = !result;
  if (newConfig) config = std::make_shared<pugi::xml_document>();
  if (newResult) result = std::make_shared<pugi::xml_document>();
  int merged = ERR_NONE;
  const pugi::xml_node configuration = writeConfigSections(*board, nBoardNo, *config, result.get(), merged);
  if (!configuration) return ERR_INTERNAL_ERROR;

  const pugi::xml_node propertyRoot = board->getPropertiesXMLShared()->document_element();
  const pugi::xml_node boardInfo = configuration.child("BoardInfo");
  for (const char* path : kBoardInfoCopies) {
    if (const pugi::xml_node found = selectXPathNode(propertyRoot, path)) xpugi::appendCopy(boardInfo, found, true);
  }

  if (newConfig) board->setBoardConfigXML(config);
  if (newResult) board->setConfigResultXML(result);
  return merged;
}

int BoardSaveParameters(int nBoardNo) { return WriteBoardConfig(nBoardNo, nullptr, nullptr); }

int GetDefaultConfig(int nBoardNo, std::string& sConfig, DefaultConfigUse use) {
  std::shared_ptr<pugi::xml_document> document;
  const int code = GetDefaultConfigDocument(nBoardNo, document, use);
  if (code == ERR_NONE) sConfig = xpugi::documentToString(*document, false);
  return code;
}

int GetDefaultConfigDocument(int nBoardNo, std::shared_ptr<pugi::xml_document>& document, DefaultConfigUse use) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetDefaultConfig", nBoardNo);
  KorvaBoardMgr& manager = getBoardMgr();
  const auto board = manager.part<BoardDocuments>(nBoardNo);
  const auto rings = manager.part<BoardRings>(nBoardNo);
  if (!isBoardNumber(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  // The board goes through its defaults and back: the calls without the
  // API lock, which read its acquisition settings, see neither the
  // defaults nor the restore under way.
  const korva_api::BoardRetirement retirement(nBoardNo);
  BOARD_PROP& record = g_boardProps[nBoardNo];
  std::optional<BoardSettingsSnapshot> snapshot;
  if (nBoardNo != kVirtualBoardIndex) snapshot.emplace(record);
  std::optional<RingGeometry> geometry;
  if (use == DefaultConfigUse::Read) geometry.emplace(*rings);

  const int reset = korva_seams::ResetBoardLogical(nBoardNo, use == DefaultConfigUse::Read);
  const int written = BoardSaveParameters(nBoardNo);
  int code = reset > 0 ? reset : written > 0 ? written : ERR_NONE;
  if (code == ERR_NONE) {
    if (board->hasBoardConfigXML())
      document = board->getBoardConfigXMLShared();
    else
      code = ERR_INTERNAL_ERROR;
  }
  if (snapshot) snapshot->restore(record);
  if (geometry) geometry->restore(*rings);
  return code;
}

int GetLastConfigFileName(int nBoardNo, std::string& sFileName) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetLastConfigFileName", nBoardNo);
  std::string folder;
  getSystemXMLFolder(folder);
  const std::string path = (std::filesystem::path(folder) / fmt::format("Board{}_Config.XML", nBoardNo)).string();
  sFileName.clear();
  pugi::xml_document document;
  if (!document.load_file(path.c_str())) return -ERROR_LAST_CONFIG_NOT_FOUND;
  const pugi::xml_node stored = selectXPathNode(document.document_element(), "BoardInfo/BoardName");
  if (!stored) return -ERROR_LAST_CONFIG_NOT_FOUND;
  std::string current;
  if (InternalGetParamStruct_str(fmt::format("BoardId{}", nBoardNo), "BoardName", current) != ERR_NONE)
    return ERR_INTERNAL_ERROR;
  if (xpugi::getText(stored) != current) return -ERROR_LAST_CONFIG_NOT_FOUND;
  // Boards of one model share their name: where the file and the board
  // both carry a serial number, it must be the board's own as well.
  if (const pugi::xml_node storedSerial = selectXPathNode(document.document_element(), "BoardInfo/SerialNumber")) {
    std::string serial;
    if (InternalGetParamStruct_str(fmt::format("BoardId{}", nBoardNo), "SerialNumber", serial) == ERR_NONE &&
        xpugi::getText(storedSerial) != serial)
      return -ERROR_LAST_CONFIG_NOT_FOUND;
  }
  sFileName = path;
  return ERR_NONE;
}

int BoardLoadParameters(int nBoardNo) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "BoardLoadParameters", nBoardNo);
  const auto board = getBoardMgr().part<BoardDocuments>(nBoardNo);
  if (!isBoardNumber(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  if (!board->hasBoardConfigXML()) return ERR_NONE;
  // Held for the whole load: a board reset during it gives the board a new
  // configuration document and leaves this one as it was, so it is both
  // what is loaded and what the read-back is compared with.
  const std::shared_ptr<const pugi::xml_document> config = board->getBoardConfigXMLShared();
  const std::shared_ptr<const pugi::xml_document>& requested = config;
  const BoardDocuments::ConfigurationLoad loading(board);
  auto results = std::make_shared<pugi::xml_document>();
  pugi::xml_node resultsRoot = results->append_child("Results");
  resultsRoot.append_child("Acquisition");
  resultsRoot.append_child("Channel");
  const std::string boardPath = configBoardPath(nBoardNo);

  ConfigLoader loader;
  for (const char* section : {"Acquisition", "Channel"}) {
    const pugi::xml_node element = selectXPathNode(config->document_element(), section);
    const pugi::xml_node sectionResult = selectXPathNode(resultsRoot, section);
    if (!element || !sectionResult) return ERR_INTERNAL_ERROR;
    if (element.first_child()) loader.loadParamNode(element, sectionResult, boardPath, true, false, false);
  }

  // The read-back is compared by its configuration sections alone.
  auto readBack = std::make_shared<pugi::xml_document>();
  int readBackCode = ERR_NONE;
  (void)writeConfigSections(*board, nBoardNo, *readBack, nullptr, readBackCode);
  for (const char* section : {"Acquisition", "Channel"}) {
    const pugi::xml_node wanted = selectXPathNode(requested->document_element(), section);
    const pugi::xml_node got = selectXPathNode(readBack->document_element(), section);
    if (!wanted) continue;
    loader.retrySection(wanted, got, boardPath, selectXPathNode(resultsRoot, section));
  }
  const int result = loader.finish();
  board->setConfigResultXML(results);
  return result;
}
