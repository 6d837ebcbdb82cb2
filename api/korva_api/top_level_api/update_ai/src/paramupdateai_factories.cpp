// The factories of the AI-side back ends: the AI channel updater, the two
// analog-output views, the ADC-enable and the stream-data-enable updater.
// A name on the pending strategy list (the updaters of the board families
// not built yet) gets the slot's pending stand-in: the AI one keeps the
// board index, answers false to the two questions and 100011 to every other
// operation, except the shunt and the delay compensation refreshes the AI
// setters run after each stored value: those keep the interface's own
// answer (nothing changed, 0), as before the families had an updater. The
// analog-output views come with the analog-output family, which registers
// them under its updater's name.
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

class PendingUpdateAdcEn final : public IfUpdateAdcEn {
 public:
  int updateAdcEn() override { return ERR_FUNCTION_NOT_IMPLEMENTED; }
};

class PendingUpdateStreamDataEn final : public IfUpdateStreamDataEn {
 public:
  int updateStreamDataEn() override { return ERR_FUNCTION_NOT_IMPLEMENTED; }
};

constexpr const char* kNoAiUpdater = "AiUpdate_None";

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

}  // namespace

std::shared_ptr<IfChannelUpdate> createChannelUpdateAI(int board) {
  std::string_view name;
  if (!baseBoardText(board, "Updater/AiUpdateType", name)) return nullptr;
  if (equalsIgnoreCase(name, kNoAiUpdater)) return std::make_shared<ChannelUpdateAI_None>(board);
  return nullptr;
}

std::shared_ptr<IfUpdateAdcEn> createUpdateAdcEn(int board) {
  std::string_view name;
  if (!baseBoardText(board, "Updater/AdcEnUpdateType", name)) return nullptr;
  if (equalsIgnoreCase(name, "AdcEnUpdateAvalonOneReg")) return std::make_shared<UpdateAdcEnAvalonOneReg>(board);
  if (equalsIgnoreCase(name, "AdcEnUpdateAvalonTwoReg")) return std::make_shared<UpdateAdcEnAvalonTwoReg>(board);
  if (equalsIgnoreCase(name, "UpdateAdcEnCyclone3WithAi")) return std::make_shared<UpdateAdcEnCyclone3WithAi>(board);
  if (equalsIgnoreCase(name, "UpdateAdcEnNoneUpdater")) return std::make_shared<UpdateAdcEnNoneUpdater>(board);
  return nullptr;
}

void registerUpdateAiBackends() {
  BackendFactories& f = backendFactories();
  f.channelUpdateAI.registerType(kNoAiUpdater, &createChannelUpdateAI);
  f.channelUpdateAI.setPendingStandIn([](int board) { return std::make_shared<PendingChannelUpdateAI>(board); });
  for (const char* name :
       {"AdcEnUpdateAvalonOneReg", "AdcEnUpdateAvalonTwoReg", "UpdateAdcEnCyclone3WithAi", "UpdateAdcEnNoneUpdater"})
    f.updateAdcEn.registerType(name, &createUpdateAdcEn);
  f.updateAdcEn.setPendingStandIn([](int) { return std::make_shared<PendingUpdateAdcEn>(); });
  f.updateStreamDataEn.setPendingStandIn([](int) { return std::make_shared<PendingUpdateStreamDataEn>(); });
}

}  // namespace paramupdateai
