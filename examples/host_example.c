/* A host program built against the installed Korva package: it starts the
 * device library on two simulated 4130 LV boards of the installed listing,
 * opens board 0, prints its number of AI channels, closes it and stops the
 * library. The configuration document goes into a fresh platform root, so
 * the user's own settings and logs are never touched; the root is removed
 * at the end unless the program is run with --keep. */
#define _XOPEN_SOURCE 700 /* nftw */
#include <ftw.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vmpxi_api.h"
#include "vmpxi_api_codes.h"

static const char* const kConfiguration =
    "<vmpxi_api_config><Configuration><Simulation><SimulationMode>SIMMODE_FORCE</SimulationMode>"
    "<SimulatedEnclosures><ID0><KEY EncName='01FFFFF0'/></ID0></SimulatedEnclosures><SimulatedBoards>"
    "<ID0><KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
    "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber></ID0>"
    "<ID1><KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
    "<EncNumber>0</EncNumber><SlotNumber>3</SlotNumber></ID1>"
    "</SimulatedBoards></Simulation></Configuration></vmpxi_api_config>\n";

static char root[256];

/* <root>/PublicDocuments/Velmaris/Korva/vmpxi_api_config.xml in a new root. */
static int prepareRoot(void) {
  const char* temp = getenv("TMPDIR");
  snprintf(root, sizeof root, "%s/korva-host-XXXXXX", temp && temp[0] ? temp : "/tmp");
  if (!mkdtemp(root)) {
    root[0] = '\0'; /* nothing made, nothing to remove */
    return -1;
  }
  const char* const parts[] = {"/PublicDocuments", "/Velmaris", "/Korva"};
  char folder[512];
  snprintf(folder, sizeof folder, "%s", root);
  for (size_t i = 0; i < sizeof parts / sizeof parts[0]; ++i) {
    snprintf(folder + strlen(folder), sizeof folder - strlen(folder), "%s", parts[i]);
    mkdir(folder, 0700);
  }
  char file[600];
  snprintf(file, sizeof file, "%s/vmpxi_api_config.xml", folder);
  FILE* out = fopen(file, "w");
  if (!out) return -1;
  fputs(kConfiguration, out);
  fclose(out);
  return setenv("KORVA_PLAT_ROOT", root, 1);
}

static int removeEntry(const char* path, const struct stat* status, int kind, struct FTW* walk) {
  (void)status;
  (void)walk;
  return kind == FTW_DP ? rmdir(path) : unlink(path);
}

/* The root with the library's logs in it; links are removed, not followed. */
static int removeRoot(void) { return root[0] ? nftw(root, removeEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT) : 0; }

static int check(const char* what, int32_t rc) {
  if (rc > 0) fprintf(stderr, "host example: %s: %s\n", what, VeMaErrorConstantToString(rc));
  return rc > 0;
}

int main(int argc, char** argv) {
  const int keep = argc == 2 && strcmp(argv[1], "--keep") == 0;
  if (argc > 1 && !keep) {
    fprintf(stderr, "usage: %s [--keep]\n", argv[0]);
    return 2;
  }
  int failed = prepareRoot() != 0;
  if (failed) perror("host example: platform root");
  int32_t boards = 0;
  if (!failed) failed = check("VeMaDriverInit", VeMaDriverInit(&boards));
  if (!failed) {
    failed = check("open board 0", VeMaSetParam_i32(0, CMD_OPEN_BOARD, 0));
    char channels[64] = "";
    if (!failed)
      failed =
          check("BoardId0/ai channels", VeMaGetParamStruct_str("BoardId0/ai", "channels", channels, sizeof channels));
    if (!failed) printf("%s\n", channels);
    failed |= check("close board 0", VeMaSetParam_i32(0, CMD_CLOSE_BOARD, 0));
    failed |= check("VeMaDriverDeInit", VeMaDriverDeInit());
  }
  if (keep) {
    printf("platform root kept: %s\n", root);
  } else if (removeRoot() != 0) {
    perror("host example: removing the platform root");
    failed = 1;
  }
  return failed;
}
