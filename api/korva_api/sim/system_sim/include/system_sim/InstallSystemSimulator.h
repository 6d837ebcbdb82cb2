// The system simulator as the library's start and wiring use it: its
// creation and release with the driver, the simulator entries of
// device-access mode 0, the hand-over of the simulated boards, and the
// "api/KorvaSystemSim" commands. What it reads of a board that the record
// and the board objects do not offer yet comes through seams (SeamList.def).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace pugi {
class xml_node;
}
class IfSimDeviceEntries;

namespace sim {

// Creates the simulator over the board manager's boards (after the board
// manager) and releases it (before the board manager).
void createSystemSimulator();
void releaseSystemSimulator();
// The simulator's entries behind device-access mode 0 (the wiring installs
// the simulator's device access over them); one set for the process.
std::shared_ptr<IfSimDeviceEntries> simulatorDeviceEntries();
// Switches the device access to the simulator, rebinds the board objects
// and builds `count` simulated boards; returns the count.
int installSimulatedBoards(int count);
// "api/KorvaSystemSim/SimBehaviour": board n, CAN FD channel m or all (-1).
int describeBoard(int board, int channel, const pugi::xml_node& behaviour);
// The same for AI channel m or all (-1): the AI models (KorvaSystemSim::setAiBehaviour).
int describeAiChannels(int board, int channel, const pugi::xml_node& behaviour);

// The "api/KorvaSystemSim/1WireDevice" setter: a policy key, or
// "BoardId{n}/AI{m}" with an adapter name or a device list. 0, 100007,
// 120012, or the board check's code.
int setSystemSim1WireDevice(const std::string& cmd, const std::string& mode);

}  // namespace sim
