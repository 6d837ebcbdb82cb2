// The CAN controller model of the CAN FD board: four CTU CAN FD cores at
// register level on BAR 1, each with its transceiver interface block and a
// TCAN1469 transceiver reached by raw SPI, the information block naming the
// cores, and the board time stamp.
//
//   core block          0x7000 + 0x1000·ch   (soft reset: bit 0 of +0x04)
//   transceiver block   0x6300 + 0x20·ch     (+0x04 status, +0x08 reset,
//                                             +0x0C, +0x10 SPI access)
//   information block   0x6400 .. 0x645C     (constants)
//   time stamp          0x0C00 seconds (latches), 0x0C08 nanoseconds
#pragma once
#include <array>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "board_sim/KorvaCANSim.h"
#include "board_sim/SimBlock.h"

namespace sim {

class KorvaCanFDSim final : public IfKorvaCANSim {
 public:
  static constexpr std::uint32_t kChannels = 4;
  static constexpr std::uint32_t kCoreBase = 0x7000;
  static constexpr std::uint32_t kCoreStride = 0x1000;
  static constexpr std::uint32_t kXcvrBase = 0x6300;
  static constexpr std::uint32_t kXcvrStride = 0x20;
  static constexpr std::uint32_t kInfoBase = 0x6400;
  static constexpr std::uint32_t kTimeSeconds = 0x0C00;
  static constexpr std::uint32_t kTimeNanoseconds = 0x0C08;

  static constexpr std::uint32_t coreBase(std::uint32_t ch) { return kCoreBase + kCoreStride * ch; }
  static constexpr std::uint32_t xcvrBase(std::uint32_t ch) { return kXcvrBase + kXcvrStride * ch; }

  // One channel's TCAN1469: 97 register bytes, "TCAN1469" at 0..7.
  class XcvrRawAccess {
   public:
    static constexpr std::uint32_t kImageSize = 97;
    XcvrRawAccess();
    void attach(KorvaBarSim* registers) { registers_ = registers; }
    // Write and read of the SPI access register (transceiver block + 0x10).
    void onSpiWrite(KorvaBarSim& bar, std::uint32_t, std::uint32_t offset, std::uint32_t value);
    std::uint32_t spiRead(std::uint32_t stored) const;
    const std::vector<std::uint8_t>& image() const { return image_; }

   private:
    KorvaBarSim* registers_ = nullptr;
    std::vector<std::uint8_t> image_;
  };

  KorvaCanFDSim() = default;
  ~KorvaCanFDSim() override;
  KorvaCanFDSim(const KorvaCanFDSim&) = delete;
  KorvaCanFDSim& operator=(const KorvaCanFDSim&) = delete;

  // Settings for the whole board, whatever the channel selection:
  // "spi_timeout=<n>" (the next n status reads answer raw values) and
  // "spi_disconnect=<bool>" (status reads always answer raw values).
  void setSimBehaviour(int channelSelection, const std::vector<std::string>& settings) override;
  void attachBoard(SimBoardContext& board) override;
  void detachBoard() override;
  bool startChannel(std::int32_t) override { return true; }
  bool stopChannel(std::int32_t) override { return true; }
  // Throws std::out_of_range for a mask bit above 3 (after appending that
  // channel's bare "CANSim" element).
  pugi::xml_node describe(pugi::xml_node parent, std::uint32_t channelMask) override;

  bool ipCoreHasBeenReset(std::uint32_t ch) const { return ipCoreHasBeenReset_.at(ch); }
  bool tcanHasBeenReset(std::uint32_t ch) const { return tcanHasBeenReset_.at(ch); }
  const XcvrRawAccess& transceiver(std::uint32_t ch) const { return transceivers_.at(ch); }
  std::int32_t spiHoldCount() const { return spiHoldCount_; }
  bool spiDisconnected() const { return spiDisconnected_; }

 private:
  void onCoreReset(KorvaBarSim& bar, std::uint32_t, std::uint32_t offset, std::uint32_t value);
  void onXcvrReset(KorvaBarSim& bar, std::uint32_t, std::uint32_t offset, std::uint32_t value);
  void onXcvrStatusSet(KorvaBarSim& bar, std::uint32_t, std::uint32_t offset, std::uint32_t value);
  void onPlainStore(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t) {}
  // The hold rule of the three status registers: the stored value while
  // the SPI is held or disconnected, else with `clearBits` cleared.
  std::uint32_t statusRead(std::uint32_t stored, std::uint32_t clearBits);
  std::uint32_t timeStampSeconds();
  void setReadCallback(std::uint32_t offset, ReadCallback callback);
  template <class Owner>
  void addWriteCallback(std::uint32_t offset, Owner* owner,
                        void (Owner::*op)(KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t));

  struct WriteRegistration {
    std::uint32_t bar;
    std::uint32_t offset;
    const void* owner;
  };

  SimBoardContext* boardSim_ = nullptr;
  KorvaBarSim* registers_ = nullptr;
  std::array<XcvrRawAccess, kChannels> transceivers_;
  std::array<bool, kChannels> ipCoreHasBeenReset_{};
  std::array<bool, kChannels> tcanHasBeenReset_{};
  std::vector<WriteRegistration> writeRegistrations_;
  std::set<std::pair<std::uint32_t, std::uint32_t>> readRegistrations_;
  std::int32_t spiHoldCount_ = 0;
  bool spiDisconnected_ = false;
  std::uint32_t latchedNanoseconds_ = 0;
};

}  // namespace sim
