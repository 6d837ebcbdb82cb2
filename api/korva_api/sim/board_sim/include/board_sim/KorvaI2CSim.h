// The FPGA I2C master of a simulated board: bus selection through BAR1
// 0x50 (or directly), single bytes with START and STOP handed to every chip
// on the selected bus, the chips per bus and the 1-Wire masters per TEDS
// channel, and the chip layout of each board archetype.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "board_sim/SimBlock.h"
#include "sim_chips/IfI2CDevice.h"
#include "sim_chips/OneWire.h"

namespace korva_api_sim::pca9546 {
class Device;
}

namespace sim {

struct OneWireMasterEntry {
  std::shared_ptr<IfOWMaster> master;
  std::int32_t channel = 0;
};

class KorvaI2CSim : public IfKorvaSim {
 public:
  static constexpr std::uint32_t kControlRegister = 0x50;
  static constexpr std::uint32_t kWishboneRegister = 0x54;
  static constexpr std::uint32_t kNoClockSource = 0xFFFFFFFF;
  static constexpr std::int64_t kByteTimeUs = 120;
  // The bus time a paced bus may run ahead of the clock before it sleeps.
  static constexpr std::uint64_t kDebtLimitNs = 1000000;

  KorvaI2CSim();

  // Registers the 0x50 and 0x54 callbacks, empties both registries and adds
  // the chips every board has.
  void init(SimBoardContext& board);

  // Always 512; keeps the selection during a transaction.
  std::uint32_t i2cClockSelect(std::uint32_t chanSel, std::uint32_t clock400kHz);
  // 513 with START (a read never opens a transaction). 513 also when no
  // chip on the selected bus drives the read (drivesNextRead); the byte is
  // then 0. When several chips drive, the last one's byte counts.
  std::uint32_t i2cReadByte(bool start, bool stop, std::uint8_t& out);
  // 513 with START and STOP together; otherwise 512 whatever the chips
  // answer.
  std::uint32_t i2cWriteByte(bool start, bool stop, std::uint8_t data);
  // A stop condition without a byte, as a bus master sends to free a bus it
  // lost: the transfer ends; the chips take the next START as a new one.
  void i2cStop();

  void onCtrlRegChanged(KorvaBarSim&, std::uint32_t bar, std::uint32_t offset, std::uint32_t value);
  void onWBRegChanged(KorvaBarSim&, std::uint32_t bar, std::uint32_t offset, std::uint32_t value);

  std::uint32_t busKey(std::uint32_t selectionWord) const;
  std::vector<std::shared_ptr<IfI2CDevice>> getDevices(std::uint32_t selectionWord) const;
  // The chips stored under a bus key, in bus order.
  std::vector<std::shared_ptr<IfI2CDevice>> devicesOnKey(std::uint32_t key) const;
  // Replaces a chip of the same address on that bus; address 0 adds nothing.
  void addDevice(std::uint32_t key, std::shared_ptr<IfI2CDevice> chip);
  OneWireMasterEntry getOneWireMaster(std::uint32_t id) const;
  std::uint32_t clockSource() const { return clockSource_; }
  bool transactionActive() const { return transactionActive_; }

  pugi::xml_node describe(pugi::xml_node parent) const;

  // 0x10000 << index for AI channels 0..7; throws "I2C setup error" else.
  static std::uint32_t channelMask(std::int32_t index);

  // Chip layout (per archetype).
  void createCommonDevices();
  // 512; 531 (ApiInvalidChannelNo) and no archetype chips for a board
  // whose AI channels do not fit its buses (more than eight on archetypes
  // 1 and 7), so one board description cannot abort the whole start.
  std::int32_t createBoardDevices();
  std::vector<std::shared_ptr<IfOWDevice>> createSubModuleMemories(const std::string& module, std::uint32_t serial);
  static std::int32_t tedsChannelOf(bool eightChannels, std::uint32_t muxAddress8, std::uint32_t busWord,
                                    std::uint32_t muxChannel);

 private:
  using Mux = korva_api_sim::pca9546::Device;
  enum class ChipKind {
    AD5627R,
    LM73,
    TMP112,
    PCA9554,
    TCA6424,
    TCA6408,
    TPL0401,
    MCP4725,
    AD5667,
    AK4452,
    DAC7678,
    AD5245,
    PCA9535,
    LimitMonitor
  };

