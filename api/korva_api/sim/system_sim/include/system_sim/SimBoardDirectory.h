// What the system simulator reads of the library's boards: the board object
// of each index (as the simulated board sees it), the simulation entry of
// the configuration, and the words of the board's record that steer the
// generators and the synchronised start. The library implements it over the
// board manager and the per-board records; tests use a small fake.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "board_sim/BoardSimHost.h"
#include "board_sim/KorvaMCUSim.h"
#include "board_sim/MessageChannelsSim.h"
#include "korva_core/SeamShapes.h"

namespace sim {

// One channel of a board's record, as the generator set-up reads it.
struct SimChannelUse {
  bool used = false;
  std::uint32_t mode = 0;   // AI: the AI mode code
  SimAiInput input;         // AI: the input read instead of the channel's shape
  bool subCounter = false;  // counters: the sub-counter is in use
};

class IfSimBoardDirectory {
 public:
  virtual ~IfSimBoardDirectory() = default;

  // The board object of the index (128 the virtual board); throws
  // std::runtime_error "Singleton not instantiated" without a board manager.
  virtual IfSimBoardHost& host(std::int32_t board) = 0;
  // True while the boards are simulated.
  virtual bool boardsSimulated() const = 0;

  // The simulation entry: 0 auto, 1 preinit, 2 preinit+marker.
  virtual std::int32_t simType(std::int32_t board) const = 0;
  virtual std::string connectorBlock(std::int32_t board) const = 0;
  virtual std::string internalName(std::int32_t board) const = 0;

  virtual SimChannelUse aiChannel(std::int32_t board, std::int32_t channel) const = 0;
  virtual SimChannelUse counterChannel(std::int32_t board, std::int32_t channel) const = 0;
  virtual SimChannelUse boardCounter(std::int32_t board) const = 0;

  // The synchronisation word (1: synchronised group start) and the
  // start-role word (15: the group's leader); none while the record does
  // not carry them.
  virtual std::optional<std::int32_t> syncWord(std::int32_t board) const = 0;
  virtual std::optional<std::int32_t> startRoleWord(std::int32_t board) const = 0;
  // The timing-update strategy's answer; false without a strategy.
  virtual bool isBoardInTimingMode(std::int32_t board) const = 0;
  // The synchronisation-input mode of the board's timing state (1 GPS,
  // 2 PTP, 3 IRIG); none while it is not known.
  virtual std::optional<std::int32_t> syncInputMode(std::int32_t board) const = 0;

  // Rewrites the board's configuration document from its settings; false
  // when that cannot be done here.
  virtual bool updateBoardConfigXML(std::int32_t board) = 0;

  // The board object's side of the board's CAN and UART message channels,
  // valid as long as the directory; null when the board has none, and then
  // the frame operations answer 518. Its UART is the simulator's own when
  // it offers none.
  virtual IfSimMessageHost* messageHost(std::int32_t /*board*/) { return nullptr; }
  // What the board's microcontroller registers need; empty: no MCU.
  virtual McuSimServices mcuServices(std::int32_t /*board*/) { return {}; }
};

}  // namespace sim
