#include "ApiStrCommands.h"

#include <fmt/format.h>

#include <deque>
#include <pugixml.hpp>
#include <vector>

#include "AnswerLength.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiProperties.h"
#include "ApiStrCommandsCheck.h"
#include "ApiXmlParams.h"
#include "ConfigurationRead.h"
#include "MakeTargetString.h"
#include "PropertyTable.h"
#include "RouterTrace.h"
#include "SettingsSnapshot.h"
#include "StringUtils.h"
#include "xpugi/xpugi.h"

namespace {

// A later code replaces the result when the result is success or a warning
// and the code is not success: the first error stays, a later error or
// warning replaces an earlier warning.
int mergeRouterResult(int result, int code) { return (result <= 0 && code != 0) ? code : result; }

bool isChannelSelector(int32_t n) { return n == kAllChannels || n == kChannelGroup; }

void logResult(int result) {
  if (result < 0) {
    KORVA_LOG(LogOnWarning, "{}", getErrorConstantText(result));
  } else if (result > 0) {
    KORVA_LOG(LogOnError, "{}", getErrorConstantText(result));
  }
}

// What a selector becomes under the row's mode: refused, expanded by the
// callback (whose result is the step's result), or passed on unchanged.
int expandSelector(int32_t mode, ListExpander expand, std::vector<int32_t>& list, int32_t first, int32_t second,
                   int32_t selector, int32_t refusedCode) {
  switch (mode) {
    case kSelectorRefused:
      return refusedCode;
    case kSelectorPassed:
      list.assign(1, selector);
      return ERR_NONE;
    case kSelectorExpanded:
      if (expand) return expand(list, first, second);
      return ERR_INTERNAL_ERROR;
    default:
      return ERR_INTERNAL_ERROR;
  }
}

// The boards to visit. An expansion callback's result is the step's
// result: a refused selection is reported, not silently skipped.
int boardStep(const PropertyCallSpec& callEntry, int32_t board, std::vector<int32_t>& boards) {
  boards.clear();
  if (board == kAllBoards) {
    return expandSelector(callEntry.boardMode, callEntry.expandBoards, boards, kAllBoards, 0, kAllBoards,
                          ERR_INVALID_BOARD_NO);
  }
  if (callEntry.expandBoards) return callEntry.expandBoards(boards, board, 0);
  boards.assign(1, board);
  return ERR_NONE;
}

int channelStep(const PropertyCallSpec& callEntry, int32_t board, int32_t channel, std::vector<int32_t>& channels) {
  channels.clear();
  if (isChannelSelector(channel)) {
    return expandSelector(callEntry.channelMode, callEntry.expandChannels, channels, board, channel, channel,
                          ERR_INVALID_CHANNEL_NO);
  }
  if (callEntry.expandChannels) return callEntry.expandChannels(channels, board, channel);
  channels.assign(1, channel);
  return ERR_NONE;
}

template <typename Handler>
Handler handlerOf(const PropertyCallSpec& callEntry) {
  const Handler* handler = std::get_if<Handler>(&callEntry.handler);
  return handler ? *handler : nullptr;
}

struct GetCall {
  const TargetInfo& target;
  const TargetInfo& subTarget;
  const std::string& item;
  const std::string& arg;
  const std::string& input;
};

int callGetter(const PropertyCallSpec& callEntry, const GetCall& call, int32_t b, int32_t c, std::string& Var) {
  switch (callEntry.callForm) {
    case 1:
      if (auto h = handlerOf<GetterForm1>(callEntry)) return h(b, c, Var);
      break;
    case 2:
      if (auto h = handlerOf<GetterForm2>(callEntry)) return h(b, c, call.item.c_str(), Var);
      break;
    case 4:
      if (auto h = handlerOf<GetterForm4>(callEntry)) {
        const TargetInfo target = call.target;
        const TargetInfo subTarget = call.subTarget;
        return h(target, subTarget, call.item.c_str(), Var);
      }
      break;
    case 5:
      if (auto h = handlerOf<GetterForm5>(callEntry)) return h(b, c, call.arg.empty() ? call.input : call.arg, Var);
      break;
    default:
      break;
  }
  return ERR_INTERNAL_ERROR;
}

int callSetter(const PropertyCallSpec& callEntry, const TargetInfo& target, const TargetInfo& subTarget,
               const std::string& item, const std::string& value, int32_t b, int32_t c) {
  switch (callEntry.callForm) {
    case 1:
      if (auto h = handlerOf<SetterForm1>(callEntry)) return h(b, c, value.c_str());
      break;
    case 2:
      if (auto h = handlerOf<SetterForm2>(callEntry)) return h(b, c, item.c_str(), value.c_str());
      break;
    case 4:
      if (auto h = handlerOf<SetterForm4>(callEntry)) {
        const TargetInfo targetCopy = target;
        const TargetInfo subTargetCopy = subTarget;
        return h(targetCopy, subTargetCopy, item.c_str(), value.c_str());
      }
      break;
    default:
      break;
  }
  return ERR_INTERNAL_ERROR;
}

// Records one channel's answer below its board element. False when the
// channel element cannot be created.
bool recordAnswer(pugi::xml_node boardNode, int32_t kind, int32_t channel, const std::string& item, int code,
                  const std::string& Var) {
  pugi::xml_node node = boardNode;
  if (const std::string name = MakeTargetStringChannel(kind, channel); !name.empty()) {
    node = boardNode.append_child(name.c_str());
    if (!node) return false;
  }
  if (code > 0) {
    xpugi::setText(node, getErrorConstantText(code));
    return true;
  }
  pugi::xml_document answer;
  if (!answer.load_string(Var.c_str()) || !answer.document_element()) {
    xpugi::setText(node, Var);
  } else if (StringUtils::equalsNoCase(answer.document_element().name(), item)) {
    xpugi::appendChildCopies(node, answer.document_element(), true);
  } else {
    xpugi::appendCopy(node, answer.document_element(), true);
  }
  return true;
}

int resultDocumentError() {
  KORVA_LOG(LogDeveloperDebug, "Error on Result XML - generation ");
  return ERR_INTERNAL_ERROR;
}

int finishGet(int result, std::string& Var) {
  if (result > 0) Var.clear();
  logResult(result);
  if (result != 0) KORVA_LOG(LogDeveloperDebug, " std::string Var = '{}',", logSafeText(Var));
  return result;
}

constexpr const char* kChannelAllKeywords[] = {"aiall",  "cntall",   "discretall", "boardcntall",
                                               "canall", "canfdall", "uartall"};

}  // namespace

