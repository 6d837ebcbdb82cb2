/* Korva device library: the exported C entry points.
 *
 * Every function returns a 32-bit result code: 0 success, a positive value an
 * error, a negative value a warning. VeMaErrorConstantToString gives the text
 * of a code. Host programs load the library at run time and resolve these
 * names with dlsym. */
#ifndef VMPXI_API_H
#define VMPXI_API_H

#include <stddef.h>
#include <stdint.h>

#if defined(VMPXI_API_BUILD)
#define VMPXI_API_EXPORT __attribute__((visibility("default")))
#else
#define VMPXI_API_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Frame records of the CAN calls: plain little-endian records whose offsets
 * and sizes, padding included, are fixed. "Port" is a CAN channel 0..3 of
 * the board. A status record (identifier 0xFFFFFFFF) carries its kind in
 * data byte 0: kind 1, length 2, a bus fault in byte 1; kind 2, length 5,
 * the channel's error-counter word in bytes 1..4, most significant first. */

/* One classic CAN frame or status record, 48 bytes. */
typedef struct BOARD_CAN_FRAME {
  uint8_t Port;
  uint8_t Reserved0[3];
  uint32_t Id;         /* 11-bit or 29-bit identifier */
  uint32_t DataLength; /* 0..8 */
  uint8_t Data[8];     /* data byte 0 first */
  uint32_t Extended;   /* 1: 29-bit identifier */
  uint32_t Remote;     /* 1: remote frame */
  uint32_t TimeStamp;  /* the channel's time counter, low 32 bits */
  uint32_t Status;     /* low 24 bits of the frame's status word */
  uint8_t Reserved1[4];
  uint64_t TimeStampEx; /* TimeStamp widened to 64 bits per port */
} BOARD_CAN_FRAME, *PBOARD_CAN_FRAME;

/* Frame flags of the CAN FD records. */
#define BOARD_CAN_FLAG_REMOTE 0x1u
#define BOARD_CAN_FLAG_FD 0x2u
#define BOARD_CAN_FLAG_BIT_RATE_SWITCH 0x4u
#define BOARD_CAN_FLAG_ERROR_STATE 0x8u

/* One CAN FD frame (VeMaReadCANEx, VeMaWriteCANEx), 104 bytes. */
typedef struct BOARD_CAN_FD_FRAME {
  uint8_t Port;
  uint8_t Reserved0[3];
  uint32_t Id;
  uint32_t DataLength; /* 0..64 */
  uint32_t Extended;
  uint32_t Flags;     /* BOARD_CAN_FLAG_... */
  uint32_t Reserved1; /* 0 */
  uint32_t Reserved2; /* 0 */
  uint8_t Reserved3[4];
  int64_t TimeStamp; /* 100 ns units since the acquisition start */
  uint8_t Data[64];
} BOARD_CAN_FD_FRAME, *PBOARD_CAN_FD_FRAME;

/* One frame of either core (VeMaReadCANNg), 104 bytes. */
typedef struct BOARD_CAN_FD_FRAME_NG {
  uint8_t CoreKind; /* 0 classic core, 1 CAN FD core */
  uint8_t Port;
  uint8_t Reserved0[2];
  uint32_t Id;
  uint32_t DataLength;
  uint32_t Extended;
  uint32_t Flags;      /* BOARD_CAN_FLAG_...; the classic core sets only REMOTE */
  uint32_t Status;     /* classic core: low 24 bits of the status word */
  int64_t Seconds;     /* time since the acquisition start */
  int32_t Nanoseconds; /* 0..999999999 */
  uint8_t Data[64];
  uint8_t Reserved1[4];
} BOARD_CAN_FD_FRAME_NG, *PBOARD_CAN_FD_FRAME_NG;

/* One byte received on (VeMaReadDmaUart) or to be sent over
 * (VeMaWriteDmaUart, which sends Data alone) a board's DMA-UART, 24 bytes. */
typedef struct BOARD_UART_FRAME {
  uint8_t Data;
  uint8_t Reserved[7];
  uint64_t SyncTime;  /* the time-stamp counter at the latest sync event */
  uint64_t TimeStamp; /* the time-stamp counter at the byte's reception */
} BOARD_UART_FRAME, *PBOARD_UART_FRAME;

#ifdef __cplusplus
#define VMPXI_API_STATIC_ASSERT(condition, text) static_assert(condition, text)
#else
#define VMPXI_API_STATIC_ASSERT(condition, text) _Static_assert(condition, text)
#endif
VMPXI_API_STATIC_ASSERT(sizeof(BOARD_CAN_FRAME) == 48, "BOARD_CAN_FRAME is 48 bytes");
VMPXI_API_STATIC_ASSERT(sizeof(BOARD_CAN_FD_FRAME) == 104, "BOARD_CAN_FD_FRAME is 104 bytes");
VMPXI_API_STATIC_ASSERT(sizeof(BOARD_CAN_FD_FRAME_NG) == 104, "BOARD_CAN_FD_FRAME_NG is 104 bytes");
VMPXI_API_STATIC_ASSERT(offsetof(BOARD_CAN_FRAME, TimeStampEx) == 40, "BOARD_CAN_FRAME time stamp at 40");
VMPXI_API_STATIC_ASSERT(offsetof(BOARD_CAN_FD_FRAME, Data) == 40, "BOARD_CAN_FD_FRAME data at 40");
VMPXI_API_STATIC_ASSERT(offsetof(BOARD_CAN_FD_FRAME_NG, Data) == 36, "BOARD_CAN_FD_FRAME_NG data at 36");
VMPXI_API_STATIC_ASSERT(sizeof(BOARD_UART_FRAME) == 24, "BOARD_UART_FRAME is 24 bytes");
VMPXI_API_STATIC_ASSERT(offsetof(BOARD_UART_FRAME, SyncTime) == 8, "BOARD_UART_FRAME sync time at 8");
VMPXI_API_STATIC_ASSERT(offsetof(BOARD_UART_FRAME, TimeStamp) == 16, "BOARD_UART_FRAME time stamp at 16");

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
/* pData points to nDataCount BOARD_UART_FRAME records; the byte of each is
 * sent. */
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
