/* A plain C host: loads the device library with dlopen, resolves every
 * export by name and calls each once before the driver start, while it
 * runs and after it stopped. Exits non-zero on the first wrong answer. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vmpxi_api.h"
#include "vmpxi_api_codes.h"

/* Set once in main; resolve depends on it, so no export can be looked up before dlopen has
   succeeded. */
static void* library;
/* Wrong answers are counted and the run goes on, so a single run can report several. The count
   decides the exit code at the end of main. */
static int failures;

/* Callers need no null check, because a missing export ends the program here with code 2, apart
   from the 1 that stands for wrong answers. */
static void* resolve(const char* name) {
  void* symbol = dlsym(library, name);
  if (!symbol) {
    fprintf(stderr, "missing export %s\n", name);
    exit(2);
  }
  return symbol;
}

/* The name is turned into the text for dlsym, so it is written once per call. The compiler does
   not compare the given type with the header's declaration; it has to be matched by hand. */
#define CALL(type, name) ((type)resolve(#name))
/* Both values are stored first, so an export call passed as an argument runs once although its
   value is used again in the message. Widening to long long lets results and code constants share
   one comparison and one format. */
#define EXPECT(phase, what, got, expected)                                       \
  do {                                                                           \
    long long g_ = (long long)(got), e_ = (long long)(expected);                 \
    if (g_ != e_) {                                                              \
      fprintf(stderr, "%s: %s gave %lld, expected %lld\n", phase, what, g_, e_); \
      ++failures;                                                                \
    }                                                                            \
  } while (0)

typedef int32_t (*Fn0)(void);
typedef int32_t (*Fn1)(int32_t);
typedef int32_t (*Fn2)(int32_t, int32_t);
typedef int32_t (*Fn3)(int32_t, int32_t, int32_t);
/* Also fits VeMaErrorCntCAN, which takes two numbers and a place for the count. */
typedef int32_t (*FnI32Get)(int32_t, int32_t, int32_t*);
typedef int32_t (*FnI64Get)(int32_t, int32_t, int64_t*);
typedef int32_t (*FnI64Set)(int32_t, int32_t, int64_t);
typedef int32_t (*FnStrGet)(const char*, const char*, char*, uint32_t);
typedef int32_t (*FnStrEx)(const char*, const char*, const char*, char*, uint32_t);
typedef int32_t (*FnStrLen)(const char*, const char*, int32_t*);
typedef int32_t (*FnStrSet)(char*, char*, char*);
typedef int32_t (*FnXmlGet)(char*, char*, char*, uint32_t);
/* The frame array is a void pointer so that one type serves the CAN reads and writes and the
   DMA-UART read, whose frame types differ. */
typedef int32_t (*FnFrames)(int32_t, void*, int32_t, int32_t*);
typedef int32_t (*FnRaw)(int32_t, void*, void*);
typedef int32_t (*FnRawEx)(int32_t, void*, int32_t, void*);
typedef int32_t (*FnUartRaw)(int32_t, uint64_t*, int32_t*);
typedef int32_t (*FnUartWrite)(int32_t, uint8_t*, uint32_t, int32_t*);
typedef const char* (*FnText)(int32_t);

/* Every export but the life cycle. With no board found, board commands,
 * board properties and the CAN and DMA-UART calls answer
 * ERR_BOARD_NOT_FOUND and a board's XML documents ERR_TARGET_UNKNOWN;
 * deprecated exports answer ERR_FUNCTION_DEPRECATED. */
