// A board function's registers: the simulator's register model bound to a
// host made of the machine description's entry and the listing, with the
// FPGA's reset register, I2C core and persistent EEPROM chips around it.
#include "pcisim/BoardModel.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "ApiLog.h"
#include "CanClassicRecord.h"
#include "CanFrameText.h"
#include "E2PromImage.h"
#include "E2PromManager.h"
#include "FeatureBitHandler.h"
#include "SimDataFiles.h"
#include "board_sim/CanControllerBlock.h"
#include "board_sim/KorvaBoardSim.h"
#include "board_sim/KorvaSubConfigRegSim.h"
#include "plat/root.h"
#include "sim_chips/Eeprom24LC.h"

namespace pcisim {
namespace {

constexpr std::int32_t kApiFailed = 513;
constexpr std::uint64_t kNsPerCount = 100;     // the board's 10 MHz count
constexpr std::uint64_t kBusFrameNs = 100000;  // one looped-back frame on the bus
// More frames than the frame FIFO holds; beyond them, in one clock step,
// whole passes of the data file are lost at once.
constexpr std::uint64_t kFramesPerStep = 1 << 16;
constexpr std::uint8_t kBfpctrl = 0x0C;
constexpr std::uint8_t kBufferFullPins = 0x0F;  // B0BFM, B1BFM, B0BFE, B1BFE
constexpr std::uint8_t kReceiveAny = 0x60;      // RXM: filters off

// A ring that takes no memory: the DMA engine is not modelled, so nothing
// may fill or drain one.
class NoDmaRing final : public sim::IfSimRing {
 public:
  bool setup(std::uint32_t, std::uint32_t, std::uint32_t, std::uint64_t) override { return false; }
  std::uint64_t data() const override { return 0; }
  std::uint64_t end() const override { return 0; }
  std::uint64_t totalBytes() const override { return 0; }
  std::uint32_t scanSize() const override { return 0; }
  std::uint32_t blockSize() const override { return 0; }
  std::uint32_t blockCount() const override { return 0; }
  std::uint32_t freeScans() const override { return 0; }
  bool isEmpty() const override { return true; }
  void clear() override {}
};

std::atomic<bool> i2cPaced{true};

bool usableAsFolderName(const std::string& id) {
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string::npos &&
         id.find('\0') == std::string::npos;
}

std::shared_ptr<I2CDevice_24LCXX> eepromOn(sim::KorvaBoardSim& board, std::uint32_t bus) {
  for (const auto& chip : board.i2c().devicesOnKey(bus))
    if (chip->address() == 0x50)
      if (auto eeprom = std::dynamic_pointer_cast<I2CDevice_24LCXX>(chip)) return eeprom;
  return nullptr;
}

// The frames of a CAN data file as the library's simulation takes them:
// every line that reads as a frame, in file order; the others are logged
// and skipped. False when the file cannot be read.
bool readCanDataFile(const std::filesystem::path& path, std::vector<SIMULATION_CAN_FRAME>& frames) {
  std::ifstream file(path);
  if (!file.is_open()) return false;
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    SIMULATION_CAN_FRAME frame;
    if (sim::parseCan(frame, line)) {
      frames.push_back(frame);
    } else {
      KORVA_LOG(LogDeveloperDebug, "pcisim: {}: not a CAN frame: '{}'", path.string(), line);
    }
  }
  return !file.bad();
}

}  // namespace

// The board as the register model reads it: the entry's identity and the
// listing's layout facts. Its acquisition refuses every step of the
// simulator's rings (513 or false): the board's own acquisition (AcqSource)
// streams through the DMA engine instead, and only its count of scans is
// read here, by the sample counter.
class BoardModel::Host final : public sim::IfSimSystem, public sim::IfSimBoardHost, public sim::IfSimAcquisition {
 public:
  Host(const plat::MachineBoard& entry, const ListedBoard& listed) : entry_(entry), listed_(listed) {}

