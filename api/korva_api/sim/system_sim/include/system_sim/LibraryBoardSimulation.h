// What the simulation of the library's boards reads from the board records
// and what the board objects call in the simulator. The board records are
// the library's own, so the simulator reads them directly; the functions
// are public for the code that wires the simulator's services.
#pragma once
#include <cstdint>
#include <functional>

#include "board_sim/MessageChannelsSim.h"

namespace sim {

// The synchronisation word of a board's record: its operation mode (0
// slave, 1 master: the board starts its synchronised group, 3 timing).
// 0 for an index without record.
std::int32_t libraryBoardSyncWord(std::int32_t board);

// The start-role word of a board's record: its external-trigger setting;
// 15 ("False", no external trigger) makes the board the leader of its
// group, a trigger edge (1, 2) a follower. 0 for an index without record.
std::int32_t libraryBoardStartRoleWord(std::int32_t board);

// Resets the simulated peripherals (I2C chips, MCU, UART, CAN) and the
// simulated register blocks of a board (128 the virtual board); nothing for
// an index without a simulated board. The board objects call it whenever
// they reload their description, real or simulated; throws
// std::runtime_error "Singleton not instantiated" without a simulator.
void resetSimulatedBoard(int board);

}  // namespace sim
