/* The hosts' header compiles as C and its constants are plain C constants. */
#include "vmpxi_api_codes.h"

int hostHeaderSampleC(void) {
  switch (CMD_OPEN_BOARD) {
    case CMD_OPEN_BOARD:
      return ERR_NONE + WARNING_FUNCTION_DEPRECATED;
    default:
      return ERR_INTERNAL_ERROR;
  }
}
