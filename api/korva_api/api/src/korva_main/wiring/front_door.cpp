// The front door's seams: the exports reach the driver start and stop, the
// numeric switch and the string and XML commands through these.
#include <cstdint>

#include "ApiStrCommands.h"
#include "ApiXmlParams.h"
#include "NumericDispatch.h"
#include "WiringUnits.h"
#include "korva_core/Seams.h"
#include "korva_main/KorvaMain.h"
#include "vmpxi_api.h"

namespace korva_driver::wiring {

// Calls none of the driver functions itself: it hands the seams their addresses or captureless
// lambdas, and the numeric wrappers return the callee's result unchanged.
void wireExports() {
  namespace s = korva_seams;
  s::driverInit.fill(&korvaDriverInit);
  s::driverDeInit.fill(&korvaDriverDeInit);
  // The seam takes the command as int, the numeric switch as uint32_t; the cast wraps modulo 2^32,
  // so -1 arrives as 4294967295. Of the four numeric wrappers, only this one has no locked flag to
  // forward.
  s::getParam_i32.fill([](int board, int command, int32_t* value) {
    return InternalGetParam_i32(board, static_cast<uint32_t>(command), value);
  });
  s::setParam_i32.fill([](int board, int command, int32_t value, bool locked) {
    return InternalSetParam_i32(board, static_cast<uint32_t>(command), value, locked);
  });
  s::getParam_i64.fill([](int board, int command, int64_t* value, bool locked) {
    return InternalGetParam_i64(board, static_cast<uint32_t>(command), value, locked);
  });
  s::setParam_i64.fill([](int board, int command, int64_t value, bool locked) {
    return InternalSetParam_i64(board, static_cast<uint32_t>(command), value, locked);
  });
  // wireAvailabilityChecker hands the same function to its checker, so a signature change has to
  // suit both uses.
  s::getParamStruct_str.fill(&InternalGetParamStruct_str);
  s::getParamStructEx_str.fill(&InternalGetParamStructEx_str);
  s::getParamStruct_strLEN.fill(&InternalGetParamStruct_strLEN);
  s::setParamStruct_str.fill(&InternalSetParamStruct_str);
  s::getParamXML_str.fill(&InternalGetParamXML_str);
  s::getParamXML_strLEN.fill(&InternalGetParamXML_strLEN);
  s::setParamXML_str.fill(&InternalSetParamXML_str);
  // The numeric CAN and DMA-UART commands go through the exports.
  s::exportOpenCAN.fill(&VeMaOpenCAN);
  // Not the closeCAN seam, which wireMessageChannels fills with InternalCloseCAN; swapping the two
  // would bypass the export.
  s::exportCloseCAN.fill(&VeMaCloseCAN);
  s::exportStartCAN.fill(&VeMaStartCAN);
  s::exportStopCAN.fill(&VeMaStopCAN);
  // Likewise separate from openDmaUart, which holds InternalOpenDmaUart.
  s::exportOpenDmaUart.fill(&VeMaOpenDmaUart);
  s::exportCloseDmaUart.fill(&VeMaCloseDmaUart);
  s::exportStartDmaUart.fill(&VeMaStartDmaUart);
  s::exportStopDmaUart.fill(&VeMaStopDmaUart);
}

}  // namespace korva_driver::wiring