  // IfSimSystem
  IfSimBoardHost& boardHost(std::int32_t) override { return *this; }
  IfSimAcquisition& acquisition() override { return *this; }
  // The boards are hardware to whoever reads them; their bytes move at bus
  // speed unless the machine's host was told otherwise.
  bool boardsSimulated() const override { return false; }
  std::optional<bool> i2cAtBusSpeed() const override { return BoardModel::i2cAtBusSpeed(); }
  std::int32_t attachAdapterTeds(std::int32_t, std::int32_t, const std::string&) override { return kApiFailed; }

  // IfSimBoardHost
  std::int32_t archetype() const override { return listed_.archetype; }
  std::int32_t aiChannelCount() const override { return listed_.aiChannels; }
  std::uint32_t versionWord(std::int32_t selector) const override { return selector == 0 ? baseVersion() : 0; }
  std::uint32_t featureSet() const override { return entry_.featureSet; }
  sim::SimSampleRate sampleRate(std::int32_t) const override { return {}; }
  std::uint32_t externalClock() const override { return 0; }
  void setAcqRunning(bool running) override { running_ = running; }
  bool isAcqRunning() const override { return running_; }
  // As the library's simulation presents the same entry: the feature bits
  // report the variant field in its place within the word.
  sim::SimBoardIdentity identity() const override {
    const std::uint32_t rest = quirks::createFeatureBitHandler(entry_.baseModel)->splitVariant(entry_.featureSet).rest;
    return {entry_.baseModel, entry_.fwRevision, entry_.featureSet & ~rest};
  }
  std::map<std::string, std::string> channelModules() const override { return {}; }
  std::optional<sim::SimBoardScanLayout> scanLayout(std::int32_t) const override { return std::nullopt; }

  // IfSimAcquisition
  std::shared_ptr<sim::IfSimRing> makeRing() override { return std::make_shared<NoDmaRing>(); }
  std::int32_t status(std::int32_t) override { return kApiFailed; }
  // What the board's sample counter (BAR 1 0x18) counts: the scans its
  // acquisition wrote into the FIFO since the start.
  std::uint64_t generatedSamples(std::int32_t) override { return source_ ? source_->scansDelivered() : 0; }
  bool pollScans(std::int32_t, std::uint64_t&) override { return false; }
  bool readAvailable(std::int32_t, std::uint32_t&) override { return false; }
  bool setFreeSamples(std::int32_t, std::uint32_t) override { return false; }
  bool prepareBoard(std::int32_t) override { return false; }
  bool attachRing(std::int32_t, std::shared_ptr<sim::IfSimRing>) override { return false; }
  bool setUpRings(std::int32_t, const std::function<bool()>&) override { return false; }
  bool startBoard(std::int32_t) override { return false; }
  bool startAll(const std::vector<std::int32_t>&) override { return false; }
  bool stopBoard(std::int32_t) override { return false; }
  bool stopAll(std::int32_t) override { return false; }
  std::optional<TimeBase> timeBase(std::int32_t) override { return std::nullopt; }
  std::optional<Elapsed> elapsedNow(std::int32_t) override { return std::nullopt; }

  void countScansOf(const AcqSource* source) { source_ = source; }

  std::uint32_t baseVersion() const {
    return entry_.baseVersion != 0xFFFFFFFFu ? entry_.baseVersion : listed_.baseVersion;
  }

 private:
  plat::MachineBoard entry_;
  ListedBoard listed_;
  bool running_ = false;
  const AcqSource* source_ = nullptr;
};

BoardModel::BoardModel() = default;
BoardModel::~BoardModel() = default;

void BoardModel::setI2cAtBusSpeed(bool paced) { i2cPaced.store(paced, std::memory_order_relaxed); }
bool BoardModel::i2cAtBusSpeed() { return i2cPaced.load(std::memory_order_relaxed); }

