/* A stand-in device library for the loader and the local node: it exports
 * the groups of entry points its build asks for (FAKE_* definitions) and
 * answers from a few fixed texts. Each call it takes is appended as one
 * line to the file $KORVA_FAKE_API_LOG names, so that a test sees what
 * reached the library. $KORVA_FAKE_API_INIT is the answer of
 * VeMaDriverInit (0 when unset); VeMaGetParam_i32 waits while the file
 * $KORVA_FAKE_API_GATE names exists. $KORVA_FAKE_API_VERSION is the
 * "driver/api" "Version" text (unknown when unset), $KORVA_FAKE_API_LONG
 * the length of the "long" answer (1000 when unset) and the base length
 * of "grow" (0 when unset), $KORVA_FAKE_API_RATE every "SampleRate"
 * (unknown when unset). */
#define VMPXI_API_BUILD
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "fake_record.h"
#include "vmpxi_api.h"

enum { kBufferTooSmall = 230001, kTargetUnknown = 100008 };

static void record(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  fakeRecordTo("KORVA_FAKE_API_LOG", format, arguments);
  va_end(arguments);
}

/* "grow" answers a text 100 bytes longer at every read than the length
 * reported before it, so that the size a caller asked for is always short. */
static size_t growReads;

/* The answer for a target and item, or null for an unknown one. */
static const char* answerOf(const char* target, const char* item, char* scratch, size_t size) {
  if (strcmp(target, "driver/api/config/simulation") == 0 && strcmp(item, "mode") == 0) return "SIMMODE_FORCE";
  if (strcmp(target, "driver/api") == 0 && strcmp(item, "Version") == 0) return getenv("KORVA_FAKE_API_VERSION");
  if (strcmp(target, "driver/api") == 0 && strcmp(item, "VersionEx") == 0) return "fake library 9.9";
  if (strcmp(item, "SampleRate") == 0) return getenv("KORVA_FAKE_API_RATE");
  if (strcmp(target, "long") == 0 || strcmp(target, "grow") == 0 || strcmp(target, "longwarning") == 0) {
    const char* longLength = getenv("KORVA_FAKE_API_LONG");
    const size_t base = longLength ? (size_t)atol(longLength) : 0;
    size_t length = strcmp(target, "grow") != 0 ? (longLength ? base : 1000) : base + 100 * (growReads + 1);
    if (length >= size) length = size - 1;
    memset(scratch, 'x', length);
    scratch[length] = '\0';
    return scratch;
  }
  return NULL;
}

/* "longwarning": a long answer that comes with a warning, as the device
   library's firmware check gives one. */
static int32_t answerResult(const char* target) { return strcmp(target, "longwarning") == 0 ? -7 : 0; }

int32_t VeMaDriverInit(int32_t* pBoardCount) {
  record("VeMaDriverInit");
  const char* answer = getenv("KORVA_FAKE_API_INIT");
  /* A count comes back even from a failed start: the caller must not use it. */
  if (pBoardCount) *pBoardCount = -3;
  return answer ? atoi(answer) : 0;
}

int32_t VeMaDriverDeInit(void) {
  record("VeMaDriverDeInit");
  return 0;
}

const char* VeMaErrorConstantToString(int32_t code) {
  static _Thread_local char text[64];
  snprintf(text, sizeof text, "FAKE_CODE (%d)", code);
  return text;
}

int32_t VeMaGetParam_i32(int32_t nBoardNo, int32_t nCommandId, int32_t* pVal) {
  record("VeMaGetParam_i32 %d %d", nBoardNo, nCommandId);
  const char* gate = getenv("KORVA_FAKE_API_GATE");
  if (gate && *gate && access(gate, F_OK) == 0) {
    record("VeMaGetParam_i32 waiting");
    const struct timespec pause = {0, 1000000};
    while (access(gate, F_OK) == 0) nanosleep(&pause, NULL);
  }
  if (pVal) *pVal = 42;
  return 0;
}

int32_t VeMaSetParam_i32(int32_t nBoardNo, int32_t nCommandId, int32_t nVal) {
  record("VeMaSetParam_i32 %d %d %d", nBoardNo, nCommandId, nVal);
  return 0;
}

int32_t VeMaGetParam_i64(int32_t nBoardNo, int32_t nCommandId, int64_t* pVal) {
  (void)nBoardNo, (void)nCommandId, (void)pVal;
  return 0;
}

int32_t VeMaSetParam_i64(int32_t nBoardNo, int32_t nCommandId, int64_t nVal) {
  (void)nBoardNo, (void)nCommandId, (void)nVal;
  return 0;
}

