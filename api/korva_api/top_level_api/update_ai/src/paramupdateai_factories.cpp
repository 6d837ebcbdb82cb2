// The factories of the AI-side back ends: the AI channel updater, the two
// analog-output views, the ADC-enable and the stream-data-enable updater.
// The updaters of the board families that are not built yet stand in as
// pending updaters: they keep the board index, answer false to the two
// questions and 100011 to every other operation, except the shunt and the
// delay compensation refreshes the AI setters run after each stored value:
// those keep the interface's own answer (nothing changed, 0), as before the
// families had an updater.
#include <pugixml.hpp>
#include <string_view>

#include "ApiErrorCodes.h"
#include "BoardDocuments.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "paramupdateai.h"

namespace paramupdateai {
namespace {

class PendingChannelUpdateAI final : public IfChannelUpdate {
 public:
  explicit PendingChannelUpdateAI(int board) : board_(board) {}
  int initFromBoard() override { return ERR_FUNCTION_NOT_IMPLEMENTED; }
  int updateSpecialGain(int) override { return ERR_FUNCTION_NOT_IMPLEMENTED; }
  int updateSpecialOffset(int) override { return ERR_FUNCTION_NOT_IMPLEMENTED; }
  int updateChannel(int) override { return ERR_FUNCTION_NOT_IMPLEMENTED; }
  int postUpdateChannel(int) override { return ERR_FUNCTION_NOT_IMPLEMENTED; }
  int finalizeUpdate() override { return ERR_FUNCTION_NOT_IMPLEMENTED; }
  int updateDataPathDependencies(int) override { return ERR_FUNCTION_NOT_IMPLEMENTED; }
  int getBoardIndex() override { return board_; }
  int resetUpdater() override { return ERR_FUNCTION_NOT_IMPLEMENTED; }
  bool needsUnusedChannelUpdate(int) override { return false; }
  int updateDigitalFilters(int) override { return ERR_FUNCTION_NOT_IMPLEMENTED; }
  bool isHighPassActive(int) override { return false; }