std::unique_ptr<BoardModel> BoardModel::create(const plat::PciFunctionEntry& function, std::int32_t index,
                                               const pugi::xml_document& listing, std::string& error) {
  if (!function.board) {
    error = "device '" + function.instanceId + "': a board function needs its <board>";
    return nullptr;
  }
  if (!usableAsFolderName(function.instanceId)) {
    error = "device '" + function.instanceId + "': the instance id cannot name a folder below <root>/hw";
    return nullptr;
  }
  std::unique_ptr<BoardModel> model(new BoardModel());
  if (!findListedBoard(listing, *function.board, model->listed_, error)) {
    error = "device '" + function.instanceId + "': " + error;
    return nullptr;
  }
  model->host_ = std::make_unique<Host>(*function.board, model->listed_);
  model->board_ = std::make_unique<sim::KorvaBoardSim>();
  // The register blocks that stand on the register model alone; timing,
  // UART, microcontroller and message channels need the library's side.
  model->board_->addBlock(std::make_unique<sim::CanControllerBlock>());
  model->board_->addBlock(std::make_unique<sim::KorvaSubConfigRegSim>());
  model->board_->init(index, model->host_.get());
  if (const std::int32_t rc = model->board_->resetPeripherals(); rc != 512) {
    error = "device '" + function.instanceId + "': the register model cannot lay out the board's chips (" +
            std::to_string(rc) + ")";
    return nullptr;
  }
  model->eepromFile_ = plat::platRoot() / "hw" / function.instanceId / "eeprom.bin";
  if (!model->loadEeproms(*function.board, listing, error)) {
    error = "device '" + function.instanceId + "': " + error;
    return nullptr;
  }
  if (!function.board->canDataFile.empty()) {
    std::filesystem::path path(function.board->canDataFile);
    if (path.is_relative()) path = std::filesystem::path(plat::machineDescriptionPath()).parent_path() / path;
    std::vector<SIMULATION_CAN_FRAME> frames;
    if (!readCanDataFile(path, frames)) {
      error = "device '" + function.instanceId + "': cannot read the CAN data file " + path.string();
      return nullptr;
    }
    model->canReplay_.setFrames(std::move(frames));
  }
  if (!function.board->nmeaDataFile.empty()) {
    std::filesystem::path path(function.board->nmeaDataFile);
    if (path.is_relative()) path = std::filesystem::path(plat::machineDescriptionPath()).parent_path() / path;
    std::ifstream file(path);
    BoardSimulationInfo data;
    if (file.is_open()) readUartData(file, data, path.string());
    if (!file.is_open() || file.bad()) {
      error = "device '" + function.instanceId + "': cannot read the UART data file " + path.string();
      return nullptr;
    }
    model->uart_.setData(data);
  }
  BoardModel* self = model.get();
  model->i2c_.attach(*model->board_, [self] { self->saveEepromsIfChanged(); });
  model->board_->bar().addWriteCallback(1, kResetRegister, self, &BoardModel::onResetWrite);
  model->acquisition_ =
      std::make_unique<AcqSource>(model->listed_.archetype, static_cast<std::uint32_t>(model->listed_.aiChannels));
  model->host_->countScansOf(model->acquisition_.get());
  // After the register model's own acquisition control, which publishes
  // the state the write leads to.
  model->board_->bar().addWriteCallback(1, AcqSource::kAdcControl, self, &BoardModel::onAdcControlWrite);
  model->board_->bar().addWriteCallback(1, UartPort::kPortRegister, self, &BoardModel::onUartPortWrite);
  model->board_->bar().setReadCallback(
      1, UartPort::kPortRegister,
      [](sim::KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t stored) { return UartPort::portRead(stored); });
  // Received CAN frames and UART frames are the frame stream of DMA engine 1.
  model->setFrameOut([self](const std::uint8_t* record, std::size_t bytes) { self->dma_.pushFifo(1, record, bytes); });
  return model;
}

