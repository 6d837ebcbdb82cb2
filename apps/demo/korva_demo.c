/* Demo host: loads the device library by name at run time, as hosts do,
 * resolves its entry points and drives a simulated system.
 *
 * Unless $KORVA_PLAT_ROOT names a platform root already, the demo makes a
 * fresh one and puts a configuration document there that simulates two
 * 4130 LV boards in one enclosure, so it never touches the user's own
 * settings or logs. The library describes the boards from the listings
 * installed beside it. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "vmpxi_api.h"

typedef int32_t (*DriverInitFn)(int32_t*);
typedef int32_t (*DriverDeInitFn)(void);
typedef const char* (*ErrorTextFn)(int32_t);
typedef int32_t (*GetStrFn)(const char*, const char*, char*, uint32_t);

static const char* const kConfiguration =
    "<vmpxi_api_config><Configuration><Logger><LogLevel>LogCommand</LogLevel></"
    "Logger><Simulation><SimulationMode>SIMMODE_FORCE</SimulationMode>"
    "<SimulatedEnclosures><ID0><KEY EncName='01FFFFF0'/></ID0></SimulatedEnclosures><SimulatedBoards>"
    "<ID0><KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
    "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber></ID0>"
    "<ID1><KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
    "<EncNumber>0</EncNumber><SlotNumber>3</SlotNumber></ID1>"
    "</SimulatedBoards></Simulation></Configuration></vmpxi_api_config>\n";

static void* resolve(void* library, const char* name) {
  void* symbol = dlsym(library, name);
  if (!symbol) {
    fprintf(stderr, "korva_demo: %s not found in the device library\n", name);
    exit(1);
  }
  return symbol;
}

/* Makes every folder of `path` that is missing. */
static int makeFolders(char* path) {
  for (char* p = path + 1; *p; ++p) {
    if (*p != '/') continue;
    *p = '\0';
    mkdir(path, 0700);
    *p = '/';
  }
  return mkdir(path, 0700) == 0 ? 0 : -1;
}

/* A fresh platform root with the demo's configuration document. */
static int prepareDemoRoot(char* root, size_t size) {
  const char* temp = getenv("TMPDIR");
  snprintf(root, size, "%s/korva-demo-XXXXXX", temp && temp[0] ? temp : "/tmp");
  if (!mkdtemp(root)) return -1;
  char folder[512];
  snprintf(folder, sizeof folder, "%s/PublicDocuments/Velmaris/Korva", root);
  makeFolders(folder);
  char file[600];
  snprintf(file, sizeof file, "%s/vmpxi_api_config.xml", folder);
  FILE* out = fopen(file, "w");
  if (!out) return -1;
  fputs(kConfiguration, out);
  fclose(out);
  setenv("KORVA_PLAT_ROOT", root, 1);
  return 0;
}

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : KORVA_DEMO_LIBRARY;
  char root[256] = "";
  if (!getenv("KORVA_PLAT_ROOT")) {
    if (prepareDemoRoot(root, sizeof root) != 0) {
      fprintf(stderr, "korva_demo: cannot prepare a platform root\n");
      return 1;
    }
    printf("platform root: %s (two simulated 4130 LV boards)\n", root);
  }
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    fprintf(stderr, "System error!\n%s not found.\n", path);
    return 1;
  }
  DriverInitFn init = (DriverInitFn)resolve(library, "VeMaDriverInit");
  DriverDeInitFn deinit = (DriverDeInitFn)resolve(library, "VeMaDriverDeInit");
  ErrorTextFn text = (ErrorTextFn)resolve(library, "VeMaErrorConstantToString");
  GetStrFn getStr = (GetStrFn)resolve(library, "VeMaGetParamStruct_str");

  int32_t boards = 0;
  int32_t result = init(&boards);
  printf("VeMaDriverInit: %s, boards: %d%s\n", text(result), boards, boards < 0 ? " (simulated)" : "");
  const char* items[][2] = {{"driver/api", "Version"},   {"driver/api", "LogLevel"},  {"system", "BoardCount"},
                            {"BoardId0/ai", "channels"}, {"BoardId1/ai", "channels"}, {"BoardId0/can", "channels"}};
  for (unsigned i = 0; i < sizeof items / sizeof items[0]; ++i) {
    char value[256] = "";
    int32_t rc = getStr(items[i][0], items[i][1], value, sizeof value);
    printf("%s %s: %s (%s)\n", items[i][0], items[i][1], value, text(rc));
  }
  printf("VeMaDriverDeInit: %s\n", text(deinit()));
  if (root[0]) printf("logs: %s/PublicDocuments/Velmaris/Korva/LogFiles\n", root);
  return 0;
}