static void callEveryExport(const char* phase) {
  /* The expectations do not depend on the phase: main runs this function before the start, during
     it and after the stop, and wants the same answers each time. */
  const int32_t noBoard = ERR_BOARD_NOT_FOUND;
  const int32_t noDocument = ERR_TARGET_UNKNOWN;
  int32_t v32 = 0, len = 0, count = 0;
  int64_t v64 = 0;
  uint64_t address = 0;
  char buffer[64] = "";
  /* Writable arrays instead of literals, because the set calls and the XML get take plain char
     pointers. */
  char target[] = "BoardId0/AI0", item[] = "Range", value[] = "10 V";
  /* Two records, matching the count of 2 passed to the DMA-UART read and write below. */
  BOARD_UART_FRAME uartFrames[2] = {{0}};

  EXPECT(phase, "VeMaGetParam_i32", CALL(FnI32Get, VeMaGetParam_i32)(0, CMD_OPEN_BOARD, &v32), noBoard);
  EXPECT(phase, "VeMaSetParam_i32", CALL(Fn3, VeMaSetParam_i32)(0, CMD_OPEN_BOARD, 1), noBoard);
  EXPECT(phase, "VeMaGetParam_i64", CALL(FnI64Get, VeMaGetParam_i64)(0, CMD_OPEN_BOARD, &v64), noBoard);
  EXPECT(phase, "VeMaSetParam_i64", CALL(FnI64Set, VeMaSetParam_i64)(0, CMD_OPEN_BOARD, 1), noBoard);
  EXPECT(phase, "VeMaGetParamStruct_str", CALL(FnStrGet, VeMaGetParamStruct_str)(target, item, buffer, 64), noBoard);
  EXPECT(phase, "VeMaGetParamStructEx_str", CALL(FnStrEx, VeMaGetParamStructEx_str)(target, item, "", buffer, 64),
         noBoard);
  EXPECT(phase, "VeMaGetParamStruct_strLEN", CALL(FnStrLen, VeMaGetParamStruct_strLEN)(target, item, &len), noBoard);
  EXPECT(phase, "VeMaSetParamStruct_str", CALL(FnStrSet, VeMaSetParamStruct_str)(target, item, value), noBoard);
  EXPECT(phase, "VeMaGetParamXML_str", CALL(FnXmlGet, VeMaGetParamXML_str)(target, item, buffer, 64), noDocument);
  EXPECT(phase, "VeMaGetParamXML_strLEN", CALL(FnStrLen, VeMaGetParamXML_strLEN)(target, item, &len), noDocument);
  EXPECT(phase, "VeMaSetParamXML_str", CALL(FnStrSet, VeMaSetParamXML_str)(target, item, value), noDocument);

  /* The CAN calls without boards; a read needs its frame array. */
  EXPECT(phase, "VeMaOpenCAN", CALL(Fn1, VeMaOpenCAN)(0), ERR_BOARD_NOT_FOUND);
  EXPECT(phase, "VeMaCloseCAN", CALL(Fn1, VeMaCloseCAN)(0), ERR_BOARD_NOT_FOUND);
  EXPECT(phase, "VeMaStartCAN", CALL(Fn2, VeMaStartCAN)(0, 0), ERR_BOARD_NOT_FOUND);
  EXPECT(phase, "VeMaStopCAN", CALL(Fn2, VeMaStopCAN)(0, 0), ERR_BOARD_NOT_FOUND);
  EXPECT(phase, "VeMaErrorCntCAN", CALL(FnI32Get, VeMaErrorCntCAN)(0, 0, &v32), ERR_BOARD_NOT_FOUND);
  EXPECT(phase, "VeMaFreeFramesCAN", CALL(Fn2, VeMaFreeFramesCAN)(0, 1), ERR_BOARD_NOT_FOUND);
  /* The missing array is noticed before the board, hence ERR_INTERNAL_ERROR. The writes below get
     the same null array and length 0 but answer ERR_BOARD_NOT_FOUND. */
  EXPECT(phase, "VeMaReadCAN", CALL(FnFrames, VeMaReadCAN)(0, NULL, 0, &count), ERR_INTERNAL_ERROR);
  EXPECT(phase, "VeMaReadCANEx", CALL(FnFrames, VeMaReadCANEx)(0, NULL, 0, &count), ERR_INTERNAL_ERROR);
  EXPECT(phase, "VeMaReadCANNg", CALL(FnFrames, VeMaReadCANNg)(0, NULL, 0, &count), ERR_INTERNAL_ERROR);
  EXPECT(phase, "VeMaReadCANRawFrame", CALL(FnRaw, VeMaReadCANRawFrame)(0, NULL, NULL), ERR_FUNCTION_DEPRECATED);
  EXPECT(phase, "VeMaReadCANRawFrameEx", CALL(FnRawEx, VeMaReadCANRawFrameEx)(0, NULL, 0, NULL),
         ERR_FUNCTION_DEPRECATED);
  EXPECT(phase, "VeMaWriteCAN", CALL(FnFrames, VeMaWriteCAN)(0, NULL, 0, &count), ERR_BOARD_NOT_FOUND);
  EXPECT(phase, "VeMaWriteCANEx", CALL(FnFrames, VeMaWriteCANEx)(0, NULL, 0, &count), ERR_BOARD_NOT_FOUND);

  EXPECT(phase, "VeMaOpenDmaUart", CALL(Fn1, VeMaOpenDmaUart)(0), noBoard);
  EXPECT(phase, "VeMaCloseDmaUart", CALL(Fn1, VeMaCloseDmaUart)(0), noBoard);
  EXPECT(phase, "VeMaStartDmaUart", CALL(Fn2, VeMaStartDmaUart)(0, 0), noBoard);
  EXPECT(phase, "VeMaStopDmaUart", CALL(Fn2, VeMaStopDmaUart)(0, 0), noBoard);
  EXPECT(phase, "VeMaReadDmaUart", CALL(FnFrames, VeMaReadDmaUart)(0, uartFrames, 2, &count), noBoard);
  EXPECT(phase, "VeMaReadDmaUartRawFrame", CALL(FnUartRaw, VeMaReadDmaUartRawFrame)(0, &address, &count), noBoard);
  EXPECT(phase, "VeMaFreeDmaUartRawFrame", CALL(Fn2, VeMaFreeDmaUartRawFrame)(0, 1), noBoard);
  /* The write takes a byte pointer, so it gets the address of the first record's Data while the
     count still means records. */
  EXPECT(phase, "VeMaWriteDmaUart", CALL(FnUartWrite, VeMaWriteDmaUart)(0, &uartFrames[0].Data, 2, &count), noBoard);

  EXPECT(phase, "VeMaGetChannelPropCAN", CALL(Fn0, VeMaGetChannelPropCAN)(), ERR_FUNCTION_DEPRECATED);
  EXPECT(phase, "VeMaSetChannelPropCAN", CALL(Fn0, VeMaSetChannelPropCAN)(), ERR_FUNCTION_DEPRECATED);
  EXPECT(phase, "VeMaGetChannelPropDmaUart", CALL(Fn0, VeMaGetChannelPropDmaUart)(), ERR_FUNCTION_DEPRECATED);
  EXPECT(phase, "VeMaSetChannelPropDmaUart", CALL(Fn0, VeMaSetChannelPropDmaUart)(), ERR_FUNCTION_DEPRECATED);

  /* Texts are compared by content, which EXPECT cannot do as it compares numbers, so the failure
     is counted by hand. */
  if (strcmp(CALL(FnText, VeMaErrorConstantToString)(0), "ERR_NONE (0)") != 0) {
    fprintf(stderr, "%s: VeMaErrorConstantToString(0) is wrong\n", phase);
    ++failures;
  }
}

