// The system simulator: the one object behind which the whole simulated
// hardware lives. It owns one board simulation per simulated board index,
// the simulation of the virtual board 128 and the simulated acquisition,
// routes every simulator-mode device call by board index and answers the
// driver result codes of a real board.
//
// Board index rules:
//   A: 128 the virtual board, 0 <= index < boards a board; else 513.
//   B: 0 <= index < boards; else 513 (empty results for accessors).
//   C: as A, but an index that selects nothing throws std::out_of_range.
//
// The board simulations are built once per installation and never move:
// their register blocks, callbacks, generators and the simulated
// acquisition hold pointers into them.
//
// No lock of its own: device calls arrive under the API lock, the unlocked
// buffer polls touch only state guarded inside the simulated acquisition.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "BoardProp.h"
#include "DevQuietRing.h"
#include "acq_sim/AcqSystemSim.h"
#include "acq_sim/PerformanceCounter.h"
#include "acq_sim/ScanDescriptor.h"
#include "board_sim/BoardSimHost.h"
#include "board_sim/KorvaBoardSim.h"
#include "board_sim/KorvaCANSim.h"
#include "board_sim/KorvaMCUSim.h"
#include "board_sim/KorvaSubConfigRegSim.h"
#include "board_sim/MessageChannelsSim.h"
#include "system_sim/SimBoardDirectory.h"

namespace sim {

class SimAcquisition;
class KorvaUARTSim;

// One UART channel record of a simulated board.
struct UartChannelRecord {
  std::uint8_t config[3] = {0, 0, 0};
  std::uint8_t flag = 0;
  std::uint32_t mode = 0;
  std::uint32_t started = 0;
};

// An acquisition policy key that is not one of the simulated acquisition's.
inline constexpr std::int32_t kUnknownPolicy = 100007;
// An AI model the simulator does not know, or a channel the board lacks.
inline constexpr std::int32_t kAiBehaviourRefused = 100007;

class KorvaSystemSim : public IfSimSystem {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  explicit KorvaSystemSim(std::shared_ptr<IfSimBoardDirectory> boards,
                          std::shared_ptr<const acq_sim::IfPerformanceCounter> counter = nullptr);
  ~KorvaSystemSim() override;
  KorvaSystemSim(const KorvaSystemSim&) = delete;
  KorvaSystemSim& operator=(const KorvaSystemSim&) = delete;

  // What a simulated board sees of the system.
  IfSimBoardHost& boardHost(std::int32_t board) override;
  IfSimAcquisition& acquisition() override;
  bool boardsSimulated() const override;
  std::int32_t attachAdapterTeds(std::int32_t board, std::int32_t channel, const std::string& adapter) override;

  IfSimBoardDirectory& boards() { return *directory_; }
  acq_sim::AcqSystemSim& acq() { return *acq_; }
  std::int32_t boardCount() const { return static_cast<std::int32_t>(boards_.size()); }

  // The wall clock of the time registers and start times; tests set their own.
  void setClock(Clock clock);
  std::chrono::system_clock::time_point now() const;

  // Registers, I2C and device open (rules A and C).
  std::int32_t readRegister(std::int32_t board, std::uint32_t bar, std::uint32_t offset, std::uint32_t* value);
  std::int32_t writeRegister(std::int32_t board, std::uint32_t bar, std::uint32_t offset, std::uint32_t value);
  std::int32_t i2cClockSelect(std::int32_t board, std::uint32_t chanSel, std::uint32_t clock400kHz);
  std::int32_t i2cReadByte(std::int32_t board, bool start, bool stop, std::uint8_t* byte);
  std::int32_t i2cWriteByte(std::int32_t board, bool start, bool stop, std::uint8_t byte);
  std::int32_t openDevice(std::int32_t board);
  std::int32_t closeDevice(std::int32_t board);
  std::int32_t checkBoard(std::int32_t board);

