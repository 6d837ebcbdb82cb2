/* Korva device library: the exported C entry points.
 *
 * Every function returns a 32-bit result code: 0 success, a positive value an
 * error, a negative value a warning. VeMaErrorConstantToString gives the text
 * of a code. Host programs load the library at run time and resolve these
 * names with dlsym. */
#ifndef VMPXI_API_H
#define VMPXI_API_H

#include <stdint.h>

#if defined(VMPXI_API_BUILD)
#define VMPXI_API_EXPORT __attribute__((visibility("default")))
#else
#define VMPXI_API_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Frame records of the CAN calls. */
typedef struct BOARD_CAN_FRAME BOARD_CAN_FRAME;
typedef struct BOARD_CAN_FD_FRAME BOARD_CAN_FD_FRAME;
typedef struct BOARD_CAN_FD_FRAME_NG BOARD_CAN_FD_FRAME_NG;

/* Life cycle. *pBoardCount receives the number of boards, negative when the
 * boards are simulated. */
VMPXI_API_EXPORT int32_t VeMaDriverInit(int32_t* pBoardCount);
VMPXI_API_EXPORT int32_t VeMaDriverDeInit(void);

/* Text of a result code, "NAME (code)"; valid for the life of the process.
 * Usable before VeMaDriverInit and after VeMaDriverDeInit. */
VMPXI_API_EXPORT const char* VeMaErrorConstantToString(int32_t code);

/* Numeric commands (CMD_ codes). */
VMPXI_API_EXPORT int32_t VeMaGetParam_i32(int32_t nBoardNo, int32_t nCommandId, int32_t* pVal);
VMPXI_API_EXPORT int32_t VeMaSetParam_i32(int32_t nBoardNo, int32_t nCommandId, int32_t nVal);
VMPXI_API_EXPORT int32_t VeMaGetParam_i64(int32_t nBoardNo, int32_t nCommandId, int64_t* pVal);
VMPXI_API_EXPORT int32_t VeMaSetParam_i64(int32_t nBoardNo, int32_t nCommandId, int64_t nVal);

/* String properties: target, item and a value text. */
VMPXI_API_EXPORT int32_t VeMaGetParamStruct_str(const char* Target, const char* Item, char* Var, uint32_t num);
VMPXI_API_EXPORT int32_t VeMaGetParamStructEx_str(const char* target, const char* command, const char* arg, char* val,
                                                  uint32_t val_size);
VMPXI_API_EXPORT int32_t VeMaGetParamStruct_strLEN(const char* Target, const char* Item, int32_t* Len);
VMPXI_API_EXPORT int32_t VeMaSetParamStruct_str(char* Target, char* Item, char* Var);

/* XML documents: an XML target and an XPath item. */
VMPXI_API_EXPORT int32_t VeMaGetParamXML_str(char* Target, char* Item, char* Var, uint32_t num);
VMPXI_API_EXPORT int32_t VeMaGetParamXML_strLEN(const char* Target, const char* Item, int32_t* Len);
VMPXI_API_EXPORT int32_t VeMaSetParamXML_str(char* Target, char* Item, char* Var);

/* CAN and CAN FD. */
VMPXI_API_EXPORT int32_t VeMaOpenCAN(int32_t nBoardNo);
VMPXI_API_EXPORT int32_t VeMaCloseCAN(int32_t nBoardNo);
VMPXI_API_EXPORT int32_t VeMaStartCAN(int32_t nBoardNo, int32_t nChannelNo);
VMPXI_API_EXPORT int32_t VeMaStopCAN(int32_t nBoardNo, int32_t nChannelNo);
VMPXI_API_EXPORT int32_t VeMaErrorCntCAN(int32_t nBoardNo, int32_t nChannelNo, int32_t* pErrorCount);
VMPXI_API_EXPORT int32_t VeMaFreeFramesCAN(int32_t nBoardNo, int32_t nFrameCount);
VMPXI_API_EXPORT int32_t VeMaReadCAN(int32_t nBoardNo, BOARD_CAN_FRAME* pCanFrames, int32_t nMaxFrameCount,
                                     int32_t* nRealFrameCount);
VMPXI_API_EXPORT int32_t VeMaReadCANEx(int32_t nBoardNo, BOARD_CAN_FD_FRAME* pCanFrames, int32_t nMaxFrameCount,
                                       int32_t* nRealFrameCount);
VMPXI_API_EXPORT int32_t VeMaReadCANNg(int32_t nBoardNo, BOARD_CAN_FD_FRAME_NG* pCanFrames, int32_t nMaxFrameCount,
                                       int32_t* nRealFrameCount);
/* Deprecated: return 100017 without touching the buffers. */
VMPXI_API_EXPORT int32_t VeMaReadCANRawFrame(int32_t nBoardNo, void* pUnused1, void* pUnused2);
VMPXI_API_EXPORT int32_t VeMaReadCANRawFrameEx(int32_t nBoardNo, void* pUnused, int32_t nMaxFrameCount, void* pUnused2);
VMPXI_API_EXPORT int32_t VeMaWriteCAN(int32_t nBoardNo, BOARD_CAN_FRAME* pCanFrames, int32_t nFrameCount,
                                      int32_t* nRealFrameCount);
VMPXI_API_EXPORT int32_t VeMaWriteCANEx(int32_t nBoardNo, BOARD_CAN_FD_FRAME* pCanFrames, int32_t nFrameCount,
                                        int32_t* nRealFrameCount);

/* DMA-UART. */
VMPXI_API_EXPORT int32_t VeMaOpenDmaUart(int32_t nBoardNo);
VMPXI_API_EXPORT int32_t VeMaCloseDmaUart(int32_t nBoardNo);
VMPXI_API_EXPORT int32_t VeMaStartDmaUart(int32_t nBoardNo, int32_t nChannelNo);
VMPXI_API_EXPORT int32_t VeMaStopDmaUart(int32_t nBoardNo, int32_t nChannelNo);
VMPXI_API_EXPORT int32_t VeMaReadDmaUart(int32_t nBoardNo, void* pData, int32_t nMaxDataCount, int32_t* nRealDataCount);
VMPXI_API_EXPORT int32_t VeMaReadDmaUartRawFrame(int32_t nBoardNo, uint64_t* pFrameAddress, int32_t* nRealFrameCount);
VMPXI_API_EXPORT int32_t VeMaFreeDmaUartRawFrame(int32_t nBoardNo, int32_t nFrameCount);
VMPXI_API_EXPORT int32_t VeMaWriteDmaUart(int32_t nBoardNo, uint8_t* pData, uint32_t nDataCount, int32_t* nDataWritten);

/* Deprecated: return 100017 at once, reading no argument. */
VMPXI_API_EXPORT int32_t VeMaGetChannelPropCAN(void);
VMPXI_API_EXPORT int32_t VeMaSetChannelPropCAN(void);
VMPXI_API_EXPORT int32_t VeMaGetChannelPropDmaUart(void);
VMPXI_API_EXPORT int32_t VeMaSetChannelPropDmaUart(void);

#ifdef __cplusplus
}
#endif

#endif /* VMPXI_API_H */
