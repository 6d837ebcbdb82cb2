// The "Passed" text that sums up a board's check results.
#include <strings.h>

#include "AiChannelAccess.h"
#include "BoardDocuments.h"
#include "HardwareChecksCommon.h"
#include "KorvaBoardMgr.h"
#include "TargetInfo.h"
#include "XMLResults.h"

namespace {

// The stored document's "Passed", "Undone" without one when checks are
// defined, else nothing.
bool partText(int board, int slot, const char* target, std::string& text) {
  // A stored document without a root, as the CAN writer leaves when there are no tests, has no
  // "Passed" and so adds nothing to the summary.
  std::shared_ptr<CheckDocument> stored = storedCheck(board, slot);
  if (stored) {
    pugi::xml_attribute passed = stored->document.document_element().attribute("Passed");
    if (!passed) return false;
    text = passed.value();
    return true;
  }
  if (!definesChecks(board, (std::string("./HardwareCheck[@Target='") + target + "']/*[@Type]").c_str())) return false;
  text = "Undone";
  return true;
}

// One text per channel, read from the slot kAiCheckFirst + channel. A channel whose stored
// document is empty adds no text.
std::vector<std::string> aiTexts(int board, int channel) {
  std::vector<int32_t> channels;
  expandAIChannelList(channels, board, channel);
  std::vector<std::string> texts;
  for (int c : channels) {
    std::shared_ptr<CheckDocument> stored = storedCheck(board, kAiCheckFirst + c);
    if (!stored)
      texts.emplace_back("Undone");
    else if (stored->document.document_element())
      texts.emplace_back(stored->document.document_element().attribute("Passed").value());
  }
  return texts;
}

}  // namespace

// An empty target sums up the parts that are defined or stored and ignores `channel`, taking all
// AI channels instead.
std::string getHardwareCheckPassed(int board, int channel, const std::string& target) {
  if (target.empty()) {
    std::vector<std::string> texts;
    std::string text;
    if (partText(board, kHwCheckCon, "Con", text)) texts.push_back(text);
    if (partText(board, kHwCheckBase, "Base", text)) texts.push_back(text);
    if (partText(board, kCanCheck, "CANBase", text)) texts.push_back(text);
    std::vector<std::string> ai = aiTexts(board, kAllChannels);
    // The AI channels are first reduced to one text, which then counts like any other part.
    if (!ai.empty()) texts.push_back(getOverallResult(ai));
    return getOverallResult(texts);
  }
  // "Base" and "Con" must match as a whole, whereas for AI two letters are enough.
  if (strcasecmp(target.c_str(), "Base") == 0 || strcasecmp(target.c_str(), "Con") == 0) {
    const bool base = strcasecmp(target.c_str(), "Base") == 0;
    std::string text;
    // Neither a result nor a definition gives an empty text here, not "NA".
    return partText(board, base ? kHwCheckBase : kHwCheckCon, base ? "Base" : "Con", text) ? text : std::string();
  }
  if (strncasecmp(target.c_str(), "Ai", 2) == 0) {
    // The channel comes from the argument alone; digits in a target such as "AI3" are not read.
    std::vector<std::string> ai = aiTexts(board, channel);
    return ai.empty() ? "NA" : getOverallResult(ai);
  }
  return "Target Unknown";
}
