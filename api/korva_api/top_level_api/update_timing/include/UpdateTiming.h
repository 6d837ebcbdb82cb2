// The timing updaters of the boards that keep time: the factory that picks a
// board's updater from its description, the helpers the register-based
// updaters share (timing state, board time and its BCD coding, the timing
// microcontroller's values) and the legacy updater, whose time source is set
// through registers alone.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "BoardBackendInterfaces.h"

struct BOARD_ACQUISITION_PROP;

namespace param_update_timing {

// The synchronisation modes a network node keeps beyond the board
// description: its PTP role, which the synchronisation properties take as
// the defaults of the input and RJ45 output modes.
struct PersistentSettings {
  virtual ~PersistentSettings() = default;
  // "SyncIn/Mode" and "SyncIn/SyncOut/RJ45/Mode": "PTP" or "Disable"; the
  // empty text for any other key.
  virtual std::string getSetting(const std::string& key) const;
  // 0 none, 1 PTP master (RJ45 output), 2 PTP slave (input).
  std::int32_t ptpRole = 0;
};

// Board time registers of BAR1 (byte offsets), shared by the legacy and the
// microcontroller boards.
inline constexpr std::uint32_t kTimeOfYearRegister = 0xA0;  // BCD day and time of day
inline constexpr std::uint32_t kYearRegister = 0xA4;        // BCD year - 2000
inline constexpr std::uint32_t kSecondOfDayRegister = 0xA8;
inline constexpr std::uint32_t kSubSecondRegister = 0xB8;  // bits 27..16
inline constexpr std::uint32_t kTimingControlRegister = 0xBC;
// The timing state of a board without timing function.
inline constexpr std::int32_t kNoTimingState = 0xFFFF;
// The marker of a setting that is not set: the integer, and the same bits
// read as a float.
inline constexpr std::uint32_t kUnsetCode = 0x7FFFFC00u;
inline constexpr float kUnsetFloat = 2147482624.0f;

// The board's updater by its description's "Updater/TimingUpdateType":
// "TimingUpdate_Legacy", "_V3", "_CC2" or "_QUELTA" (any case); empty for
// an index outside 0..128 and for a name on the pending strategy list; the
// legacy updater for a board whose description names none, or a name
// nobody registered or listed.
std::shared_ptr<IfUpdateTiming> createUpdateTiming(int board);
// Registers the updaters in the back ends' factory, the legacy one as the
// default.
void registerUpdateTimingBackends();

namespace korva_base_compatible {
// The timing state from the status bits of BAR1 0xBC: 1..6, or 0xFFFF with
// -270001 when the updater finds no board timing; 100102 when the register
// cannot be read.
int getTimingState(IfUpdateTiming& updater, int board, std::int32_t* state);
}  // namespace korva_base_compatible

// The running board time into Year, Day, Second and SubSecValue of the
// record: 0 once two readings of the time word agree (5 rounds at most,
// else 100010 with the last values kept); 100102 when a register cannot be
// read.
int readBoardTime(int board, BOARD_ACQUISITION_PROP& time);
// The preset words for BAR1 0xA0, 0xA4 and 0xA8 from Year, Day and Second.
void encodeTimeBcd(const BOARD_ACQUISITION_PROP& time, std::uint32_t& timeWord, std::uint32_t& yearWord,
                   std::uint32_t& secondWord);
// Four BCD digits of n (n taken modulo 10000).
std::uint32_t encodeYearBcd(std::uint32_t n);

// Little-endian values of 1..4 bytes at a microcontroller address.
std::pair<bool, std::uint32_t> readMcuValue(mcu_access::IfMCUAccess& mcu, std::uint32_t address, std::size_t length);
bool writeMcuValue(mcu_access::IfMCUAccess& mcu, std::uint32_t address, std::uint32_t value, std::size_t length);
// Makes the microcontroller take its new configuration: 0, or 100102.
int applyMcuConfig(mcu_access::IfMCUAccess& mcu);
// Read-modify-write of a microcontroller value: {0, whether it was
// written}, {100102, false} for a failed read, {100101, false} for a failed
// write.
using McuValueModifier = std::function<void(std::uint32_t& value, int board)>;
std::pair<int, bool> updateMcuValue(int board, mcu_access::IfMCUAccess& mcu, std::uint32_t address, std::size_t length,
                                    const McuValueModifier& modifier);
// The base-2 logarithm of a PTP message interval from its interval code.
std::int8_t ptpLogIntervalCode(std::uint32_t intervalCode);

// The bodies several updaters share: an updater without timing
// microcontroller and without PTP daemon.
class UpdateTimingWithoutMcu : public IfUpdateTiming {
 public:
  int readMcuByte(int board, std::uint32_t address, std::uint8_t* byte) override;
  int writeMcuByte(int board, std::uint32_t address, std::uint8_t byte) override;
  std::string getPtp4lConfig() const override { return {}; }
};

// The microcontroller bodies of the updaters whose board carries one.
int readMcuByteOfBoard(int board, std::uint32_t address, std::uint8_t* byte);
int writeMcuByteOfBoard(int board, std::uint32_t address, std::uint8_t byte);

// The first timing boards: IRIG, GPS or an external clock, set through
// BAR1 registers.
class UpdateTimingLegacy final : public UpdateTimingWithoutMcu {
 public:
  bool hasBoardTiming(int board) override;
  bool isBoardInTimingMode(int board) override;
  int updateHardware(int board) override;
  int issueResync(int board) override;
  int getTimingState(int board, std::int32_t* state) override;
  int updateSystemTimeStruct(int board) override;
  int updateAcqStartTimeStruct(int board) override;
};

// The bodies of the updaters whose board carries a timing microcontroller.
class UpdateTimingWithMcu : public IfUpdateTiming {
 public:
  int readMcuByte(int board, std::uint32_t address, std::uint8_t* byte) override {
    return readMcuByteOfBoard(board, address, byte);
  }
  int writeMcuByte(int board, std::uint32_t address, std::uint8_t byte) override {
    return writeMcuByteOfBoard(board, address, byte);
  }
  std::string getPtp4lConfig() const override { return {}; }
};

// The timing boards of the third generation: time source, controller
// coefficients, correction limit and cable compensation through BAR1, the
// PTP slave and master of the board's microcontroller.
class UpdateTimingV3 final : public UpdateTimingWithMcu {
 public:
  bool hasBoardTiming(int board) override;
  bool isBoardInTimingMode(int board) override;
  int updateHardware(int board) override;
  int issueResync(int board) override;
  int getTimingState(int board, std::int32_t* state) override;
  int updateSystemTimeStruct(int board) override;
  int updateAcqStartTimeStruct(int board) override;
  // The controller's PTP master and slave enables (and the master's port
  // settings): 0, 100101 or 100102. `applyPending` asks for the apply read
  // even when nothing here changed (the slave settings did).
  int configurePTPMaster(int board, bool rj45IsPtp, bool applyPending = false);
};

// The second-generation chassis controller: as the timing v3 boards, with
// the PTP clock and port blocks of its controller written whole.
class UpdateTimingCC2 final : public UpdateTimingWithMcu {
 public:
  bool hasBoardTiming(int board) override;
  bool isBoardInTimingMode(int board) override;
  int updateHardware(int board) override;
  int issueResync(int board) override;
  int getTimingState(int board, std::int32_t* state) override;
  int updateSystemTimeStruct(int board) override;
  int updateAcqStartTimeStruct(int board) override;
  int configurePTPMaster(int board);
};

}  // namespace param_update_timing