  // DMA rings and buffer flow; buffer 0 the input ring, 1 the output ring.
  std::int32_t dmaOpen(std::int32_t board, std::int32_t buffer);
  std::int32_t dmaStart(std::int32_t board, std::int32_t buffer);
  std::int32_t dmaClose(std::int32_t board, std::int32_t buffer);
  // The virtual board has no rings: zeros and 512.
  std::int32_t getDmaBuffer(std::int32_t board, std::int32_t buffer, std::uint64_t* address, std::uint32_t* scanSize,
                            std::uint32_t* blockSize, std::uint32_t* blockCount);
  std::int32_t initDmaBuffer(std::int32_t board, std::int32_t buffer, std::uint64_t address, std::uint32_t scanSize,
                             std::uint32_t blockSize, std::uint32_t blockCount);
  std::int32_t availableSamples(std::int32_t board, std::int32_t buffer, std::uint32_t* count);
  // The quiet answers of ring 0 of a board (DevQuietRing.h): those of
  // availableSamples, inputReadPosition (flag 0) and freeSamples when they
  // are 512 without a lock or a clock read. An installed board answers from
  // its acquisition without the way through the board simulation, the
  // virtual board through it; false for any other board or ring. Valid
  // until the boards are installed again.
  bool quietRing(std::int32_t board, std::int32_t buffer, DevQuietRing& ring) noexcept;
  std::int32_t freeSamples(std::int32_t board, std::int32_t buffer, std::uint32_t count);
  // 512 and the count untouched for an index that selects nothing.
  std::int32_t waitAvailableSamples(std::int32_t board, std::int32_t buffer, std::uint32_t* count);
  std::int32_t bufferFreeSpace(std::int32_t board, std::int32_t buffer, std::uint32_t* freeScans);
  std::int32_t waitBufferFreeSpace(std::int32_t board, std::int32_t buffer, std::uint32_t* freeScans);
  std::int32_t boardMemoryFree(std::int32_t board, std::uint32_t* bytes);
  std::int32_t boardMemorySize(std::int32_t board, std::uint32_t* bytes);
  // 544 and nothing moved when the host ring has fewer free scans.
  std::int32_t commitOutputSamples(std::int32_t board, std::int32_t buffer, std::uint32_t count);
  std::int32_t outputWritePosition(std::int32_t board, std::int32_t buffer, std::uint64_t* position);
  std::int32_t inputReadPosition(std::int32_t board, std::int32_t flag, std::uint64_t* position);

  // UART channels of the board's UART block (rule A).
  std::int32_t setUartChannelRecord(std::int32_t board, std::int32_t channel, const UartChannelRecord& record);
  std::int32_t startDmaUart(std::int32_t board, std::int32_t channel);
  // CAN channels of the board's CAN controller model (rule A): 512, or 513
  // when the model refuses or the board has none.
  std::int32_t setCANChannelProperty(std::int32_t board, std::int32_t channel,
                                     const BOARD_CAN_CHANNEL_PROP_EX& settings);
  std::int32_t startCANChannel(std::int32_t board, std::int32_t channel);
  std::int32_t stopCANChannel(std::int32_t board, std::int32_t channel);
  // The frame operations (CAN frame writes, transmit rings, the
  // asynchronous frame ring of CAN and UART) of the board's message
  // channels (rule A): 513 for an index that selects nothing, 518
  // (ApiUnsupportedFunction) for a board without message channels. The
  // asynchronous operations name the board's engine (MessageChannelsSim).
  std::int32_t writeCANFrame(std::int32_t board, const CanTxFrame& frame);
  std::int32_t readAsyncFrames(std::int32_t board, std::uint32_t engine, std::uint32_t* startPosition,
                               std::uint32_t* count, std::uint32_t* overflow);
  std::int32_t initAsyncFrameMemory(std::int32_t board, std::uint32_t engine, std::uint64_t address,
                                    std::uint32_t frameSize, std::uint32_t frameCount);
  std::int32_t freeAsyncFrames(std::int32_t board, std::uint32_t engine, std::uint32_t count);
  // Nothing for a board without message channels.
  void setUartEngine(std::int32_t board, std::uint32_t engine);
  std::int32_t initTxBuffer(std::int32_t board, std::int32_t channel, std::uint64_t address, std::uint32_t frameSize,
                            std::uint32_t frameCount);
  std::int32_t commitTxFrames(std::int32_t board, std::int32_t channel, std::uint32_t count);
  std::int32_t txFramesAvailable(std::int32_t board, std::int32_t channel, std::uint32_t* count);
  std::int32_t txWritePosition(std::int32_t board, std::int32_t channel, std::uint64_t* position);