bool BoardModel::loadEeproms(const plat::MachineBoard& board, const pugi::xml_document& listing, std::string& error) {
  auto base = eepromOn(*board_, kBaseEepromBus);
  auto connector = eepromOn(*board_, kConnectorEepromBus);
  if (!base || !connector || base->memorySize() != kEepromChipBytes || connector->memorySize() != kEepromChipBytes) {
    error = "the register model has no 32 KiB EEPROM chips at 0x50 of buses 0x200 and 0x800";
    return false;
  }
  std::vector<std::uint8_t> bytes;
  std::error_code ec;
  if (std::filesystem::exists(eepromFile_, ec)) {
    std::ifstream file(eepromFile_, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (!file.good() && !file.eof()) {
      error = "cannot read " + eepromFile_.string();
      return false;
    }
    if (bytes.size() != 2 * kEepromChipBytes) {
      error = eepromFile_.string() + " holds " + std::to_string(bytes.size()) + " bytes, not the " +
              std::to_string(2 * kEepromChipBytes) + " of the two EEPROM chips";
      return false;
    }
  } else {
    // A board seen for the first time leaves the factory with the listing's
    // defaults, as the library's default EEPROM documents give them.
    std::string baseText, selfCalText, connectorText;
    const std::uint32_t version = host_->baseVersion();
    if (!defaultEepromDocuments(listing, board, version, baseText, selfCalText, connectorText, error)) return false;
    std::vector<std::uint8_t> image;
    // The library writes a whole base image in version 2: the whole
    // document, then the self-calibration document.
    if (!e2prom_image::encode({baseText, selfCalText}, 2, "00000000", kBaseE2PromSize, image, error)) {
      error = "the default base EEPROM: " + error;
      return false;
    }
    bytes.assign(2 * kEepromChipBytes, 0xFF);
    std::copy(image.begin(), image.end(), bytes.begin());
    if (!connectorText.empty()) {
      if (!e2prom_image::encode({connectorText}, 1, "00000000", kConE2PromSize, image, error)) {
        error = "the default connector EEPROM: " + error;
        return false;
      }
      std::copy(image.begin(), image.end(), bytes.begin() + kEepromChipBytes);
    }
  }
  base->writeMemory(bytes.data(), 0, kEepromChipBytes);
  connector->writeMemory(bytes.data() + kEepromChipBytes, 0, kEepromChipBytes);
  savedEeproms_.clear();  // the file is written at once, also when it existed
  saveEepromsIfChanged();
  if (savedEeproms_.empty()) {
    error = "cannot write " + eepromFile_.string();
    return false;
  }
  return true;
}

std::vector<std::uint8_t> BoardModel::eepromBytes() const {
  std::vector<std::uint8_t> bytes(2 * kEepromChipBytes, 0xFF);
  std::uint8_t* at = bytes.data();
  for (std::uint32_t bus : {kBaseEepromBus, kConnectorEepromBus}) {
    if (auto chip = eepromOn(*board_, bus); chip && !chip->readMemory(at, 0, kEepromChipBytes))
      std::fill(at, at + kEepromChipBytes, std::uint8_t{0xFF});
    at += kEepromChipBytes;
  }
  return bytes;
}

std::uint64_t BoardModel::eepromWrites() const {
  std::uint64_t writes = 0;
  for (std::uint32_t bus : {kBaseEepromBus, kConnectorEepromBus})
    if (auto chip = eepromOn(*board_, bus)) writes += chip->memoryWrites();
  return writes;
}

void BoardModel::saveEepromsIfChanged() {
  // Every I2C transfer ends here: one that wrote no EEPROM byte costs a
  // look at the chips' counts, not a copy of their 64 KiB.
  const std::uint64_t writes = eepromWrites();
  if (!savedEeproms_.empty() && writes == savedWrites_) return;
  std::vector<std::uint8_t> bytes = eepromBytes();
  if (bytes == savedEeproms_) {
    savedWrites_ = writes;
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(eepromFile_.parent_path(), ec);
  // Written beside and renamed, so a crash never leaves half a memory.
  const std::filesystem::path temporary = eepromFile_.string() + ".new";
  bool written = false;
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    written = static_cast<bool>(file);
  }
  if (written) std::filesystem::rename(temporary, eepromFile_, ec);
  if (!written || ec) {
    // The chips keep the bytes; the next transfer that ends tries again.
    KORVA_LOG(LogOnError, "pcisim: cannot write the EEPROM chips to {}", eepromFile_.string());
    return;
  }
  savedEeproms_ = std::move(bytes);
  savedWrites_ = writes;
}

void BoardModel::onResetWrite(sim::KorvaBarSim& bar, std::uint32_t, std::uint32_t offset, std::uint32_t value) {
  if (!(value & kResetBits)) return;
  // Every reset ends a running acquisition (the register model's own
  // control goes idle on bit 8, which every request holds).
  if (acquisitionEnabled_) stopAcquisition();
  // The acquisition reset alone, which a start pulses when the board is not
  // idle, keeps the registers the update wrote; the other requests reset
  // the FPGA's logic (the chips keep their state, the I2C core its set-up).
  // The request bits clear themselves when it is done.
  if (value & kResetBits & ~kAcqResetBit) {
    ++resets_;
    board_->resetRegisters();
    i2c_.boardReset();
    // The port's logic too: reception stops with its enable bit.
    std::uint32_t port = 0;
    if (bar.readRegister(1, UartPort::kPortRegister, port, true) && (port & UartPort::kEnable)) {
      bar.writeRegister(1, UartPort::kPortRegister, port & ~UartPort::kEnable, false);
      uart_.portWritten(port & ~UartPort::kEnable, clockNs_);
    }
  }
  bar.writeRegister(1, offset, value & ~kResetBits, false);
}

std::uint32_t BoardModel::registerValue(std::uint32_t offset) {
  std::uint32_t value = 0;
  return board_->bar().readRegister(1, offset, value) ? value : 0;
}

void BoardModel::onAdcControlWrite(sim::KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t value) {
  const bool enable = (value & AcqSource::kAcqEnable) != 0;
  if (enable && !acquisitionEnabled_) {
    // With the software start the enable starts the converters at once:
    // the state reads running. A board without converters (a CAN, CAN FD
    // or timing board) runs its acquisition all the same, its clock and
    // counters with it, and streams nothing: it stamps its frames against
    // the start.
    if (!acquisition_->start([this](std::uint32_t offset) { return registerValue(offset); }) &&
        listed_.aiChannels > 0) {
      const AcqSource::Stream& s = acquisition_->stream();
      KORVA_LOG(LogOnWarning,
                "pcisim: acquisition enabled, but the registers describe no stream ({} bytes a scan, {} scans/s): "
                "nothing is streamed",
                s.scanBytes, s.scansPerSecond);
      return;
    }
    acquisitionEnabled_ = true;
    board_->prepareAcquisition();
    board_->startAcquisitionState();
  } else if (!enable && acquisitionEnabled_) {
    stopAcquisition();
  }
}

void BoardModel::stopAcquisition() {
  if (acquisition_->running()) acquisition_->stop();
  acquisitionEnabled_ = false;
  board_->stopAcquisitionState();
}

void BoardModel::onUartPortWrite(sim::KorvaBarSim& bar, std::uint32_t, std::uint32_t offset, std::uint32_t value) {
  // The status bits are the transmitter's, not storage.
  const std::uint32_t status = UartPort::kTransmitterEmpty | UartPort::kTransmitterBusy;
  if (value & status) bar.writeRegister(1, offset, value & ~status, false);
  uart_.portWritten(value, clockNs_);
}

void BoardModel::runAcquisition(std::uint64_t ticks) {
  clockNs_ = ticks;
  acquisition_->runUntil(ticks, [this](const std::uint8_t* data, std::size_t length) {
    if (scanOut_)
      scanOut_(data, length);
    else
      dma_.pushFifo(0, data, length);
  });
  receiveCan();
  if (frameOut_) uart_.runUntil(ticks, frameOut_);
}

std::uint32_t BoardModel::read32(std::uint32_t bar, std::uint32_t offset) {
  if (bar == 0) return offset < kBar0Size ? dma_.read32(offset) : 0;
  if (bar == 1 && CanSpiMaster::covers(offset)) return can_.read32(offset);
  std::uint32_t value = 0;
  if (bar == 1 && board_->bar().readRegister(1, offset, value)) return value;
  return 0;
}

void BoardModel::write32(std::uint32_t bar, std::uint32_t offset, std::uint32_t value) {
  if (bar == 0) {
    if (offset < kBar0Size) dma_.write32(offset, value);
    return;
  }
  if (bar == 1 && CanSpiMaster::covers(offset)) {
    can_.write32(offset, value);
    receiveCan();
    return;
  }
  if (bar == 1 && board_->bar().isValidRegister(1, offset)) board_->bar().writeRegister(1, offset, value, true);
}

void BoardModel::useAvalonStream(FrameOut scans, AcqSource::PacketBytes packetBytes) {
  scanOut_ = std::move(scans);
  acquisition_->useAvalonLayout(std::move(packetBytes));
}

void BoardModel::setFrameOut(FrameOut out) {
  frameOut_ = std::move(out);
  if (!frameOut_) {
    can_.setFrameSink(nullptr);
    return;
  }
  can_.setFrameSink([this](const CanSentFrame& f) {
    // Frames of one bus never overlap: a frame sent before the clock moved
    // on comes one frame time after the one before it, as the library's
    // simulation stamps its looped-back frames.
    std::uint64_t at = clockNs_;
    if (loopedBack_ && at < lastLoopBackNs_ + kBusFrameNs) at = lastLoopBackNs_ + kBusFrameNs;
    lastLoopBackNs_ = at;
    loopedBack_ = true;
    putFrame(static_cast<int>(f.controller), f.identifier, f.extended, f.remote, f.length, f.data.data(), at);
  });
}

bool BoardModel::receivesCan(std::uint32_t controller) const {
  // The driver's start of reception leaves the controller in normal mode
  // with the receive-buffer-full pins on (BFPCTRL), which carry a received
  // frame to the FPGA; its configuration opened both buffers to every
  // frame (RXM bits of RXB0CTRL/RXB1CTRL). Loop-back mode receives only
  // what the controller sends itself.
  const std::uint8_t mode = can_.reg(controller, CanSpiMaster::kCanstat) >> 5;
  const bool pins = (can_.reg(controller, kBfpctrl) & kBufferFullPins) == kBufferFullPins;
  const bool open = (can_.reg(controller, CanSpiMaster::kRxb0ctrl) & kReceiveAny) == kReceiveAny ||
                    (can_.reg(controller, CanSpiMaster::kRxb1ctrl) & kReceiveAny) == kReceiveAny;
  return mode == CanSpiMaster::kModeNormal && pins && open;
}

void BoardModel::receiveCan() {
  if (!canReplay_.hasFrames() || !frameOut_) return;
  std::uint32_t receiving = 0;
  for (std::uint32_t n = 0; n < CanSpiMaster::kControllers; ++n)
    if (receivesCan(n)) receiving |= 1u << n;
  // The replay's time 0 is the moment the first controller started.
  if (receiving && !canReceiving_) canReplay_.rewind(clockNs_);
  canReceiving_ = receiving != 0;
  if (!receiving) return;
  const std::uint64_t skipped = canReplay_.runUntil(
      clockNs_,
      [&](const SIMULATION_CAN_FRAME& frame, std::uint64_t at) {
        for (std::uint32_t n = 0; n < CanSpiMaster::kControllers; ++n)
          if (receiving & (1u << n))
            putFrame(static_cast<int>(n), frame.id, frame.isExtended != 0, false, frame.length, frame.data, at);
      },
      kFramesPerStep);
  if (skipped)
    KORVA_LOG(LogOnWarning, "pcisim: the clock moved past {} more CAN frames of the data file than a step takes: lost",
              skipped);
}

void BoardModel::putFrame(int port, std::uint32_t id, bool extended, bool remote, std::uint32_t length,
                          const std::uint8_t* data, std::uint64_t atNs) {
  // The board's 10 MHz count: whole 100 ns steps of the machine clock.
  const auto ticks = static_cast<std::uint32_t>(atNs / kNsPerCount);
  std::uint8_t record[can::kClassicRecordBytes];
  can::encodeClassicRecord({port, id, extended, remote, length, data, ticks}, record);
  frameOut_(record, sizeof record);
}

}  // namespace pcisim
