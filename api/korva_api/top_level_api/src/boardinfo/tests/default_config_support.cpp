/*
 * Fills the logical reset's seam with a double that notes the call, overwrites the record and ring
 * settings the tests compare, and answers a code chosen beforehand. The calls and the code live in
 * one function-local object shared with the tests, which replace it between cases.
 */
#include "default_config_support.h"

#include "AcqBuffer.h"
#include "BoardProp.h"
#include "BoardRings.h"
#include "KorvaBoardMgr.h"
#include "config_rows.h"
#include "korva_core/Seams.h"

namespace config_test {

RecordingReset& recordingReset() {
  static RecordingReset reset;
  return reset;
}

void installRecordingReset() {
  korva_seams::ResetBoardLogical.refill([](int board, bool settingsOnly) {
    recordingReset().calls.emplace_back(board, settingsOnly);
    BOARD_PROP& record = g_boardProps[board];
    record.AiChnProp[0].Used = 0;
    record.AcqProp.OperationMode = 0;
    record.LogicalResetDone = true;
    record.CntChannelMap.clear();
    recordedRows().values["AI0/Range"] = "10 V";
    // The rings take their described defaults.
    const auto object = getBoardMgr().partAt<BoardRings>(board);
    for (std::size_t ring = 0; ring < object->dmaBufferCount(); ++ring) {
      object->getDmaBuffer(ring)->setBlockSize(1000);
      object->getDmaBuffer(ring)->setBlockCount(200);
    }
    // Returned after the changes, so a failing reset has altered the board too.
    return recordingReset().code;
  });
}

}  // namespace config_test