int main(void) {
  /* mkdtemp replaces the six X in place, so this must be a writable array. */
  char root[] = "/tmp/korva-host-test-XXXXXX";
  if (!mkdtemp(root)) return 2;
  /* Set before the library is loaded, so the private root is in place however early the library
     reads it. */
  setenv("KORVA_PLAT_ROOT", root, 1);

  /* RTLD_NOW makes an unresolved symbol fail the load here and not at some later call. RTLD_LOCAL
     keeps the library's symbols out of the global scope, so dlsym on this handle is the way to
     them. */
  library = dlopen(KORVA_API_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    fprintf(stderr, "cannot load %s: %s\n", KORVA_API_LIBRARY, dlerror());
    return 2;
  }
  /* The error texts work without a start. */
  if (strcmp(CALL(FnText, VeMaErrorConstantToString)(100019), "ERR_INTERNAL_EXCEPTION (100019)") != 0) ++failures;

  callEveryExport("before init");
  /* Starts at -1 so that the expected 0 must have been written by the start. */
  int32_t boards = -1;
  EXPECT("init", "VeMaDriverInit", ((int32_t(*)(int32_t*))resolve("VeMaDriverInit"))(&boards), 0);
  EXPECT("init", "board count", boards, 0);
  callEveryExport("after init");

  /* The API-level properties answer through the string router. */
  {
    char text[64] = "";
    /* Both exports are resolved once and the pointers reused for the calls below. */
    FnStrGet get = CALL(FnStrGet, VeMaGetParamStruct_str);
    FnStrSet set = CALL(FnStrSet, VeMaSetParamStruct_str);
    char target[] = "driver/api", item[] = "LogLevel", level[] = "LogCommand";
    EXPECT("init", "set driver/api LogLevel", set(target, item, level), 0);
    EXPECT("init", "get driver/api LogLevel", get(target, item, text, sizeof text), 0);
    EXPECT("init", "LogLevel text", strcmp(text, "LogCommand"), 0);
    EXPECT("init", "get system BoardCount", get("system", "BoardCount", text, sizeof text), 0);
    EXPECT("init", "BoardCount text", strcmp(text, "0"), 0);
    /* "LogCommand" needs 11 bytes with its terminator, so 4 cannot hold it. */
    EXPECT("init", "too small a buffer", get(target, item, text, 4), ERROR_BUFFER_TOO_SMALL);
  }
  EXPECT("deinit", "VeMaDriverDeInit", CALL(Fn0, VeMaDriverDeInit)(), 0);
  callEveryExport("after deinit");
  /* A stop without a running driver also answers 0, so a host may stop twice. */
  EXPECT("deinit again", "VeMaDriverDeInit", CALL(Fn0, VeMaDriverDeInit)(), 0);

  /* The library stays loaded: unloading it would leave the sanitizers'
   * bookkeeping for its code unreachable, which they report as leaks. */
  char command[128];
  /* The root is 27 characters long, so the whole command takes 37 bytes with its terminator and
     fits. */
  snprintf(command, sizeof command, "rm -rf '%s'", root);
  /* A failed removal is reported but not counted, so leftovers in /tmp do not fail the test. */
  if (system(command) != 0) fprintf(stderr, "could not remove %s\n", root);
  printf("%s\n", failures ? "host test FAILED" : "host test passed");
  /* The exit codes are 0 for a pass, 1 for wrong answers and 2 when the root, the library or an
     export could not be had. */
  return failures ? 1 : 0;
}
