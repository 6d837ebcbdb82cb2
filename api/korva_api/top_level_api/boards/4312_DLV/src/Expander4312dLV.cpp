// The output image of the 4312 dLV boards' central expander.
#include "Expander4312dLV.h"

#include <algorithm>
#include <array>
#include <memory>

#include "BoardBackendAccess.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "ChannelUpdateAI_4312_dV.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "OnBoardChips.h"

namespace expander_4312 {
namespace {

constexpr std::uint32_t kDefaultLed = 0x400000;  // colour 2, as the bring-up sets it
constexpr std::uint32_t kTerminationOn = 1;      // CAN termination code of "True"
constexpr std::size_t kRecordChannels = 32;

// Built on first use with colour 2 for all boards, so an image written before any LED update
// already carries the bring-up colour.
std::array<std::uint32_t, kBoardPropCount>& ledTable() {
  static std::array<std::uint32_t, kBoardPropCount> table = [] {
    std::array<std::uint32_t, kBoardPropCount> t{};
    t.fill(kDefaultLed);
    return t;
  }();
  return table;
}

bool validBoard(int board) { return board >= 0 && board < kBoardPropCount; }

}  // namespace

// For a colour above 3 it returns false and leaves bits untouched, so callers set their own
// default beforehand.
bool ledBits(std::uint32_t colour, std::uint32_t& bits) {
  static constexpr std::uint32_t kBits[] = {0xC00000, 0x800000, 0x400000, 0};
  if (colour >= std::size(kBits)) return false;
  bits = kBits[colour];
  return true;
}

std::uint32_t lastLedBits(int board) { return validBoard(board) ? ledTable()[board] : kDefaultLed; }

void rememberLedBits(int board, std::uint32_t bits) {
  if (validBoard(board)) ledTable()[board] = bits & kLedBits;
}

// Builds the full output image from the record, as a write replaces all outputs at once. Whoever
// changes a switch, the reference mode or the termination must therefore store it in the record
// before writing. Without a record only the LED bits and the switched-off termination remain.
std::uint32_t composeImage(int board, std::uint32_t led) {
  std::uint32_t image = led & kLedBits;
  const BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(board)->getRawBoard();
  if (!record) return image | kTerminationOff;
  const std::size_t channels = std::min<std::size_t>(record->FeatureInfo.Declared.AI, kRecordChannels);
  bool anyShort = false;
  for (std::size_t i = 0; i < channels; ++i) {
    // The words are ORed together, so a switch closes when at least one declared channel has its
    // bit set.
    image |= record->UpdateState.AiChannel[i].FamilyState & (kSwitchBits | kCopiedBits);
    anyShort = anyShort || (record->AiChnProp[i].InputType & 0xFFFF) == 0;
  }
  const std::shared_ptr<KorvaBoardBackends> backends = getBoardMgr().part<BoardBackendAccess>(board)->getBackends();
  const auto updater =
      backends
          ? std::dynamic_pointer_cast<paramupdateai::ChannelUpdateAI_4312_dV_Common>(backends->getChannelUpdateAI())
          : nullptr;
  // Without an updater of this family for this very board the source bits stay 0. A single "Short"
  // channel makes the short selection replace the reference mode for the whole board.
  if (updater && updater->getBoardIndex() == board)
    image |= (anyShort ? updater->getShortSelectBits() : updater->getARefSelectBits()) & kSourceBits;
  // The bit is inverted: it is set unless the board has a CAN channel and channel 0 asks for
  // termination.
  const bool terminated = record->FeatureInfo.Board.MaxChannelCountCAN > 0 &&
                          (record->CanChnProp[0].Termination & 0xFFFF) == kTerminationOn;
  if (!terminated) image |= kTerminationOff;
  return image;
}

int writeImage(int board, std::uint32_t led) {
  return i2c_generic::Set_TCA6424_Data(board, kAddress, kBus, composeImage(board, led));
}

}  // namespace expander_4312
