// The strategy interfaces a board's back ends implement. Each belongs to the
// code of the subsystem that owns the strategy; the board access layer only
// holds them and calls the few operations listed here. Interfaces the layer
// never calls are declared only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct BOARD_UART_CHANNEL_PROP_EX;

namespace teds {
class IfTEDSHWAccess;
}
namespace gps {
// The GNSS receiver on a board UART: the command texts for its model,
// complete with their checksums; an empty text when nothing is to be sent.
class IfGPSHWAccess {
 public:
  virtual ~IfGPSHWAccess() = default;
  // A command the receiver answers (complete with its line ends; empty when
  // the receiver has none), and whether a received line is that answer at
  // the baud rate.
  virtual std::string getCommTestCommand(int board, int channel) = 0;
  virtual bool checkCommTestAnswer(int board, int channel, const std::string& line, std::uint32_t baudRate) = 0;
  // Switches the receiver's serial port to the baud rate.
  virtual std::string getBaudRateCommand(const BOARD_UART_CHANNEL_PROP_EX& record, std::uint32_t baudRate) = 0;
  // The NMEA sentence selection of the channel record, in one text.
  virtual std::string getNMEAMessagesCommand(const BOARD_UART_CHANNEL_PROP_EX& record) = 0;
  // The line as the receiver takes it (checksum, line end ...).
  virtual std::string makeCommand(const std::string& line) const = 0;
  // The receiver settings of the channel record, one command each.
  virtual std::vector<std::string> getReceiverSettingsCommands(const BOARD_UART_CHANNEL_PROP_EX& record) = 0;
};
}  // namespace gps
namespace cal {
class IfCalAccess;
}
namespace param_update_ao_pattern {
// The analog-output pattern memory of a board.
class IfUpdateAOPattern {
 public:
  virtual ~IfUpdateAOPattern() = default;
  // Writes the wanted pattern (100000: all patterns) into the memory.
  virtual int updateAOPatternMemory(int wanted_pattern_index) = 0;
};
}  // namespace param_update_ao_pattern
namespace paramupdateao_const_value {
// The constant output values of an analog-output board.
class IfUpdateAoConstValue {
 public:
  virtual ~IfUpdateAoConstValue() = default;
  virtual int updateConstValues() = 0;
};
}  // namespace paramupdateao_const_value
namespace param_update_can {
class IfUpdateCan;
}
namespace param_update_cnt {
class IfChannelUpdateCnt;
}
namespace param_update_timing {
// Settings a timing updater keeps beyond the board description (only the
// network-node updater has them).
struct PersistentSettings;

// The timing updater of a board: its timing hardware, the board's time
// records and its timing state. An updater keeps no per-board data: every
// operation names the board. Results are library result codes.
class IfUpdateTiming {
 public:
  virtual ~IfUpdateTiming() = default;
  virtual bool hasBoardTiming(int board) = 0;
  virtual bool isBoardInTimingMode(int board) = 0;
  // Writes the board's timing settings to the hardware.
  virtual int updateHardware(int board) = 0;
  // Resynchronises the board's time to its time source.
  virtual int issueResync(int board) = 0;
  virtual int getTimingState(int board, std::int32_t* state) = 0;
  // Refresh the record's "SystemTime" and "AcqStartTime" stamps from the
  // board's clock.
  virtual int updateSystemTimeStruct(int board) = 0;
  virtual int updateAcqStartTimeStruct(int board) = 0;
  // One byte of the board's timing microcontroller; an updater without
  // one answers -100011 and touches nothing.
  virtual int readMcuByte(int board, std::uint32_t address, std::uint8_t* byte) = 0;
  virtual int writeMcuByte(int board, std::uint32_t address, std::uint8_t byte) = 0;
  // The PTP daemon configuration text; empty for an updater without one.
  virtual std::string getPtp4lConfig() const = 0;
  // The settings the updater keeps; none for most.
  virtual std::optional<std::reference_wrapper<PersistentSettings>> getPersistentSettings() { return std::nullopt; }
};
}  // namespace param_update_timing
namespace mcu_access {
class IfMCUAccess;
}
namespace sensors {
class IfTemperatureAccess;
}
namespace i2c {
class IfI2CAccess;
}
namespace xk27r {
class XK27RAccess;
}
namespace pll {
class IfPLLAccess;
}
namespace acq_clk {
// The sample-clock path of a board: how it turns a wanted sample rate into
// its clock registers. Each path holds only its board index and reads the
// settings from the board's records at the moment of the call.
class IfAcqClk {
 public:
  virtual ~IfAcqClk() = default;
  // The rate the path reaches for a wanted rate, without touching the
  // hardware; writes *actual and answers a library result code.
  virtual int calculateSamplingRate(float wanted_sampling_rate, double* actual) = 0;
  // Programs the path for the rate of the acquisition sample-rate block
  // (and the output block where the board has one): 0, a warning
  // (negative) or an error (positive).
  virtual int updateClockPath() = 0;
  // The bits of the ADC control register (BAR1 0x7C) the path owns; the
  // control word composer keeps them from the register.
  virtual std::uint32_t getAdcConMask() = 0;
};
}  // namespace acq_clk
namespace discret {
// The discrete outputs of a board. Channel 100000 means every discrete
// channel. Results are library result codes.
class IfDiscretAccess {
 public:
  virtual ~IfDiscretAccess() = default;
  virtual int set(int channel) = 0;
  // Clears only channels in an output mode unless `force` is set (or the
  // library runs on the simulator); a single channel that is no output
  // answers its own error.
  virtual int clear(int channel, bool force) = 0;
  // The 32-bit pattern onto the outputs of group `group` (channels
  // 32 * group .. 32 * group + 31).
  virtual int setGroup(int group, std::uint32_t pattern) = 0;
};
}  // namespace discret
struct BOARD_AI_CHANNEL_PROP;

