// The simulator's view of the library's boards: board objects of the board
// manager, the per-board records and the configuration's simulation entries,
// and the board objects' side of the boards' message channels.
#pragma once
#include <array>
#include <functional>
#include <memory>

#include "system_sim/SimBoardDirectory.h"

namespace sim {

class LibraryBoardDirectory final : public IfSimBoardDirectory {
 public:
  // `simulated` tells whether the boards are simulated at the moment.
  explicit LibraryBoardDirectory(std::function<bool()> simulated);
  ~LibraryBoardDirectory() override;

  IfSimBoardHost& host(std::int32_t board) override;
  bool boardsSimulated() const override;
  std::int32_t simType(std::int32_t board) const override;
  std::string connectorBlock(std::int32_t board) const override;
  std::string internalName(std::int32_t board) const override;
  SimChannelUse aiChannel(std::int32_t board, std::int32_t channel) const override;
  SimChannelUse counterChannel(std::int32_t board, std::int32_t channel) const override;
  SimChannelUse boardCounter(std::int32_t board) const override;
  std::optional<std::int32_t> syncWord(std::int32_t board) const override;
  std::optional<std::int32_t> startRoleWord(std::int32_t board) const override;
  bool isBoardInTimingMode(std::int32_t board) const override;
  std::optional<std::int32_t> syncInputMode(std::int32_t board) const override;
  bool updateBoardConfigXML(std::int32_t board) override;
  IfSimMessageHost* messageHost(std::int32_t board) override;
  McuSimServices mcuServices(std::int32_t board) override;

 private:
  class BoardHost;
  class MessageHost;
  std::function<bool()> simulated_;
  std::array<std::unique_ptr<BoardHost>, 129> hosts_;
  std::array<std::unique_ptr<MessageHost>, 129> messageHosts_;
};

}  // namespace sim