  // Whether bytes move at the bus's speed: as the system says where it
  // decides (IfSimSystem::i2cAtBusSpeed), else always on real boards and on
  // simulated ones as "i2c_sim/limit_speed" says.
  bool pacesBytes();
  // Runs one chip operation, paced or not: paced, it takes a byte time
  // after the last access on the bus time. An error out of the chip is
  // logged and answers 513.
  template <class Operation>
  std::uint32_t offer(IfI2CDevice& chip, bool paced, Operation&& operation);
  // Runs the operation on every chip of the selected bus in bus order;
  // whether any answered 512.
  template <class Operation>
  bool offerToBus(Operation&& operation);
  // Brings the bus time up to the clock after unpaced bytes, then sleeps
  // until the bus time when it is ahead of the clock.
  void payBusTime();
  std::shared_ptr<IfI2CDevice> addChip(ChipKind kind, std::uint8_t address7, std::uint32_t key);
  std::shared_ptr<Mux> addMux(std::uint8_t address8, std::uint32_t key);
  static std::shared_ptr<IfI2CDevice> makeChip(ChipKind kind);
  void attachBehindMux(Mux& mux, std::uint8_t muxAddress8, ChipKind kind, std::uint8_t chipAddress8,
                       std::vector<std::uint32_t> channels = {});
  std::shared_ptr<IfI2CDevice> addTedsBridge(const std::vector<std::uint32_t>& ids, std::uint8_t address7,
                                             std::uint32_t key, std::uint32_t channels,
                                             const std::vector<std::vector<std::shared_ptr<IfOWDevice>>>& lists);
  // The 4130 LV's DS2482-100 at 0x18 on key 0x800 under the TEDS ids 0..7:
  // its one channel reaches the line of AI channel i = (first expander's
  // output bit 6) | (second's bit 6) << 1 | (second's bit 7) << 2.
  void addRoutedTedsBridge(const std::shared_ptr<IfI2CDevice>& selectLow,
                           const std::shared_ptr<IfI2CDevice>& selectHigh);
  // The bus key of AI channel i's own bus: 1 << i.
  static std::uint32_t channelBusKey(std::int32_t index);
  void addTCA6424PerChannel(std::int32_t count);
  // The offset (0x2C) and gain (0x2D) potentiometers of every AI channel,
  // on the channel's own bus.
  void addAD5245PairPerChannel(std::int32_t count);
  void addSetA(Mux& mux, std::uint8_t muxAddress8);
  void addSetB(Mux& mux, std::uint32_t busWord, bool eightChannels);
  void addSetC(Mux& mux, std::uint8_t muxAddress8, std::vector<std::uint32_t> channels, std::uint32_t idBase);
  void addSetD(Mux& mux, std::uint8_t muxAddress8);
  void addSubModuleBridge(std::uint32_t channels);
  // Sensor adapters ("KAD...") of AI channels first .. end-1.
  void addAdapterTeds(std::int32_t first, std::int32_t end);
  void removeFirstAt(std::uint32_t key, std::uint8_t address7);
  // The base-board chips of the 5212 dACC and dSTG: a PCA9535 per AI
  // channel (at most eight: the address pins give no more), the reference
  // expander, and the DS2482-100 (0x18) under the TEDS ids 0..7 whose one
  // channel reaches the line of the AI channel that the board's switches
  // route: on the dSTG bits 5..7 of the common PCA9554 (0x3A), on the dACC
  // the channel whose PCA9535 is in its TEDS position (bits 1, 4, 7 and 12
  // set, 0, 2, 3, 5, 6, 8 and 9 clear) while bit 6 of the common PCA9554 is
  // low.
  void add5212BaseBoard(std::int32_t count, bool dacc);
  // A DS2482-100 at 0x18 on the bus key under the TEDS ids 0..7, its one
  // channel on the line `line` names (8: none).
  void addSwitchedTedsBridge(std::uint32_t key, std::function<std::size_t()> line);

  SimBoardContext* board_ = nullptr;
  std::uint32_t clockSource_ = kNoClockSource;
  bool transactionActive_ = false;
  // When the last chip access ended on the bus's own time, monotonic clock
  // nanoseconds; ahead of the clock by the byte times not yet slept off
  // (at most kDebtLimitNs, nothing once a transfer has ended).
  std::uint64_t busTimeNs_ = 0;
  // Unpaced bytes went over the bus since the bus time last caught up with
  // the clock.
  bool catchUpOwed_ = false;
  // "i2c_sim/limit_speed" as last read, and the settings' change count then.
  bool limitSpeed_ = true;
  std::uint64_t limitSpeedSeenAt_ = 0;
  std::multimap<std::uint32_t, std::shared_ptr<IfI2CDevice>> devices_;
  std::map<std::uint32_t, OneWireMasterEntry> oneWireMasters_;
};

}  // namespace sim