#if !FAKE_WITHOUT_STRUCT_READ
int32_t VeMaGetParamStruct_str(const char* Target, const char* Item, char* Var, uint32_t num) {
  record("VeMaGetParamStruct_str %s %s %u", Target, Item, num);
  static char scratch[1 << 16];
  if (strcmp(Target, "grow") == 0) ++growReads;
  /* Always too small, and its length is unknown. */
  if (strcmp(Target, "nolen") == 0) return kBufferTooSmall;
  const char* answer = answerOf(Target, Item, scratch, sizeof scratch);
  if (!answer) return kTargetUnknown;
  if (strlen(answer) >= num) return kBufferTooSmall;
  memcpy(Var, answer, strlen(answer) + 1);
  return answerResult(Target);
}
#endif

int32_t VeMaGetParamStructEx_str(const char* target, const char* command, const char* arg, char* val,
                                 uint32_t val_size) {
  (void)target, (void)command, (void)arg, (void)val, (void)val_size;
  return 0;
}

int32_t VeMaGetParamStruct_strLEN(const char* Target, const char* Item, int32_t* Len) {
  record("VeMaGetParamStruct_strLEN %s %s", Target, Item);
  static char scratch[1 << 16];
  const char* answer = answerOf(Target, Item, scratch, sizeof scratch);
  if (!answer) return kTargetUnknown;
  *Len = (int32_t)strlen(answer);
  return answerResult(Target);
}

int32_t VeMaSetParamStruct_str(char* Target, char* Item, char* Var) {
  record("VeMaSetParamStruct_str %s %s %s", Target, Item, Var);
  return 0;
}

int32_t VeMaGetParamXML_str(char* Target, char* Item, char* Var, uint32_t num) {
  (void)Target, (void)Item, (void)Var, (void)num;
  return 0;
}

int32_t VeMaGetParamXML_strLEN(const char* Target, const char* Item, int32_t* Len) {
  (void)Target, (void)Item;
  *Len = 0;
  return 0;
}

int32_t VeMaSetParamXML_str(char* Target, char* Item, char* Var) {
  (void)Target, (void)Item, (void)Var;
  return 0;
}

/* The further groups answer 0 and read nothing: only their presence counts. */
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define FAKE_ENTRY(name, parameters) \
  int32_t name parameters { return 0; }

#if FAKE_CLASSIC_CAN
FAKE_ENTRY(VeMaOpenCAN, (int32_t b))
FAKE_ENTRY(VeMaCloseCAN, (int32_t b))
FAKE_ENTRY(VeMaStartCAN, (int32_t b, int32_t c))
FAKE_ENTRY(VeMaStopCAN, (int32_t b, int32_t c))
FAKE_ENTRY(VeMaErrorCntCAN, (int32_t b, int32_t c, int32_t* n))
FAKE_ENTRY(VeMaFreeFramesCAN, (int32_t b, int32_t n))
FAKE_ENTRY(VeMaReadCAN, (int32_t b, BOARD_CAN_FRAME* f, int32_t m, int32_t* n))
FAKE_ENTRY(VeMaWriteCAN, (int32_t b, BOARD_CAN_FRAME* f, int32_t m, int32_t* n))
FAKE_ENTRY(VeMaGetChannelPropCAN, (void))
FAKE_ENTRY(VeMaSetChannelPropCAN, (void))
#endif
#if FAKE_CAN_EX
FAKE_ENTRY(VeMaReadCANEx, (int32_t b, BOARD_CAN_FD_FRAME* f, int32_t m, int32_t* n))
FAKE_ENTRY(VeMaWriteCANEx, (int32_t b, BOARD_CAN_FD_FRAME* f, int32_t m, int32_t* n))
#endif
#if FAKE_CAN_NG
FAKE_ENTRY(VeMaReadCANNg, (int32_t b, BOARD_CAN_FD_FRAME_NG* f, int32_t m, int32_t* n))
#endif
#if FAKE_RAW_FRAME
FAKE_ENTRY(VeMaReadCANRawFrame, (int32_t b, void* p, void* q))
FAKE_ENTRY(VeMaReadCANRawFrameEx, (int32_t b, void* p, int32_t m, void* q))
#endif
#if FAKE_DMA_UART
FAKE_ENTRY(VeMaOpenDmaUart, (int32_t b))
FAKE_ENTRY(VeMaCloseDmaUart, (int32_t b))
FAKE_ENTRY(VeMaStartDmaUart, (int32_t b, int32_t c))
FAKE_ENTRY(VeMaStopDmaUart, (int32_t b, int32_t c))
FAKE_ENTRY(VeMaReadDmaUart, (int32_t b, void* p, int32_t m, int32_t* n))
FAKE_ENTRY(VeMaReadDmaUartRawFrame, (int32_t b, uint64_t* p, int32_t* n))
FAKE_ENTRY(VeMaFreeDmaUartRawFrame, (int32_t b, int32_t n))
FAKE_ENTRY(VeMaWriteDmaUart, (int32_t b, uint8_t* p, uint32_t m, int32_t* n))
FAKE_ENTRY(VeMaGetChannelPropDmaUart, (void))
FAKE_ENTRY(VeMaSetChannelPropDmaUart, (void))
#endif
