// The registers of a board function: BAR 1 is the simulator's register
// model (its register file, its own blocks, the CAN controller and
// sub-board configuration blocks, and its chips), seen through the machine
// description's board entry instead of the library's board objects; BAR 0
// is the DMA engines' register block (`LegacyDma`), whose engine 0 the
// board's own acquisition (`AcqSource`) feeds. Beside the model: the board
// reset of BAR 1 0x08, the I2C core behind the bridge registers, the CAN
// controllers' SPI master at 0x6000, the serial port at 0xC0/0xC4 with the
// board's UART data file behind it, and the EEPROM chips kept in
// <root>/hw/<instance>/eeprom.bin (the base EEPROM's 32 KiB, then the
// connector EEPROM's), written back after every I2C transfer that changed
// them.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "pcisim/AcqSource.h"
#include "pcisim/BoardListing.h"
#include "pcisim/CanReplay.h"
#include "pcisim/CanSpiMaster.h"
#include "pcisim/I2cCore.h"
#include "pcisim/LegacyDma.h"
#include "pcisim/UartPort.h"
#include "plat/devices.h"

namespace sim {
class KorvaBoardSim;
}

namespace pcisim {

class BoardModel {
 public:
  static constexpr std::uint32_t kBar0Size = 0x1000;
  static constexpr std::uint32_t kBar1Size = 0x10000;
  static constexpr std::uint32_t kResetRegister = 0x08;
  static constexpr std::uint32_t kResetBits = 0x1111;
  // Of those, the acquisition reset: it stops the acquisition and keeps the
  // registers.
  static constexpr std::uint32_t kAcqResetBit = 0x100;
  static constexpr std::size_t kEepromChipBytes = 0x8000;
  // The register model's bus keys of the two EEPROM chips (address 0x50).
  static constexpr std::uint32_t kBaseEepromBus = 0x200;
  static constexpr std::uint32_t kConnectorEepromBus = 0x800;

  // Builds the model of the function's board (index: the register model's
  // board number). False with `error` for an instance id that cannot name a
  // folder, a board the listing does not know, an EEPROM file of the wrong
  // size or one that cannot be read or made.
  static std::unique_ptr<BoardModel> create(const plat::PciFunctionEntry& function, std::int32_t index,
                                            const pugi::xml_document& listing, std::string& error);
  ~BoardModel();
  BoardModel(const BoardModel&) = delete;
  BoardModel& operator=(const BoardModel&) = delete;

  // Offsets are multiples of 4 below the BAR's size (the caller checks).
  // BAR 1 beyond the register model reads 0 and drops writes.
  std::uint32_t read32(std::uint32_t bar, std::uint32_t offset);
  void write32(std::uint32_t bar, std::uint32_t offset, std::uint32_t value);

  // Whether the I2C buses of every board function of the process move
  // their bytes at the bus's speed, as hardware does (the default), or
  // without waiting out its time (a host told so by the library's
  // simulation-speed settings). Read at every byte.
  static void setI2cAtBusSpeed(bool paced);
  static bool i2cAtBusSpeed();

  I2cCore& i2c() { return i2c_; }
  LegacyDma& dma() { return dma_; }
  AcqSource& acquisition() { return *acquisition_; }
  // Moves the board's clock to `ticks` (the machine clock's nanoseconds):
  // the scans due by then go into DMA engine 0's FIFO, the CAN frames due
  // to the receiving controllers and the UART frames due to an enabled
  // port into engine 1's.
  void runAcquisition(std::uint64_t ticks);
  // The SPI master of BAR 1 0x6000 with its four MCP2515 controllers (and
  // their knobs).
  CanSpiMaster& can() { return can_; }
  // Where the records of received CAN frames (and the UART's frames) go:
  // the frame FIFO of DMA#1.
  // A frame the controllers send in loop-back mode, and a frame of the CAN
  // data file received by a controller in normal mode with its reception
  // started, is encoded as the library's CAN core reads it, stamped with
  // the board's 10 MHz count of the machine clock. Called on the thread
  // that wrote BAR 1 or moved the clock.
  using FrameOut = std::function<void(const std::uint8_t* record, std::size_t bytes)>;
  void setFrameOut(FrameOut out);
  // Where the acquisition's scans go instead of DMA engine 0's FIFO, laid
  // out as an Avalon board's (see AcqSource::useAvalonLayout).
  void useAvalonStream(FrameOut scans, AcqSource::PacketBytes packetBytes);
  sim::KorvaBoardSim& registerModel() { return *board_; }
  const ListedBoard& listed() const { return listed_; }
  const std::filesystem::path& eepromFile() const { return eepromFile_; }
  // The number of board resets BAR 1 0x08 performed.
  std::uint32_t resetCount() const { return resets_; }

 private:
  class Host;
  BoardModel();
  bool loadEeproms(const plat::MachineBoard& board, const pugi::xml_document& listing, std::string& error);
  std::vector<std::uint8_t> eepromBytes() const;
  // The chips' write counts added up: unchanged while no byte was written.
  std::uint64_t eepromWrites() const;
  void saveEepromsIfChanged();
  void onResetWrite(sim::KorvaBarSim& bar, std::uint32_t, std::uint32_t offset, std::uint32_t value);
  void onAdcControlWrite(sim::KorvaBarSim& bar, std::uint32_t, std::uint32_t offset, std::uint32_t value);
  void onUartPortWrite(sim::KorvaBarSim& bar, std::uint32_t, std::uint32_t offset, std::uint32_t value);
  void stopAcquisition();
  std::uint32_t registerValue(std::uint32_t offset);
  bool receivesCan(std::uint32_t controller) const;
  void receiveCan();
  void putFrame(int port, std::uint32_t id, bool extended, bool remote, std::uint32_t length, const std::uint8_t* data,
                std::uint64_t atNs);

  std::unique_ptr<Host> host_;
  std::unique_ptr<sim::KorvaBoardSim> board_;
  I2cCore i2c_;
  CanSpiMaster can_;
  FrameOut frameOut_;
  FrameOut scanOut_;  // empty: DMA engine 0's FIFO
  CanReplay canReplay_;
  UartPort uart_;
  bool canReceiving_ = false;  // some controller received at the last look
  std::uint64_t clockNs_ = 0;  // the machine clock at the last step
  std::uint64_t lastLoopBackNs_ = 0;
  bool loopedBack_ = false;
  ListedBoard listed_;
  LegacyDma dma_;
  std::unique_ptr<AcqSource> acquisition_;
  // The acquisition's enable (BAR 1 0x7C bit 8) took effect: the state
  // reads running (on a board without converters with no stream).
  bool acquisitionEnabled_ = false;
  std::filesystem::path eepromFile_;
  std::vector<std::uint8_t> savedEeproms_;
  std::uint64_t savedWrites_ = 0;  // eepromWrites() when savedEeproms_ was read
  std::uint32_t resets_ = 0;
};

}  // namespace pcisim
