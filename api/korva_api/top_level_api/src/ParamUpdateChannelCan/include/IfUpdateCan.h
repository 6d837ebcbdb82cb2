// The CAN bus termination of a board family: the strategy the CAN update
// passes call before they configure a channel.
#pragma once
#include <memory>
#include <string_view>
#include <vector>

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

// The key of the pending strategy list under which an archetype whose
// family sets the termination, but whose updater is not in the library
// yet, is listed ("CanTermination KBT_QUELTA").
inline constexpr const char* kTerminationSlot = "CanTermination";
// Whether a family has registered the updater of the archetype named as
// the board descriptions name it.
bool knowsTerminationUpdater(std::string_view archetypeName);
// The names of the archetypes whose family sets the termination.
std::vector<std::string_view> terminationFamilyNames();

// The termination updater of the board's archetype; empty for an archetype
// without one. Throws "Singleton not instantiated" without a board manager.
std::shared_ptr<IfUpdateCan> createUpdateCan(int board);

}  // namespace param_update_can