  // Accessors (rule B; empty outside the boards).
  KorvaBoardSim& getBoardSim(std::int32_t board);   // 128 the virtual board; else throws
  KorvaBoardSim* findBoardSim(std::int32_t board);  // rule A, null
  KorvaAOAmpGenParameterSim* getAOAmpGenSim(std::int32_t board);
  KorvaFIRCoefficientsSim* getFIRSim(std::int32_t board);
  KorvaIIRCoefficientsSim* getIIRSim(std::int32_t board);
  std::vector<std::shared_ptr<IfI2CDevice>> getI2CDevices(std::int32_t board, std::uint32_t bus);
  std::shared_ptr<IfKorvaCANSim> getCANSim(std::int32_t board);
  std::shared_ptr<IfSimMcu> getMCU(std::int32_t board);
  IfKorvaSubConfigRegSim* getSubConfigRegSim(std::int32_t board);
  KorvaUARTSim* getUartSim(std::int32_t board);                // rule A
  MessageChannelsSim* getMessageChannels(std::int32_t board);  // rule A

  // Life cycle and configuration.
  bool installSimulatedBoards(std::int32_t count);
  bool initVirtualBoard();
  void resetBoard(std::int32_t board);
  void resetBoardRegisters(std::int32_t board);
  // Behaviour entries of the element's attributes, handed to the board.
  std::int32_t setSimBehaviour(std::int32_t board, std::int32_t channel, const pugi::xml_node& behaviour);
  // The AI model of channel `channel` of the board, or of all its channels
  // (-1): <AI gain_deviation="0.5" line_resistance="0.5"/>, the gain error
  // in percent a real board's calibration source shows and the resistance
  // in Ohm of a bridge's sense lines (each 0 until set, either may be
  // left out), kept until the boards are rebuilt; a channel's generator
  // follows at its next refresh. 0, or 100007 (nothing kept) for a channel
  // beyond the board's, another element or attribute, none, a value that
  // is no finite number or a negative resistance.
  std::int32_t setAiBehaviour(std::int32_t board, std::int32_t channel, const pugi::xml_node& behaviour);
  // The level the generator of a channel reading a constant input writes,
  // as a fraction of full scale: 0 for the shorted input, the calibration
  // source's level with the channel's gain deviation, a monitor's level,
  // a bridge's mid point (half the excitation) less the drop over its
  // sense lines at the current of two bridge resistances in series, or
  // that drop negative; clamped to -1..1.
  double constantInputLevel(std::int32_t board, std::int32_t channel, const SimAiInput& input) const;
  // 0, or 100007 for a key or a value the simulated acquisition does not know.
  std::int32_t setAcqPolicy(const std::string& key, const std::string& value);
  bool setBoardSampleRate(std::int32_t board);

  // Generators of the channels (board installation and set-up).
  std::int32_t prepareAcquisition(std::int32_t board);
  bool refreshChannelGenerator(std::int32_t board, std::int32_t channel, std::int32_t kind);
  bool setupAnalogGenerator(std::int32_t board, std::int32_t channel);
  // The generator an AI channel gets: the AO generators by mode, the
  // constant signal when selected, else one of four shapes by channel.
  static const char* analogGeneratorName(const SimChannelUse& use, std::int32_t channel);
  bool setupCounterGenerators(std::int32_t board, std::int32_t channel);
  bool setupBoardCounterGenerators(std::int32_t board, std::int32_t channel);
  bool setupDigitalGenerators(std::int32_t board);
  // The scan layout of a board's ring as the generators address it
  // (channel type and index per entry); null outside the boards.
  const acq_common::ScanDescriptor* acquisitionScanDescriptor(std::int32_t board, std::int32_t buffer) const;
  // The measurement ring behind a board's DMA ring and behind its on-board
  // output memory; null when the board has none.
  static acq_sim::MeasurementBuffer* ringOf(KorvaBoardSim& board, std::int32_t buffer);
  static acq_sim::MeasurementBuffer* boardMemoryRing(KorvaBoardSim& board);