bool isApiLevelKind(int32_t kind) {
  return kind == TargetKind::DriverApi || kind == TargetKind::DriverSys || kind == TargetKind::System ||
         kind == TargetKind::DriverApiConfig || kind == TargetKind::DriverSystemSim;
}

namespace {
thread_local int t_configurationReads = 0;
}  // namespace

ConfigurationReadScope::ConfigurationReadScope() { ++t_configurationReads; }
ConfigurationReadScope::~ConfigurationReadScope() { --t_configurationReads; }
bool isConfigurationRead() { return t_configurationReads > 0; }

int InternalGetParamStructEx_str(const std::string& Target, const std::string& Item, const std::string& arg,
                                 std::string& Var) {
  const router_trace::TextTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "InternalGetParamStructEx_str", Target,
                                      Item, Var);
  const std::string input = Var;
  TargetInfo target;
  TargetInfo subTarget;
  int result = parseStructTarget(Target.c_str(), &target, &subTarget, nullptr);
  if (result == ERR_NONE && isApiLevelKind(subTarget.kind)) {
    return finishGet(getApiLevelProperty(Target, Item, Var), Var);
  }
  PropertyCallSpec callEntry;
  if (result == ERR_NONE) result = lookupPropertyGetter(&callEntry, subTarget.kind, Item.c_str());
  std::vector<int32_t> boards;
  if (result <= 0) result = mergeRouterResult(result, boardStep(callEntry, target.nNo, boards));
  if (result > 0) return finishGet(result, Var);

  const bool documentMode = (target.nNo == kAllBoards || isChannelSelector(subTarget.nNo)) &&
                            (callEntry.boardMode == kSelectorExpanded || callEntry.channelMode == kSelectorExpanded);
  pugi::xml_document document;
  pugi::xml_node root;
  if (documentMode) {
    // The item names the root element where it is a name; a row that
    // matches by prefix or catches all may see any text.
    root = document.append_child(StringUtils::xmlElementNameFor(Item).c_str());
    if (!root) return finishGet(resultDocumentError(), Var);
  }

  const GetCall call{target, subTarget, Item, arg, input};
  std::vector<int32_t> channels;
  for (const int32_t b : boards) {
    pugi::xml_node boardNode;
    if (documentMode) {
      boardNode = root.append_child(("BoardId" + std::to_string(b)).c_str());
      if (!boardNode) return finishGet(resultDocumentError(), Var);
    }
    result = mergeRouterResult(result, channelStep(callEntry, b, subTarget.nNo, channels));
    for (const int32_t c : channels) {
      Var = input;
      const int code = callGetter(callEntry, call, b, c, Var);
      result = mergeRouterResult(result, code);
      if (documentMode && !recordAnswer(boardNode, subTarget.kind, c, Item, code, Var)) {
        return finishGet(resultDocumentError(), Var);
      }
    }
  }
  if (documentMode) Var = xpugi::toString(document, false);
  return finishGet(result, Var);
}

