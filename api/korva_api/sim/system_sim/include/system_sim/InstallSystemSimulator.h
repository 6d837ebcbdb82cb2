// The system simulator as the library's start and wiring use it: its
// creation and release with the driver, the simulator entries of
// device-access mode 0, the hand-over of the simulated boards, and the
// "api/KorvaSystemSim" commands.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "board_sim/BoardSimHost.h"

namespace pugi {
class xml_node;
}

namespace sim {

// Creates the simulator over the board manager's boards (after the board
// manager) and releases it (before the board manager).
void createSystemSimulator();
void releaseSystemSimulator();
// The simulator's entries behind device-access mode 0.
void installSimulatorDeviceEntries();
// Switches the device access to the simulator, rebinds the board objects
// and builds `count` simulated boards; returns the count.
int installSimulatedBoards(int count);
// "api/KorvaSystemSim/SimBehaviour": board n, CAN FD channel m or all (-1).
int describeBoard(int board, int channel, const pugi::xml_node& behaviour);

// The words of a board's record and the board code the simulator reads
// that the record and board objects do not offer yet. Their owners install
// them; while one is missing the simulator answers as stated.
struct SimBoardRecordHooks {
  // The scan layout of a ring. Missing: no layout, so no generator.
  std::function<std::optional<SimBoardScanLayout>(std::int32_t board, std::int32_t buffer)> scanLayout;
  // Whether the AI record selects a constant signal. Missing: no channel does.
  std::function<bool(std::int32_t board, std::int32_t channel)> aiConstantSignal;
  // The synchronisation and start-role words. Missing: starts and stops
  // answer 513.
  std::function<std::int32_t(std::int32_t board)> syncWord;
  std::function<std::int32_t(std::int32_t board)> startRoleWord;
  // The timing-update strategy's timing mode. Missing: false.
  std::function<bool(std::int32_t board)> isBoardInTimingMode;
  // The timing state's synchronisation-input mode. Missing: unknown, so a
  // third-generation timing board has no time source.
  std::function<std::int32_t(std::int32_t board)> syncInputMode;
  // Rewrites the board's configuration document. Missing: not rewritten.
  std::function<bool(std::int32_t board)> updateBoardConfigXML;
};
SimBoardRecordHooks& simBoardRecordHooks();

// The "api/KorvaSystemSim/1WireDevice" setter: a policy key, or
// "BoardId{n}/AI{m}" with an adapter name or a device list. 0, 100007,
// 120012, or the board check's code.
int setSystemSim1WireDevice(const std::string& cmd, const std::string& mode);

}  // namespace sim
