/* A host program built against the installed Korva package: it starts the
 * device library on two simulated 4130 LV boards of the installed listing,
 * opens board 0, prints its number of AI channels, closes it and stops the
 * library. The configuration document goes into a fresh platform root, so
 * the user's own settings and logs are never touched. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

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

/* <root>/PublicDocuments/Velmaris/Korva/vmpxi_api_config.xml in a new root. */
static int prepareRoot(void) {
  const char* temp = getenv("TMPDIR");
  static char root[256];
  snprintf(root, sizeof root, "%s/korva-host-XXXXXX", temp && temp[0] ? temp : "/tmp");
  if (!mkdtemp(root)) return -1;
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

static int check(const char* what, int32_t rc) {
  if (rc > 0) fprintf(stderr, "host example: %s: %s\n", what, VeMaErrorConstantToString(rc));
  return rc > 0;
}

int main(void) {
  if (prepareRoot() != 0) {
    perror("host example: platform root");
    return 1;
  }
  int32_t boards = 0;
  if (check("VeMaDriverInit", VeMaDriverInit(&boards))) return 1;
  int failed = check("open board 0", VeMaSetParam_i32(0, CMD_OPEN_BOARD, 0));
  char channels[64] = "";
  if (!failed)
    failed =
        check("BoardId0/ai channels", VeMaGetParamStruct_str("BoardId0/ai", "channels", channels, sizeof channels));
  if (!failed) printf("%s\n", channels);
  failed |= check("close board 0", VeMaSetParam_i32(0, CMD_CLOSE_BOARD, 0));
  failed |= check("VeMaDriverDeInit", VeMaDriverDeInit());
  return failed;
}
