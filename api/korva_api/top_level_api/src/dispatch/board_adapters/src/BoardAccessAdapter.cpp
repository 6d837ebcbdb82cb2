// Board access over the per-board records and the device layer.
#include <array>
#include <atomic>
#include <cstdint>

#include "BoardAdapters.h"
#include "BoardProp.h"
#include "DevAccess.h"

namespace korva_dispatch {
namespace {

// The simulator's register file: BAR 1 holds offsets 0 .. 0xAFFF, BAR 2
// offsets 0 .. 0x151 (so the register at 0x150 is the last one).
constexpr std::array<uint64_t, 3> kSimulatorBarBytes = {0, 0xB000, 0x154};
// Behind the board driver: every offset the command word's high half can
// carry; the driver checks against the BAR it mapped.
constexpr uint64_t kDriverBarBytes = 0x10000;

BOARD_PROP* recordOf(int board) {
  if (board < 0 || board >= kBoardPropCount) return nullptr;
  return &g_boardProps[board];
}

// A device layer call with the board's handle; its driver result code.
template <class Call>
int32_t onDevice(int board, Call&& call) {
  const BOARD_PROP* record = recordOf(board);
  return record ? call(record->hDevice) : ApiNullParam;
}

// The two reference words of the record: written under the API lock, read
// by the polling gets without it; the record's reset at the start sets both
// back to 0 with the rest of the record.
int32_t load(int32_t BOARD_PROP::*word, int board) {
  BOARD_PROP* record = recordOf(board);
  return record ? std::atomic_ref<int32_t>(record->*word).load() : 0;
}
void store(int32_t BOARD_PROP::*word, int board, int32_t value) {
  if (BOARD_PROP* record = recordOf(board)) std::atomic_ref<int32_t>(record->*word).store(value);
}

class RecordBoardAccess final : public IfBoardAccess {
 public:
  bool isOpen(int board) override {
    const BOARD_PROP* record = recordOf(board);
    return record && record->Opened;
  }

  uint64_t barSize(int, uint32_t bar) override { return deviceBarSize(bar); }

  int32_t readRegister(int board, uint32_t bar, uint32_t offset, uint32_t* value) override {
    if (!value) return ApiNullParam;
    return onDevice(board, [&](plat::HANDLE h) { return DevRegisterRead(h, bar, offset, value); });
  }
  int32_t writeRegister(int board, uint32_t bar, uint32_t offset, uint32_t value) override {
    return onDevice(board, [&](plat::HANDLE h) { return DevRegisterWrite(h, bar, offset, value); });
  }
  int32_t clearBufferError(int board, int ring) override {
    return onDevice(board, [&](plat::HANDLE h) { return DevClearBufferError(h, ring); });
  }
  int32_t readByteI2C(int board, uint8_t* byte, bool start, bool stop) override {
    if (!byte) return ApiNullParam;
    return onDevice(board, [&](plat::HANDLE h) { return DevReadByteI2C(h, byte, start, stop); });
  }
  int32_t writeByteI2C(int board, uint8_t byte, bool start, bool stop) override {
    return onDevice(board, [&](plat::HANDLE h) { return DevWriteByteI2C(h, byte, start, stop); });
  }

  int32_t referenceValue(int board) override { return recordReferenceValue(board); }
  void setReferenceValue(int board, int32_t value) override { store(&BOARD_PROP::IntRefValIndex, board, value); }
  int32_t referenceMode(int board) override { return recordReferenceMode(board); }
  void setReferenceMode(int board, int32_t mode) override { store(&BOARD_PROP::RefMode, board, mode); }
};

}  // namespace

int32_t recordReferenceValue(int board) { return load(&BOARD_PROP::IntRefValIndex, board); }
int32_t recordReferenceMode(int board) { return load(&BOARD_PROP::RefMode, board); }

uint64_t deviceBarSize(uint32_t bar) {
  if (bar >= kSimulatorBarBytes.size()) return 0;
  return getDeviceAccessMode() == DEVICE_ACCESS_SIMULATOR ? kSimulatorBarBytes[bar] : kDriverBarBytes;
}

std::shared_ptr<IfBoardAccess> makeRecordBoardAccess() { return std::make_shared<RecordBoardAccess>(); }

}  // namespace korva_dispatch
