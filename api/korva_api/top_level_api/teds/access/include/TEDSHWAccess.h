// The TEDS hardware access of a board: how its AI channels reach a 1-Wire
// bridge, and the identification of the TEDS chips on a channel's line.
// `teds::TEDSHWAccessCommon` does the work for every family over a 1-Wire
// link (TedsHWConnection.h); a family adds the routing of the channel's line
// to the bridge and the I2C bus mask of the bridge, and registers itself
// under its "TedsType" text in the board's TEDS-access slot.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "TEDSData.h"
#include "TedsHWConnection.h"

namespace teds {

class IfTEDSHWAccess {
 public:
  virtual ~IfTEDSHWAccess() = default;
  // Reads the ROM code of the single chip on the channel's line into the
  // record (type, layout, serial number, raw ROM code).
  virtual int identifyTEDS(IfTEDSData& record, std::uint32_t board, std::uint32_t channel) = 0;
  // Every chip on the line, in search order; the list is emptied first.
  virtual int identifyTEDSChain(std::vector<std::shared_ptr<TEDSData>>& records, std::uint32_t board,
                                std::uint32_t channel) = 0;
  // The bridge's I2C write address (0x30) and the channel's bus mask.
  virtual std::pair<std::int32_t, std::int32_t> getDS2482Address(std::uint32_t board, std::uint32_t channel) = 0;
  // Read flags the family adds to every memory read.
  virtual std::int32_t getReadFlags() = 0;
};

class TEDSHWAccessCommon : public IfTEDSHWAccess {
 public:
  // The most bad-page checksums kept; older ones are dropped first.
  static constexpr std::size_t kMaxPageCRCs = 64;

  int identifyTEDS(IfTEDSData& record, std::uint32_t board, std::uint32_t channel) override;
  int identifyTEDSChain(std::vector<std::shared_ptr<TEDSData>>& records, std::uint32_t board,
                        std::uint32_t channel) override;
  std::pair<std::int32_t, std::int32_t> getDS2482Address(std::uint32_t board, std::uint32_t channel) override;
  std::int32_t getReadFlags() override { return 0; }

  // Routes the channel's 1-Wire line to the bridge; 0 by default.
  virtual int prepareHardware(std::uint32_t board, std::uint32_t channel);
  // Undoes what prepareHardware changed; 0 by default.
  virtual int restoreHardware(std::uint32_t board, std::uint32_t channel);
  // A new link for one operation; by default a DS2482 at 0x30 on the bus of
  // getI2CBusMask.
  virtual std::shared_ptr<IfTEDSHWConnection> getConnection(std::uint32_t board, std::uint32_t channel);
  // The one-hot bus mask of the bridge that serves the channel.
  virtual std::int32_t getI2CBusMask(std::uint32_t board, std::uint32_t channel) = 0;

  // The ROM code of the single device on the link (CRC-8 checked over bytes
  // 0..7, else over 1..8). 0; -200001 an empty line; 200005 a short;
  // 200008 an unreadable bridge; 200011 a bad checksum, several devices
  // answering at once, or a line that answers all 0x00 or all 0xFF; the
  // link's errors as they come.
  int readROMCode(IfTEDSHWConnection& link, rompagedata_t& romcode);
  // Type (with its layout), serial number and raw ROM code from a ROM code;
  // 100010 for an empty one, the record then unchanged.
  int decodeROM(const rompagedata_t& romcode, IfTEDSData& record);

  // Records the checksum of a page read with a bad checksum.
  void addPageCRC(std::uint32_t crc);
  const std::deque<std::uint32_t>& pageCRCs() const { return pageCRCs_; }
  void clearPageCRCs() { pageCRCs_.clear(); }

 protected:
  // Whether the channel's current mode lists "SupportTEDS" among its
  // channel features.
  virtual bool channelSupportsTeds(std::uint32_t board, std::uint32_t channel);

 private:
  std::deque<std::uint32_t> pageCRCs_;
};

// The chip type of a 1-Wire family code; TEDSTYPE_UNSUPPORTED for others.
TEDSType chipKindFromFamilyCode(std::uint8_t familyCode);
// Bytes 1..6 of a ROM code, little-endian (those present of a short code).
std::uint64_t serialFromROMCode(const rompagedata_t& romcode);

}  // namespace teds
