// The calibration access of every board, the channels' FPGA scaling the
// update paths write, and what the counters' thresholds and the current
// channels ask of the access; the linearization tables of the RTD and KAD
// range conversions.
#include <cstdint>
#include <memory>

#include "ApiErrorCodes.h"
#include "BackendOf.h"
#include "BoardProp.h"
#include "CalAccess.h"
#include "FpgaLinearScaling.h"
#include "Linearization.h"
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
}

// The RTD bounds of a channel's table and the KAD table steps, which the
// range conversions of the AI items reach through their seams.
void wireLinearizationTables() {
  korva_seams::rtdElectricalBounds.fill(&KorvaLinearization::rtdElectricalBoundsOfBoard);
  korva_seams::rtdPhysicalBounds.fill(&KorvaLinearization::rtdPhysicalBoundsOfBoard);
  korva_seams::kadLinearizedRange.fill(&KorvaLinearization::kadLinearizedRange);
}

}  // namespace korva_driver::wiring
