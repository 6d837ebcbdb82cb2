// The exported entry points. Services that are not built yet answer
// ERR_FUNCTION_NOT_IMPLEMENTED; the deprecated exports answer
// ERR_FUNCTION_DEPRECATED without reading their arguments.
#include "vmpxi_api.h"

namespace {
constexpr int32_t kNotImplemented = 100011;  // ERR_FUNCTION_NOT_IMPLEMENTED
constexpr int32_t kDeprecated = 100017;      // ERR_FUNCTION_DEPRECATED
constexpr const char* kNotKnown = "ERROR_NOT_KNOWN";
}  // namespace

extern "C" {

int32_t VeMaDriverInit(int32_t*) { return kNotImplemented; }
int32_t VeMaDriverDeInit(void) { return kNotImplemented; }
const char* VeMaErrorConstantToString(int32_t) { return kNotKnown; }

int32_t VeMaGetParam_i32(int32_t, int32_t, int32_t*) { return kNotImplemented; }
int32_t VeMaSetParam_i32(int32_t, int32_t, int32_t) { return kNotImplemented; }
int32_t VeMaGetParam_i64(int32_t, int32_t, int64_t*) { return kNotImplemented; }
int32_t VeMaSetParam_i64(int32_t, int32_t, int64_t) { return kNotImplemented; }

int32_t VeMaGetParamStruct_str(const char*, const char*, char*, uint32_t) { return kNotImplemented; }
int32_t VeMaGetParamStructEx_str(const char*, const char*, const char*, char*, uint32_t) { return kNotImplemented; }
int32_t VeMaGetParamStruct_strLEN(const char*, const char*, int32_t*) { return kNotImplemented; }
int32_t VeMaSetParamStruct_str(char*, char*, char*) { return kNotImplemented; }
int32_t VeMaGetParamXML_str(char*, char*, char*, uint32_t) { return kNotImplemented; }
int32_t VeMaGetParamXML_strLEN(const char*, const char*, int32_t*) { return kNotImplemented; }
int32_t VeMaSetParamXML_str(char*, char*, char*) { return kNotImplemented; }

int32_t VeMaOpenCAN(int32_t) { return kNotImplemented; }
int32_t VeMaCloseCAN(int32_t) { return kNotImplemented; }
int32_t VeMaStartCAN(int32_t, int32_t) { return kNotImplemented; }
int32_t VeMaStopCAN(int32_t, int32_t) { return kNotImplemented; }
int32_t VeMaErrorCntCAN(int32_t, int32_t, int32_t*) { return kNotImplemented; }
int32_t VeMaFreeFramesCAN(int32_t, int32_t) { return kNotImplemented; }
int32_t VeMaReadCAN(int32_t, BOARD_CAN_FRAME*, int32_t, int32_t*) { return kNotImplemented; }
int32_t VeMaReadCANEx(int32_t, BOARD_CAN_FD_FRAME*, int32_t, int32_t*) { return kNotImplemented; }
int32_t VeMaReadCANNg(int32_t, BOARD_CAN_FD_FRAME_NG*, int32_t, int32_t*) { return kNotImplemented; }
int32_t VeMaReadCANRawFrame(int32_t, void*, void*) { return kDeprecated; }
int32_t VeMaReadCANRawFrameEx(int32_t, void*, int32_t, void*) { return kDeprecated; }
int32_t VeMaWriteCAN(int32_t, BOARD_CAN_FRAME*, int32_t, int32_t*) { return kNotImplemented; }
int32_t VeMaWriteCANEx(int32_t, BOARD_CAN_FD_FRAME*, int32_t, int32_t*) { return kNotImplemented; }

int32_t VeMaOpenDmaUart(int32_t) { return kNotImplemented; }
int32_t VeMaCloseDmaUart(int32_t) { return kNotImplemented; }
int32_t VeMaStartDmaUart(int32_t, int32_t) { return kNotImplemented; }
int32_t VeMaStopDmaUart(int32_t, int32_t) { return kNotImplemented; }
int32_t VeMaReadDmaUart(int32_t, void*, int32_t, int32_t*) { return kNotImplemented; }
int32_t VeMaReadDmaUartRawFrame(int32_t, uint64_t*, int32_t*) { return kNotImplemented; }
int32_t VeMaFreeDmaUartRawFrame(int32_t, int32_t) { return kNotImplemented; }
int32_t VeMaWriteDmaUart(int32_t, uint8_t*, uint32_t, int32_t*) { return kNotImplemented; }

int32_t VeMaGetChannelPropCAN(void) { return kDeprecated; }
int32_t VeMaSetChannelPropCAN(void) { return kDeprecated; }
int32_t VeMaGetChannelPropDmaUart(void) { return kDeprecated; }
int32_t VeMaSetChannelPropDmaUart(void) { return kDeprecated; }

}  // extern "C"