namespace paramupdateai {

// The AI channel updater of a board. `channel` is an AI channel index
// 0..31, `record` the channel's AI record; results are library result
// codes (0 success, positive error, negative warning).
class IfChannelUpdate {
 public:
  virtual ~IfChannelUpdate() = default;
  // Board-level initialisation, run each time the board's back ends are
  // rebuilt; the board ignores the result.
  virtual int initFromBoard() = 0;
  // The pass runs updateChannel, then updateSpecialGain and
  // updateSpecialOffset, for every flagged channel it addresses.
  virtual int updateSpecialGain(int channel) = 0;
  virtual int updateSpecialOffset(int channel) = 0;
  // Writes the channel's hardware settings; may raise the channel's
  // post-update flag and wait.
  virtual int updateChannel(int channel) = 0;
  // The second step of a channel whose post-update flag is set, after the
  // wait.
  virtual int postUpdateChannel(int channel) = 0;
  // Once at the end of every pass that got past the updater check.
  virtual int finalizeUpdate() = 0;
  // The channel settings that depend on the data path and the sample rate.
  virtual int updateDataPathDependencies(int channel) = 0;
  // The board index the updater was made for.
  virtual int getBoardIndex() = 0;
  // Empties what the updater keeps from one pass to the next.
  virtual int resetUpdater() = 0;
  // Whether a flagged channel that is not in use is updated anyway.
  virtual bool needsUnusedChannelUpdate(int channel) = 0;
  // May recompute the record's ShuntResistance and ShuntTarget from its
  // input type, excitation and bridge resistance, and nothing else. A
  // family that adjusts the shunt answers -122611; the base changes nothing.
  virtual int updateShuntResistance(BOARD_AI_CHANNEL_PROP& /*record*/) { return 0; }
  // Recomputes the record's EffectiveDelayCompensation (and the IIR delay
  // fields) from the channel's filters and the board's sample rate.
  virtual int updateEffectiveDelayCompensation(int /*channel*/, BOARD_AI_CHANNEL_PROP& /*record*/) { return 0; }
  // Re-derives and writes the channel's digital filters for the current
  // sample rate.
  virtual int updateDigitalFilters(int channel) = 0;
  // True when the channel has a high-pass filter set (the calibration
  // access chooses its calibration set by it).
  virtual bool isHighPassActive(int channel) = 0;
};

// The ADC enable register of a board.
class IfUpdateAdcEn {
 public:
  virtual ~IfUpdateAdcEn() = default;
  virtual int updateAdcEn() = 0;
};

// The stream-data enable register of a board.
class IfUpdateStreamDataEn {
 public:
  virtual ~IfUpdateStreamDataEn() = default;
  virtual int updateStreamDataEn() = 0;
};
}  // namespace paramupdateai

struct BOARD_UART_FRAME;
struct DmaFrameMemory;

namespace can {
class IfCANBackend;
class IfCANDataSimulationBackend;
}  // namespace can

namespace sync_out {
class IfSyncOutBackend;
}

