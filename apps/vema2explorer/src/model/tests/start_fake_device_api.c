/* A stand-in device library for the explorer's start: the core entry
 * points only, one enclosure of four slots and no boards. Each call is
 * appended as one line to the file $KORVA_FAKE_API_LOG names.
 * $KORVA_FAKE_INIT_<mode> is the answer of VeMaDriverInit while the
 * simulation mode is <mode> (SIMMODE_FORCE, SIMMODE_OFF; 0 when unset),
 * $KORVA_FAKE_OPEN_<mode> the answer of CMD_OPEN_BOARD_ALL, and
 * $KORVA_FAKE_FAIL an item whose reads answer 100008. */
#define VMPXI_API_BUILD
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "fake_record.h"
#include "vmpxi_api.h"

enum { kBufferTooSmall = 230001, kTargetUnknown = 100008, kOpenBoardAll = 0x0450 };

static char mode[64] = "SIMMODE_FORCE";

static void record(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  fakeRecordTo("KORVA_FAKE_API_LOG", format, arguments);
  va_end(arguments);
}

static int32_t answerFor(const char* prefix) {
  char name[128];
  snprintf(name, sizeof name, "%s%s", prefix, mode);
  const char* answer = getenv(name);
  return answer ? atoi(answer) : 0;
}

static const char* answerOf(const char* target, const char* item) {
  const char* failing = getenv("KORVA_FAKE_FAIL");
  if (failing && strcmp(failing, item) == 0) return NULL;
  if (strcmp(target, "driver/api") == 0 && strcmp(item, "version") == 0) {
    const char* version = getenv("KORVA_FAKE_VERSION");
    return version ? version : "1.0.0.7";
  }
  if (strcmp(target, "driver/api/config/simulation") == 0 && strcmp(item, "mode") == 0) return mode;
  if (strcmp(target, "System") == 0 && strcmp(item, "EnclosureCount") == 0) return "1";
  if (strcmp(target, "EnclosureId0") == 0 && strcmp(item, "enclosureproperties") == 0)
    return "<Properties><EnclosureInfo><Name>Fake</Name><UserSlotCnt>4</UserSlotCnt></EnclosureInfo></Properties>";
  if (strcmp(target, "EnclosureId0") == 0 && strcmp(item, "key") == 0) return "<KEY EncName='01FFFFF0'/>";
  if (strcmp(target, "System/Config") == 0 && strcmp(item, "Path") == 0) return "fake_config";
  if (strcmp(target, "driver/api") == 0 && strcmp(item, "SystemVersions") == 0)
    return "<Versions><V FileName='vmpxi_api.dll' Description='fake' Version='1.0.0.7' Comment=''/></Versions>";
  return NULL;
}

int32_t VeMaDriverInit(int32_t* pBoardCount) {
  record("VeMaDriverInit %s", mode);
  if (pBoardCount) *pBoardCount = 0;
  return answerFor("KORVA_FAKE_INIT_");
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
  if (pVal) *pVal = 0;
  return 0;
}

int32_t VeMaSetParam_i32(int32_t nBoardNo, int32_t nCommandId, int32_t nVal) {
  record("VeMaSetParam_i32 %d %d %d", nBoardNo, nCommandId, nVal);
  return nCommandId == kOpenBoardAll ? answerFor("KORVA_FAKE_OPEN_") : 0;
}

int32_t VeMaGetParam_i64(int32_t nBoardNo, int32_t nCommandId, int64_t* pVal) {
  (void)nBoardNo, (void)nCommandId;
  if (pVal) *pVal = 0;
  return 0;
}

int32_t VeMaSetParam_i64(int32_t nBoardNo, int32_t nCommandId, int64_t nVal) {
  (void)nBoardNo, (void)nCommandId, (void)nVal;
  return 0;
}

int32_t VeMaGetParamStruct_str(const char* Target, const char* Item, char* Var, uint32_t num) {
  record("VeMaGetParamStruct_str %s %s", Target, Item);
  const char* answer = answerOf(Target, Item);
  if (!answer) return kTargetUnknown;
  if (strlen(answer) >= num) return kBufferTooSmall;
  memcpy(Var, answer, strlen(answer) + 1);
  return 0;
}

int32_t VeMaGetParamStructEx_str(const char* target, const char* command, const char* arg, char* val,
                                 uint32_t val_size) {
  (void)target, (void)command, (void)arg, (void)val, (void)val_size;
  return kTargetUnknown;
}

int32_t VeMaGetParamStruct_strLEN(const char* Target, const char* Item, int32_t* Len) {
  const char* answer = answerOf(Target, Item);
  if (!answer) return kTargetUnknown;
  *Len = (int32_t)strlen(answer);
  return 0;
}

int32_t VeMaSetParamStruct_str(char* Target, char* Item, char* Var) {
  record("VeMaSetParamStruct_str %s %s %s", Target, Item, Var);
  if (strcmp(Target, "driver/api/config/simulation") == 0 && strcmp(Item, "mode") == 0)
    snprintf(mode, sizeof mode, "%s", Var);
  return 0;
}

int32_t VeMaGetParamXML_str(char* Target, char* Item, char* Var, uint32_t num) {
  (void)Target, (void)Item, (void)Var, (void)num;
  return kTargetUnknown;
}

int32_t VeMaGetParamXML_strLEN(const char* Target, const char* Item, int32_t* Len) {
  (void)Target, (void)Item;
  *Len = 0;
  return kTargetUnknown;
}

int32_t VeMaSetParamXML_str(char* Target, char* Item, char* Var) {
  (void)Target, (void)Item, (void)Var;
  return kTargetUnknown;
}
