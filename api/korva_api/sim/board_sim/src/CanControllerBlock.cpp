#include "board_sim/CanControllerBlock.h"

#include "board_sim/KorvaCanFDSim.h"

namespace sim {

CanControllerBlock* CanControllerBlock::of(const KorvaBoardSim& board) {
  return dynamic_cast<CanControllerBlock*>(board.block(kName));
}

CanControllerBlock::~CanControllerBlock() {
  if (model_) model_->detachBoard();
}

void CanControllerBlock::bind(SimBoardContext& board) {
  board_ = &board;
  createModel();
}

void CanControllerBlock::resetPeripherals() { createModel(); }

void CanControllerBlock::createModel() {
  if (!board_) return;
  // The old model lets go of its registers before the new one claims them,
  // even when someone still holds a reference to it.
  if (model_) model_->detachBoard();
  switch (board_->archetype()) {
    case kArchetypeNetworkNode:
      model_ = std::make_shared<SocketCanSim>();
      break;
    case kArchetypeCanFd:
      model_ = std::make_shared<KorvaCanFDSim>();
      break;
    default:
      model_ = std::make_shared<KorvaCANSim>();
      break;
  }
  model_->attachBoard(*board_);
}

void CanControllerBlock::setSimBehaviour(int channelSelection, const std::vector<std::string>& settings) {
  if (model_) model_->setSimBehaviour(channelSelection, settings);
}

pugi::xml_node CanControllerBlock::describe(pugi::xml_node parent, std::uint32_t channelMask) {
  return model_ ? model_->describe(parent, channelMask) : parent;
}

}  // namespace sim
