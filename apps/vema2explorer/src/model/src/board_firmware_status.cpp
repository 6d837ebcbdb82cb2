// The firmware checks of one board and their warning texts.
#include "exq/board_firmware_status.h"

#include "exq/korva_node_util_wrapper.h"
#include "exq/listing_readers.h"
#include "vmpxi_api_codes.h"

namespace exq {

// Asks the layer about a board's base firmware, kind 0, and its MCU firmware, kind 1, and turns
// each answer into a code, an information text and a warning text. The base entry comes first in
// the list, and the MCU entry follows unless its code says that the model was not found. Without a
// layer a check still yields an entry, with the code kNotAttached.
std::vector<BoardFirmwareStatus> getBoardFirmwareStatus(const std::shared_ptr<KorvaNodeUtilWrapper>& layer,
                                                        std::int32_t board) {
  std::vector<BoardFirmwareStatus> statuses{checkBoardFirmware(layer, board, 0)};
  BoardFirmwareStatus mcu = checkBoardFirmware(layer, board, 1);
  if (mcu.code != WARNING_FIRMWARE_MODEL_NOT_FOUND) statuses.push_back(std::move(mcu));
  return statuses;
}

BoardFirmwareStatus checkBoardFirmware(const std::shared_ptr<KorvaNodeUtilWrapper>& layer, std::int32_t board,
                                       std::int32_t kind) {
  BoardFirmwareStatus status;
  status.kind = kind;
  if (kind == 0 || kind == 1) {
    status.code = !layer      ? command_result::kNotAttached
                  : kind == 0 ? layer->checkBaseFirmware(board, status.information)
                              : layer->checkMcuFirmware(board, status.information);
  }
  status.warning = firmwareWarningText(status.code, status.information);
  return status;
}

std::string firmwareWarningText(std::int32_t code, const std::string& information) {
  if (code == WARNING_INSTALLED_NEWER) return "  [WARNING: Firmware newer.]";
  if (code == WARNING_INSTALLED_OLDER) return "  [WARNING: Firmware old.]";
  // Any other nonzero code ends here without a look at the information. Only code 0 goes on to the
  // installed version, where "D12" would still give the Unknown warning.
  if (code != 0) return "  [WARNING: Firmware Unknown.]";
  // A version beginning with "D" is a development build the listing does
  // not know.
  std::string installed;
  parseFirmwareInfo(information, &installed, nullptr, nullptr);
  return !installed.empty() && installed.front() == 'D' ? "  [WARNING: Firmware Unknown.]" : "";
}

}  // namespace exq
