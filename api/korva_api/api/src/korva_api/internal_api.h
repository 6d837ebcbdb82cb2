// The internal implementations behind the exports. Each export's frame
// calls exactly one of these. They dispatch through one table of function
// pointers: the subsystem that owns a service installs its entry when the
// library loads (numeric dispatch, string router, XML documents, CAN,
// DMA-UART); tests install doubles. An entry nobody has installed answers
// ERR_FUNCTION_NOT_IMPLEMENTED.
#pragma once
#include <cstdint>
#include <string>

#include "vmpxi_api.h"

namespace korva_api {

struct InternalApi {
  // Numeric commands. `locked` is true when the caller holds apiMutex.
  int (*getParam_i32)(int boardNo, int commandId, int32_t* value);
  int (*setParam_i32)(int boardNo, int commandId, int32_t value, bool locked);
  int (*getParam_i64)(int boardNo, int commandId, int64_t* value, bool locked);
  int (*setParam_i64)(int boardNo, int commandId, int64_t value, bool locked);

  // String properties and XML documents. The value of the get forms is both
  // input and output.
  int (*getParamStruct_str)(const std::string& target, const std::string& item, std::string& value);
  int (*getParamStructEx_str)(const std::string& target, const std::string& command, const std::string& arg,
                              std::string& value);
  int (*getParamStruct_strLEN)(const std::string& target, const std::string& item, int32_t* length);
  int (*setParamStruct_str)(const std::string& target, const std::string& item, const std::string& value);
  int (*getParamXML_str)(const std::string& target, const std::string& item, std::string& value);
  int (*getParamXML_strLEN)(const std::string& target, const std::string& item, int32_t* length);
  int (*setParamXML_str)(const std::string& target, const std::string& item, const std::string& value);

  // CAN and CAN FD.
  int (*openCAN)(int boardNo);
  int (*closeCAN)(int boardNo);
  int (*startCAN)(int boardNo, int channelNo);
  int (*stopCAN)(int boardNo, int channelNo);
  int (*errorCntCAN)(int boardNo, int channelNo, int32_t* errorCount);
  int (*freeFramesCAN)(int boardNo, int frameCount);
  int (*readCAN)(int boardNo, BOARD_CAN_FRAME* frames, int maxFrames, int32_t* realFrames);
  int (*readCANEx)(int boardNo, BOARD_CAN_FD_FRAME* frames, int maxFrames, int32_t* realFrames);
  int (*readCANNg)(int boardNo, BOARD_CAN_FD_FRAME_NG* frames, int maxFrames, int32_t* realFrames);
  int (*writeCAN)(int boardNo, BOARD_CAN_FRAME* frames, int frameCount, int32_t* realFrames);
  int (*writeCANEx)(int boardNo, BOARD_CAN_FD_FRAME* frames, int frameCount, int32_t* realFrames);

  // DMA-UART. The write sends exactly `count` bytes of `data`.
  int (*openDmaUart)(int boardNo);
  int (*closeDmaUart)(int boardNo);
  int (*startDmaUart)(int boardNo, int channelNo);
  int (*stopDmaUart)(int boardNo, int channelNo);
  int (*readDmaUart)(int boardNo, void* data, int maxCount, int32_t* realCount);
  int (*readDmaUartRawFrame)(int boardNo, uint64_t* frameAddress, int32_t* realFrames);
  int (*freeDmaUartRawFrame)(int boardNo, int frameCount);
  int (*writeDmaUart)(int boardNo, int channelNo, const uint8_t* data, uint32_t count, int32_t* written);
};

// The process-wide table, filled on first use by installServices. Tests may
// replace entries before their calls; the table is not changed while
// exports run.
InternalApi& internalApi();

// Lets every module that owns a service put its entries into the table
// (each module offers an install function taking the table).
void installServices(InternalApi& api);

// The table with every entry answering ERR_FUNCTION_NOT_IMPLEMENTED.
InternalApi notImplementedApi();

}  // namespace korva_api
