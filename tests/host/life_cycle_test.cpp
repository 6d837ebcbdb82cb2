// The start and stop of the library as a host sees them.
#include "HostLibrary.h"

namespace korva_host {
namespace {

class LifeCycle : public HostTest {};

TEST_F(LifeCycle, ForcedSimulationReportsTheDescribedBoardsNegated) {
  writeConfiguration(simulatedBoards({"<KEY BaseModel='82000001'/>", "<KEY BaseModel='82000002'/>"}));
  Start s = start();
  EXPECT_EQ(s.boards, -2);
  EXPECT_EQ(api().DriverDeInit(), 0);
}

}  // namespace
}  // namespace korva_host
