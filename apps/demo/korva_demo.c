/* Demo host: loads the device library by name at run time, as hosts do,
 * resolves its entry points and drives it. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vmpxi_api.h"

typedef int32_t (*DriverInitFn)(int32_t*);
typedef int32_t (*DriverDeInitFn)(void);
typedef const char* (*ErrorTextFn)(int32_t);
typedef int32_t (*GetStrFn)(const char*, const char*, char*, uint32_t);

static void* resolve(void* library, const char* name) {
  void* symbol = dlsym(library, name);
  if (!symbol) {
    fprintf(stderr, "korva_demo: %s not found in the device library\n", name);
    exit(1);
  }
  return symbol;
}

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : KORVA_DEMO_LIBRARY;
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
  const char* items[][2] = {{"driver/api", "Version"}, {"driver/api", "LogLevel"}, {"system", "BoardCount"}};
  for (unsigned i = 0; i < sizeof items / sizeof items[0]; ++i) {
    char value[256] = "";
    int32_t rc = getStr(items[i][0], items[i][1], value, sizeof value);
    printf("%s %s: %s (%s)\n", items[i][0], items[i][1], value, text(rc));
  }
  printf("VeMaDriverDeInit: %s\n", text(deinit()));
  dlclose(library);
  return 0;
}
