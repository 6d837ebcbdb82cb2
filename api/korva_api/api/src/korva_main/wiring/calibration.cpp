// The calibration access of every board, the channels' FPGA scaling the
// update paths write, and what the counters' thresholds and the current
// channels ask of the access; the self-calibration reset and the internal
// calibration source.
#include <cstdint>
#include <memory>

#include "ApiErrorCodes.h"
#include "BackendOf.h"
#include "BoardProp.h"
#include "CalAccess.h"
#include "FpgaLinearScaling.h"
#include "IntCal.h"
#include "SelfCal.h"
#include "WiringUnits.h"
#include "korva_core/Seams.h"

namespace korva_driver::wiring {

// The hardware range of an analog input as the counters' thresholds ask
// for it: the calibrated range (source 2) of the board's access, written
// only when found.
void wireCalibrationAccess() {
  cal::registerCalAccessBackend();
  korva_seams::getHWRangeNode.fill([](int board, int channel, int32_t& rangeIndex, float& rangeValue) {
    const std::shared_ptr<cal::IfCalAccess> access = backendOf(board, &KorvaBoardBackends::getCalAccess);
    if (!access) return static_cast<int>(ERR_INTERNAL_ERROR);
    _sValNode node{rangeIndex, rangeValue};
    const int result = access->getHWRangeNode(board, channel, cal::eHWRBASECAL, node);
    if (result == 0) {
      rangeIndex = node.index;
      rangeValue = node.value;
    }
    return result;
  });
  // Whether a current channel measures through a shunt: the board's
  // calibration access knows its family.
  korva_seams::calAccessUsesShunt.fill([](int board, int channel, bool& flag) {
    const std::shared_ptr<cal::IfCalAccess> access = backendOf(board, &KorvaBoardBackends::getCalAccess);
    if (!access) return static_cast<int>(ERR_INTERNAL_ERROR);
    flag = access->usesShunt(board, channel);
    return static_cast<int>(ERR_NONE);
  });
  korva_seams::SetCalData.fill(&fpga_linear_scaling::SetCalData);
  // The self-calibration document back to the model's default.
  korva_seams::ResetSelfCal.fill(&ResetSelfCal);
  // The internal calibration source of CMD_UPDATE_PARAM_INTCAL.
  korva_seams::ParamUpdateIntCal.fill(&ParamUpdateIntCal);
}

}  // namespace korva_driver::wiring