  // Synchronised start and stop.
  std::int32_t startAcquisition(std::int32_t board);
  std::int32_t stopAcquisition(std::int32_t board);
  std::uint32_t writeStartTime(std::int32_t board, std::uint32_t seconds);

  // Simulated 1-Wire sensors of an AI channel: 512, 513, or 530 for EEPROM
  // data that is not an even number of hexadecimal digits.
  std::int32_t setOneWireAdapter(std::int32_t board, std::int32_t channel, const std::string& adapter);
  std::int32_t setTEDSEEPROMFromXML(std::int32_t board, std::int32_t channel, const std::string& list);

 private:
  KorvaBoardSim* selectA(std::int32_t board);
  KorvaBoardSim* selectB(std::int32_t board);
  KorvaBoardSim& selectC(std::int32_t board);
  void addBoardBlocks(KorvaBoardSim& board, std::int32_t index, std::unique_ptr<IfSimMessageHost>& messageHost);
  // Group or single start and whether the board leads; none while the
  // record's start words are not known.
  struct StartMode {
    bool group = false;
    bool leader = false;
  };
  std::optional<StartMode> startMode(std::int32_t board) const;
  void rebuildAcquisitionDescriptor(std::int32_t board, const KorvaBoardSim& boardSim);
  std::int32_t plugOneWire(std::int32_t board, std::int32_t channel,
                           const std::vector<std::shared_ptr<IfOWDevice>>& devices, bool listForm);

  // Declaration order is the reverse of destruction: the simulated
  // acquisition goes first, then the virtual board, then the boards.
  std::shared_ptr<IfSimBoardDirectory> directory_;
  Clock clock_;
  // The message channels' hosts of the boards and of the virtual board;
  // they outlive the boards' blocks that hold them.
  std::vector<std::unique_ptr<IfSimMessageHost>> messageHosts_;
  std::unique_ptr<IfSimMessageHost> virtualMessageHost_;
  std::vector<std::unique_ptr<KorvaBoardSim>> boards_;
  struct AcqDescriptors {
    acq_common::ScanDescriptor buffers[2];
  };
  std::vector<std::unique_ptr<AcqDescriptors>> acqDescriptors_;
  KorvaBoardSim virtualBoard_;
  std::unique_ptr<acq_sim::AcqSystemSim> acq_;
  std::unique_ptr<SimAcquisition> adapter_;
  // What the quiet answers of an installed board read, by board index: its
  // acquisition state machine and its simulated acquisition. Made with the
  // boards by installSimulatedBoards (under the API lock, as the polls'
  // rules require) and kept until the next: the quiet rings point at them.
  struct QuietTarget {
    const KorvaAcqSM* stateMachine = nullptr;
    acq_sim::AcqBoardSim* acquisition = nullptr;
  };
  std::vector<QuietTarget> quietTargets_;
  // The AI gain deviations in percent set by setAiBehaviour, by board and
  // channel; emptied when the boards are rebuilt.
  std::map<std::pair<std::int32_t, std::int32_t>, double> aiGainDeviation_;
  std::map<std::pair<std::int32_t, std::int32_t>, double> aiLineResistance_;
  const QuietTarget* quietTarget(std::int32_t board) const noexcept {
    return board >= 0 && static_cast<std::size_t>(board) < quietTargets_.size()
               ? &quietTargets_[static_cast<std::size_t>(board)]
               : nullptr;
  }
};

}  // namespace sim
