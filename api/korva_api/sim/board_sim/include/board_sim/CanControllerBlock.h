// The block that gives a simulated board its one CAN controller model,
// chosen by the board's archetype each time the board (re)creates its
// peripherals: 18 (network node) SocketCanSim, 20 (CAN FD) KorvaCanFDSim,
// any other KorvaCANSim. A fresh model starts with empty state.
#pragma once
#include <memory>

#include "board_sim/KorvaBoardSim.h"
#include "board_sim/KorvaCANSim.h"

namespace sim {

inline constexpr std::int32_t kArchetypeNetworkNode = 18;
inline constexpr std::int32_t kArchetypeCanFd = 20;

class CanControllerBlock final : public IfBoardSimBlock {
 public:
  static constexpr const char* kName = "can";
  // The block of that name on the board, or null.
  static CanControllerBlock* of(const KorvaBoardSim& board);

  ~CanControllerBlock() override;
  const char* name() const override { return kName; }
  void bind(SimBoardContext& board) override;
  void resetPeripherals() override;
  void setSimBehaviour(int channelSelection, const std::vector<std::string>& settings) override;

  // The current model; callers keep the reference for one call only.
  std::shared_ptr<IfKorvaCANSim> model() const { return model_; }
  // The "cansim" state query: the model's channel elements under `parent`.
  // Throws std::out_of_range where the model does (CAN FD mask above 3).
  pugi::xml_node describe(pugi::xml_node parent, std::uint32_t channelMask);

 private:
  void createModel();
  SimBoardContext* board_ = nullptr;
  std::shared_ptr<IfKorvaCANSim> model_;
};

}  // namespace sim
