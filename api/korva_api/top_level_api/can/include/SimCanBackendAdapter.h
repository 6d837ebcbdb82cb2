// The simulator's view of a board's CAN back end: the simulation side of
// the board's CAN entry point, read at every call, so a rebuilt board is
// seen. A written frame joins the loop-back queue only when its channel
// loops its own frames back.
#pragma once
#include "board_sim/MessageChannelsSim.h"

namespace can {

// The view of board 0..128; null for any other index.
sim::IfSimCanBackend* simCanBackendOf(int board);

}  // namespace can
