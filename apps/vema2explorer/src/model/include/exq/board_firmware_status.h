// What a board's firmware checks answered, kept with its device item for the
// firmware dialogs and the tree: the base firmware always, the
// microcontroller firmware where the board has one.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace exq {

class KorvaNodeUtilWrapper;

struct BoardFirmwareStatus {
  // 0 the base firmware, 1 the microcontroller firmware.
  std::int32_t kind = 0;
  // As the command layer answers the check: 0, a device-library warning
  // (negative), 202 for any device-library error, 5000 without a node.
  std::int32_t code = 0;
  // The suffix firmwareWarningText gives; empty when nothing is wrong.
  std::string warning;
  // The check's firmware information document; empty when no check ran.
  std::string information;
};

// The base record first, then the microcontroller's unless the board has no
// microcontroller firmware model (-260005).
std::vector<BoardFirmwareStatus> getBoardFirmwareStatus(const std::shared_ptr<KorvaNodeUtilWrapper>& layer,
                                                        std::int32_t board);
// Kind 0 or 1 asks the node; any other kind asks nothing (code 0, no
// information).
BoardFirmwareStatus checkBoardFirmware(const std::shared_ptr<KorvaNodeUtilWrapper>& layer, std::int32_t board,
                                       std::int32_t kind);
// Begins with two blanks, so that callers append it to a version or name.
std::string firmwareWarningText(std::int32_t code, const std::string& information);

}  // namespace exq