namespace korva {
// The start/stop back end of a board: the register sequences of its family.
class IfStartStopAcq {
 public:
  virtual ~IfStartStopAcq() = default;
  // Library results: 0, a warning (negative) or an error (positive).
  virtual int startAcquisition(int board) = 0;
  virtual int stopAcquisition(int board) = 0;
  // The hardware state: 0 idle, 1 armed, 3 running, -1 anything else or a
  // failed register read.
  virtual int getAcqState(int board) = 0;
};

// The DMA-UART of a board: the port register set of its board logic, the
// ring of raw 8-byte frames the board fills by DMA and the frame records
// made of them (BOARD_UART_FRAME, vmpxi_api.h). Driver calls answer the
// device layer's codes (512 success); a back end has no lock of its own.
class IfUartBackend {
 public:
  virtual ~IfUartBackend() = default;
  // The channel argument of every driver call (0 from construction).
  virtual void setDriverChannel(std::int32_t channel) = 0;
  virtual std::int32_t getNumberOfChannels() const = 0;
  // Tells the driver that the frame channel carries the UART.
  virtual std::int32_t selectDriverBackend() = 0;
  virtual std::int32_t start() = 0;
  virtual std::int32_t stop() = 0;
  virtual bool isStarted() const = 0;
  // Hands the frame memory to the driver.
  virtual std::int32_t initFrameMemory() = 0;
  virtual std::int32_t open() = 0;
  // Stops a started port first; a failing stop is answered and the port
  // stays open.
  virtual std::int32_t close() = 0;
  virtual bool isOpen() const = 0;
  // False for every index but 0.
  virtual bool isChannelStarted(std::int32_t channel) const = 0;

  // Whether the receiver's baud rate is searched in software.
  virtual bool supportsAutoBaud() const = 0;
  // Writes the divisor of the rate: 512, or 513 for a rate without a
  // divisor or a failed register write.
  virtual std::int32_t setBaudRate(std::uint32_t baudRate) = 0;
  // The rate the channel is to use.
  virtual std::uint32_t getConfiguredBaudRate(std::int32_t channel) const = 0;
  // The rate of the divisor register; 0 for a divisor of no known rate.
  virtual std::uint32_t getBaudRate() = 0;
  // 1 "SampleCount", 2 "1 MHzcount", 3 "none", 4 "10 MHzcount": 512, or
  // 513 for another code or a failed register write.
  virtual std::int32_t setSyncCounter(std::int32_t code) = 0;

  // The ring index of the oldest unread frame and the number readable after
  // it, cut to `maxCount` (0: no limit); nothing is consumed.
  virtual std::int32_t readFramePositions(std::uint32_t& first, std::uint32_t& count, std::int32_t maxCount) = 0;
  // The bytes one after the other, then the back end's wait for the
  // transmitter to empty: 512, or the first failure.
  virtual std::int32_t writeBytes(std::int32_t channel, const std::uint8_t* bytes, std::uint64_t length) = 0;
  // Waits for the transmitter to take a byte: 512, or 798 after 100 polls.
  virtual std::int32_t writeByte(std::int32_t channel, std::uint8_t byte) = 0;
  // Converts `count` ring frames from `first` on into records; the number
  // of records written.
  virtual std::uint32_t readFrames(std::uint32_t first, std::uint32_t count, BOARD_UART_FRAME* records) = 0;
  // Gives the oldest `count` frames back to the ring.
  virtual std::int32_t freeFrames(std::int32_t count) = 0;
  virtual DmaFrameMemory& getFrameMemory() = 0;
  // The raw time-stamp tracking of readFrames.
  virtual std::uint32_t getLastTimestamp() const = 0;
  virtual void setLastTimestamp(std::uint32_t timestamp) = 0;
  virtual std::uint32_t getTimestampWraps() const = 0;
  virtual std::uint32_t addTimestampWraps(std::int32_t wraps) = 0;
  virtual std::int32_t getBoardIndex() const = 0;
};
}  // namespace korva

namespace acq_path {
// The acquisition data path of a board.
class IfAcqPath {
 public:
  virtual ~IfAcqPath() = default;
  // Prepares the data stream before a DMA ring is set up. Library result
  // code: 0, a warning (negative) or an error (positive).
  virtual int setupAcqPath() = 0;
};
}  // namespace acq_path

namespace polling {
// The polling back end of a board: where its block of current-value
// registers on BAR 1 lies, which of them are worth reading for the channels
// in use, and the polling enable bit of the control register after the
// block.
class IfPollingBackend {
 public:
  virtual ~IfPollingBackend() = default;
  // setPollingEnabled(false).
  virtual int stopPolling() = 0;
  // Sets or clears the enable bit and keeps the register's other bits: 0,
  // 768 for a board index outside 0..128, 775 when the control register
  // cannot be read, 776 when it cannot be written.
  virtual int setPollingEnabled(bool enable) = 0;
  // The enable bit; false for an invalid board index or a failed read.
  virtual bool isPollingEnabled() const = 0;
  // The byte offsets of the block's first register and just past its last
  // (the control register).
  virtual std::pair<std::uint32_t, std::uint32_t> getPolledRegisterRange() const = 0;
  // True when the register at the byte offset is wanted for the channels
  // in use; false for any offset outside the block's map.
  virtual bool isRegisterPolled(std::uint32_t offset) const = 0;
};
}  // namespace polling

namespace dma {
class IfDmaConfig;
}