 private:
  int board_;
};

class PendingAOPattern final : public param_update_ao_pattern::IfUpdateAOPattern {
 public:
  int updateAOPatternMemory(int) override { return ERR_FUNCTION_NOT_IMPLEMENTED; }
};

class PendingAoConstValue final : public paramupdateao_const_value::IfUpdateAoConstValue {
 public:
  int updateConstValues() override { return ERR_FUNCTION_NOT_IMPLEMENTED; }
};

class PendingUpdateAdcEn final : public IfUpdateAdcEn {
 public:
  int updateAdcEn() override { return ERR_FUNCTION_NOT_IMPLEMENTED; }
};

class PendingUpdateStreamDataEn final : public IfUpdateStreamDataEn {
 public:
  int updateStreamDataEn() override { return ERR_FUNCTION_NOT_IMPLEMENTED; }
};

// The AI updater names in the order they are tried; the last one is the
// do-nothing updater, the others belong to the board families.
constexpr const char* kFamilyAiUpdaters[] = {
    "AiUpdate_5212_DACC",   "AiUpdate_5212_DSTG",  "AiUpdate_5212_V",        "AiUpdate_4312_DLV",
    "AiUpdate_4312_DLV_32", "AiUpdate_43xx_POWER", "AiUpdate_43xx_POWER_V2", "AiUpdate_43xx_SUB",
    "AiUpdate_MULTI_S1",    "AiUpdate_MULTI_STD",  "AiUpdate_AVALON_DEV",    "AiUpdate_43xx_MULTI",
    "AiUpdate_43xx_ACC",    "AiUpdate_67xx_AO",    "AiUpdate_BRESK",         "AiUpdate_52xx_LV_ACC",
};
constexpr const char* kNoAiUpdater = "AiUpdate_None";
constexpr const char* kAnalogOutputUpdater = "AiUpdate_67xx_AO";

// The key's text as the description holds it (a blank around a name makes
// it a name nobody knows); false without a description or the key.
bool baseBoardText(int board, const char* path, std::string_view& text) {
  getBoardMgr();  // throws without a board manager
  if (board < 0 || board >= kBoardPropCount) return false;
  const pugi::xml_node base = getBoardMgr().partAt<BoardDocuments>(board)->getBaseBoardNode();
  const pugi::xml_node node = base ? base.first_element_by_path(path) : pugi::xml_node();
  if (!node) return false;
  text = node.child_value();
  return true;
}

bool namesAnalogOutput(int board) {
  std::string_view name;
  return baseBoardText(board, "Updater/AiUpdateType", name) && equalsIgnoreCase(name, kAnalogOutputUpdater);
}

}  // namespace

std::shared_ptr<IfChannelUpdate> createChannelUpdateAI(int board) {
  std::string_view name;
  if (!baseBoardText(board, "Updater/AiUpdateType", name)) return nullptr;
  for (const char* family : kFamilyAiUpdaters)
    if (equalsIgnoreCase(name, family)) return std::make_shared<PendingChannelUpdateAI>(board);
  if (equalsIgnoreCase(name, kNoAiUpdater)) return std::make_shared<ChannelUpdateAI_None>(board);
  return nullptr;
}

std::shared_ptr<param_update_ao_pattern::IfUpdateAOPattern> createChannelUpdateAOPattern(int board) {
  return namesAnalogOutput(board) ? std::make_shared<PendingAOPattern>() : nullptr;
}

std::shared_ptr<paramupdateao_const_value::IfUpdateAoConstValue> createChannelUpdateAO(int board) {
  return namesAnalogOutput(board) ? std::make_shared<PendingAoConstValue>() : nullptr;
}

std::shared_ptr<IfUpdateAdcEn> createUpdateAdcEn(int board) {
  std::string_view name;
  if (!baseBoardText(board, "Updater/AdcEnUpdateType", name)) return nullptr;
  if (equalsIgnoreCase(name, "AdcEnUpdateAvalonOneReg")) return std::make_shared<UpdateAdcEnAvalonOneReg>(board);
  if (equalsIgnoreCase(name, "AdcEnUpdateAvalonTwoReg")) return std::make_shared<UpdateAdcEnAvalonTwoReg>(board);
  if (equalsIgnoreCase(name, "UpdateAdcEnCyclone3WithAi")) return std::make_shared<UpdateAdcEnCyclone3WithAi>(board);
  if (equalsIgnoreCase(name, "UpdateAdcEnNoneUpdater")) return std::make_shared<UpdateAdcEnNoneUpdater>(board);
  if (equalsIgnoreCase(name, "UpdateAdcEnBreskUpdater")) return std::make_shared<PendingUpdateAdcEn>();
  return nullptr;
}

std::shared_ptr<IfUpdateStreamDataEn> createUpdateStreamDataEn(int board) {
  std::string_view name;
  if (!baseBoardText(board, "Updater/StreamDataEnUpdateType", name)) return nullptr;
  return equalsIgnoreCase(name, "StreamDataEn_67xx_AO") ? std::make_shared<PendingUpdateStreamDataEn>() : nullptr;
}

void registerUpdateAiBackends() {
  BackendFactories& f = backendFactories();
  for (const char* name : kFamilyAiUpdaters) f.channelUpdateAI.registerType(name, &createChannelUpdateAI);
  f.channelUpdateAI.registerType(kNoAiUpdater, &createChannelUpdateAI);
  f.updateAOPattern.registerType(kAnalogOutputUpdater, &createChannelUpdateAOPattern);
  f.updateAoConstValue.registerType(kAnalogOutputUpdater, &createChannelUpdateAO);
  for (const char* name : {"AdcEnUpdateAvalonOneReg", "AdcEnUpdateAvalonTwoReg", "UpdateAdcEnCyclone3WithAi",
                           "UpdateAdcEnNoneUpdater", "UpdateAdcEnBreskUpdater"})
    f.updateAdcEn.registerType(name, &createUpdateAdcEn);
  f.updateStreamDataEn.registerType("StreamDataEn_67xx_AO", &createUpdateStreamDataEn);
}

}  // namespace paramupdateai
