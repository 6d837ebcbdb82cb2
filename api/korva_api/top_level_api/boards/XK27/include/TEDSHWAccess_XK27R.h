// The TEDS hardware access of the XK27R connector block: the channels'
// 1-Wire lines hang on the block's two DS2482-800 bridges, reached through
// its SC18IM700 UART-to-I2C bridge on the board UART. Before each
// operation the bridge is brought to 115,200 baud and the channel selected.
#pragma once
#include <cstdint>
#include <memory>

#include "TEDSHWAccess.h"

namespace teds {

class TEDSHWAccess_XK27R : public TEDSHWAccessCommon {
 public:
  TEDSHWAccess_XK27R() = default;
  explicit TEDSHWAccess_XK27R(int) {}

  // The bridge at 115,200 baud (switched from 9,600 baud where it does not
  // answer; 200001 when it still does not), then the channel selected on
  // its DS2482-800 with the selection's result.
  int prepareHardware(std::uint32_t boardno, std::uint32_t aichnno) override;
  // A link through the SC18IM700 bridge, the board UART open while it
  // lives.
  std::shared_ptr<IfTEDSHWConnection> getConnection(std::uint32_t boardno, std::uint32_t aichnno) override;
  // No board I2C bus: 0.
  std::int32_t getI2CBusMask(std::uint32_t boardno, std::uint32_t aichnno) override;
};

}  // namespace teds
