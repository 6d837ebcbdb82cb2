// The CAN bus termination of a board family: the strategy the CAN update
// passes call before they configure a channel.
#pragma once
#include <memory>

namespace param_update_can {

class IfUpdateCan {
 public:
  virtual ~IfUpdateCan() = default;
  // Sets the bus termination of one CAN or CAN FD channel from its
  // "Termination" setting. Library result code.
  virtual int updateTermination(int board, int channel) = 0;
};

// A family's termination updater for the boards of its archetype code,
// entered from the family's registration unit (before main). Always true.
using UpdateCanMaker = std::shared_ptr<IfUpdateCan> (*)();
bool registerUpdateCan(int archetype, UpdateCanMaker maker);

// The termination updater of the board's archetype; empty for an archetype
// without one. Throws "Singleton not instantiated" without a board manager.
std::shared_ptr<IfUpdateCan> createUpdateCan(int board);

}  // namespace param_update_can
