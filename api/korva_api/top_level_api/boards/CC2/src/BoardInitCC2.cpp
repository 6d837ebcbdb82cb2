// The bring-up step of the second-generation chassis controller.
#include "BoardInitCC2.h"

#include "ApiLog.h"
#include "signatures/UpdaterSignatures.h"

int initChassisController(int boardno) {
  korva_trace::BoardnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "initChassisController", boardno);
  return 0;
}
