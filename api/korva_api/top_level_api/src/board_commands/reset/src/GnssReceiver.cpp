// The GNSS receiver behind a board's DMA-UART: its init lines at every
// board reset and its reset lines on request, both taken from the board's
// description ("AcqProp/Timing"). The DMA-UART is used through the scoped
// access, so a DMA-UART that the host had open and started stays so.
#include <memory>
#include <string>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommands.h"
#include "BoardBackendAccess.h"
#include "BoardBackendInterfaces.h"
#include "BoardDocuments.h"
#include "BoardIdentity.h"
#include "BoardObjectOf.h"
#include "BoardProp.h"
#include "BoardReset.h"
#include "CloseCommands.h"
#include "ErrorMerge.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "NumericDispatch.h"
#include "PropBoard.h"
#include "TraceResultLog.h"
#include "korva_core/DriverState.h"
#include "scoped_uart_access.h"
#include "signatures/CommandSignatures.h"
#include "signatures/SharedSignatures.h"
#include "vmpxi_api_codes.h"

namespace {

// The lines of the description entry, in their order.
const Prop::Property* timingEntry(const BoardDocuments& board, const char* name) {
  const std::shared_ptr<Prop::Board> model = board.getPropBoard();
  return model ? model->findAcqTimingProperty(name) : nullptr;
}

// Writes each line (framed by `frame` when given) with "WriteUart" on the
// board's target while the scope keeps the DMA-UART open; a failing line
// does not stop the others. The open's code when the DMA-UART cannot be
// used.
template <class Scope>
int sendLines(Scope& trace, int board, const Prop::Property& entry, const gps::IfGPSHWAccess* frame, bool send) {
  uart::ScopedUartAccess access(board);
  if (!access.isOpen()) return korva_trace::logResult(trace, access.getOpenResult());
  if (!send) return ERR_NONE;
  const std::string target = "BoardId" + std::to_string(board);
  int result = ERR_NONE;
  for (const Prop::IDElement& line : entry.values) {
    const std::string text = frame ? frame->makeCommand(line.value.toString()) : line.value.toString();
    result =
        mergeErrorCode(result, korva_trace::logResult(trace, InternalSetParamStruct_str(target, "WriteUart", text)));
  }
  return result;
}

}  // namespace

int InitGPSReceiver(int nBoardNo) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "InitGPSReceiver", nBoardNo);
  const BOARD_PROP* record = board_reset::boardPartOf<BoardIdentity>(nBoardNo)->getRawBoard();
  if (!record || record->FeatureInfo.Board.MaxChannelCountUART == 0) return ERR_NONE;
  const Prop::Property* entry = timingEntry(*board_reset::boardPartOf<BoardDocuments>(nBoardNo), "GPSReceiverInit");
  if (!entry) return ERR_NONE;
  const std::shared_ptr<KorvaBoardBackends> backends =
      board_reset::boardPartOf<BoardBackendAccess>(nBoardNo)->getBackends();
  const std::shared_ptr<gps::IfGPSHWAccess> receiver = backends ? backends->getGPSHWAccess() : nullptr;
  if (!receiver) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);

  // The UART channel's settings first; what they answer does not stop the
  // set-up.
  (void)korva_trace::logResult(trace, InternalSetParam_i32(nBoardNo, CMD_UPDATE_PARAM_UART, 0, true));
  return sendLines(trace, nBoardNo, *entry, receiver.get(), !g_simulatedMode.load());
}

int CmdSetResetGPS(int boardno, int cmdid, int notused) {
  korva_trace::CommandNotUsedTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "CmdSetResetGPS", boardno, cmdid,
                                         notused);
  const Prop::Property* entry = timingEntry(*board_reset::boardPartOf<BoardDocuments>(boardno), "GPSReset");
  if (!entry) return korva_trace::logResult(trace, ERROR_OPTIONGPS_NOT_VALID);
  return sendLines(trace, boardno, *entry, nullptr, true);
}