int InternalGetParamStruct_str(const std::string& Target, const std::string& Item, std::string& Var) {
  return InternalGetParamStructEx_str(Target, Item, std::string(), Var);
}

int InternalGetParamStruct_strLEN(const std::string& Target, const std::string& Item, int32_t* Len) {
  const router_trace::LengthTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "InternalGetParamStruct_strLEN", Target,
                                        Item, Len);
  if (!Len) return ERR_PARAM_INVALID;
  std::string text;
  return reportAnswerLength(InternalGetParamStructEx_str(Target, Item, std::string(), text), text, Len);
}

int InternalSetParamStruct_str(const std::string& Target, const std::string& Item, const std::string& Var) {
  const router_trace::TextTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "InternalSetParamStruct_str", Target, Item,
                                      Var);
  TargetInfo target;
  TargetInfo subTarget;
  int result = parseStructTarget(Target.c_str(), &target, &subTarget, nullptr);
  if (result == ERR_NONE && subTarget.kind == TargetKind::ChannelAll) {
    // Every channel kind of the board(s) in turn; each repetition logs its
    // own result.
    const std::string first = firstSegmentOf(target);
    int merged = ERR_NONE;
    for (const char* keyword : kChannelAllKeywords) {
      merged = mergeRouterResult(merged, InternalSetParamStruct_str(first + "/" + keyword, Item, Var));
    }
    return merged;
  }
  if (result == ERR_NONE && isApiLevelKind(subTarget.kind)) {
    result = setApiLevelProperty(Target, Item, Var);
    logResult(result);
    return result;
  }
  PropertyCallSpec callEntry;
  if (result == ERR_NONE) result = lookupPropertySetter(&callEntry, subTarget.kind, Item.c_str());
  std::vector<int32_t> boards;
  if (result <= 0) result = mergeRouterResult(result, boardStep(callEntry, target.nNo, boards));
  if (result > 0) {
    logResult(result);
    return result;
  }
  // Each board's settings as the set found them: a value that one board or
  // channel refuses changes none of them, whatever the handlers stored
  // before the refusal (a warning keeps what was set).
  std::deque<SettingsSnapshot> before;
  std::vector<int32_t> channels;
  for (const int32_t b : boards) {
    result = mergeRouterResult(result, channelStep(callEntry, b, subTarget.nNo, channels));
    before.emplace_back(subTarget.kind, b);
    for (const int32_t c : channels) {
      if (result > 0) break;
      result = mergeRouterResult(result, callSetter(callEntry, target, subTarget, Item, Var, b, c));
    }
    if (result > 0) break;
  }
  if (result > 0) {
    for (auto snapshot = before.rbegin(); snapshot != before.rend(); ++snapshot) snapshot->restore();
  }
  logResult(result);
  return result;
}
