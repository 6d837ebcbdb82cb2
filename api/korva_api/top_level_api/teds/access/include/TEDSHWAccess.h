// The TEDS hardware access of a board: how its AI channels reach a 1-Wire
// bridge, the identification of the TEDS chips on a channel's line, and the
// reading and writing of their memories.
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

class TEDSHWCache;

// The pages of one memory region, in page order; a chip's pages are one
// entry per region, in region order.
using memorydata_t = std::vector<rompagedata_t>;

// Read and write flags (the same bits on both sides).
inline constexpr std::int32_t kTedsPageChecksums = 1;  // check every page's byte sum
inline constexpr std::int32_t kTedsChecksumByte = 2;   // "EEPROM" pages carry a checksum byte first
inline constexpr std::int32_t kTedsIgnoreSupport = 4;  // ignore the channel's "SupportTEDS"
inline constexpr std::int32_t kTedsReadCheck = 8;      // reading only: a bad page must repeat

// How a memory command selects the chip.
inline constexpr int kSkipRom = 0;
inline constexpr int kMatchRom = 1;

class IfTEDSHWAccess {
 public:
  virtual ~IfTEDSHWAccess() = default;
  // Reads the ROM code of the single chip on the channel's line into the
  // record (type, layout, serial number, raw ROM code).
  virtual int identifyTEDS(IfTEDSData& record, std::uint32_t board, std::uint32_t channel) = 0;
  // Every chip on the line, in search order; the list is emptied first.
  virtual int identifyTEDSChain(std::vector<std::shared_ptr<TEDSData>>& records, std::uint32_t board,
                                std::uint32_t channel) = 0;
  // Reads the single chip on the line, its memory regions and ports, into
  // the record; the channel's cache then holds that record alone.
  virtual int readTEDS(std::shared_ptr<TEDSData> record, std::uint32_t board, std::uint32_t channel,
                       std::int32_t readFlags) = 0;
  // Every chip on the line, the unchanged ones from the channel's cache; the
  // list is replaced only on success.
  virtual int readTEDSChain(std::vector<std::shared_ptr<TEDSData>>& records, std::uint32_t board, std::uint32_t channel,
                            std::int32_t readFlags) = 0;
  // Writes the record into the chip of the line whose type and serial number
  // match it; the channel's cache is emptied.
  virtual int writeTEDS(std::shared_ptr<IfTEDSData> record, std::uint32_t board, std::uint32_t channel,
                        std::int32_t writeFlags) = 0;
  // The bridge's I2C write address (0x30) and the channel's bus mask.
  virtual std::pair<std::int32_t, std::int32_t> getDS2482Address(std::uint32_t board, std::uint32_t channel) = 0;
  // Read flags the family adds to every memory read.
  virtual std::int32_t getReadFlags() = 0;
  // Sets the outputs of the record's DS2406 (Match ROM); no "SupportTEDS"
  // check.
  virtual int writeIOPorts(std::shared_ptr<IfTEDSData> record, std::uint32_t board, std::uint32_t channel,
                           const IOPortsData& ports) = 0;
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
  int readTEDS(std::shared_ptr<TEDSData> record, std::uint32_t board, std::uint32_t channel,
               std::int32_t readFlags) override;
  int readTEDSChain(std::vector<std::shared_ptr<TEDSData>>& records, std::uint32_t board, std::uint32_t channel,
                    std::int32_t readFlags) override;
  int writeTEDS(std::shared_ptr<IfTEDSData> record, std::uint32_t board, std::uint32_t channel,
                std::int32_t writeFlags) override;
  int writeIOPorts(std::shared_ptr<IfTEDSData> record, std::uint32_t board, std::uint32_t channel,
                   const IOPortsData& ports) override;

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

  // The reads and the write without the "SupportTEDS" check and without the
  // routing bracket.
  int readTEDSPrepared(const std::shared_ptr<TEDSData>& record, std::uint32_t board, std::uint32_t channel,
                       std::int32_t readFlags);
  int readTEDSChainPrepared(std::vector<std::shared_ptr<TEDSData>>& records, std::uint32_t board, std::uint32_t channel,
                            std::int32_t readFlags);
  int writeTEDSPrepared(const std::shared_ptr<IfTEDSData>& record, std::uint32_t board, std::uint32_t channel,
                        std::int32_t writeFlags);

  // Resets the line and selects the record's chip: Skip ROM (mode 0) or
  // Match ROM with its raw ROM code (mode 1); 100010 for another mode.
  int selectDevice(IfTEDSHWConnection& link, const IfTEDSData& record, int mode);
  // Every region's pages; a warning of a region is not returned.
  int readEEPromData(IfTEDSHWConnection& link, const IfTEDSData& record, int mode, std::vector<memorydata_t>& pages,
                     std::int32_t readFlags);
  // One region's pages, each checked under read flag 8 (see the source).
  int readMemRegion(IfTEDSHWConnection& link, const IfTEDSData& record, int mode, unsigned region, memorydata_t& pages,
                    std::int32_t readFlags);
  // One page with Read Memory (0xF0).
  int readEEPRomPage(IfTEDSHWConnection& link, const IfTEDSData& record, int mode, unsigned region, unsigned page,
                     rompagedata_t& bytes);
  // The DS2430A's application register (0xC3); empty while it is still
  // writable.
  int readApplicationRegisterPage(IfTEDSHWConnection& link, const IfTEDSData& record, int mode, unsigned region,
                                  rompagedata_t& bytes);
  // Whether the DS2430A's application register is not locked yet (status
  // bits 0 and 1 set); false on any error.
  bool isAppliationRegisterWritable(IfTEDSHWConnection& link, const IfTEDSData& record, int mode);
  // The PIO flip-flops of a DS2406 (Channel Access 0xF5); 200012 for
  // another chip, with no traffic.
  int readIOPorts(IfTEDSHWConnection& link, const IfTEDSData& record, int mode, bool& channelA, bool& channelB);
  // Stores the pages as the record's region data; -200002 when flag 1 finds
  // a page whose bytes do not sum to 0 (the bytes are stored all the same).
  int copyEEPromData(IfTEDSData& record, const std::vector<memorydata_t>& pages, std::int32_t readFlags);
  // Read Scratchpad (0xAA): the authorisation bytes (TA1, TA2, E/S; 0xA5
  // for the DS2430A) and the scratchpad's bytes.
  int readScratchpad(IfTEDSHWConnection& link, const IfTEDSData& record, int mode, unsigned region,
                     rompagedata_t& header, rompagedata_t& data);

  // Every writeable region; a locked DS2430A application register that the
  // record would change gives 200003 after the other regions are written.
  int writeEEPromData(IfTEDSHWConnection& link, const IfTEDSData& record, int mode,
                      const std::vector<memorydata_t>& pages);
  int writeMemRegion(IfTEDSHWConnection& link, const IfTEDSData& record, int mode, unsigned region,
                     const memorydata_t& pages);
  // One page through the scratchpad, in blocks of the region's scratchpad
  // size, each read back, copied and confirmed.
  int writeEEPRomPage(IfTEDSHWConnection& link, const IfTEDSData& record, int mode, unsigned region, unsigned page,
                      const rompagedata_t& bytes);
  // One block into the scratchpad (0x0F) at the address, with the chip's
  // inverted CRC-16 checked where the region has one.
  int writeScratchpad(IfTEDSHWConnection& link, const IfTEDSData& record, int mode, unsigned region,
                      std::uint32_t address, const std::uint8_t* bytes);
  // The DS2406's status byte 7 with the output states; 0 for another chip.
  int writeIOPorts(IfTEDSHWConnection& link, const IfTEDSData& record, int mode, const IOPortsData& ports);

  // Records the checksum of a page read with a bad checksum.
  void addPageCRC(std::uint32_t crc);
  const std::deque<std::uint32_t>& pageCRCs() const { return pageCRCs_; }
  void clearPageCRCs() { pageCRCs_.clear(); }
  bool hasPageCRC(std::uint32_t crc) const;

 protected:
  // Whether the channel's current mode lists "SupportTEDS" among its
  // channel features.
  virtual bool channelSupportsTeds(std::uint32_t board, std::uint32_t channel);
  // The channel's TEDS cache, kept by the board object.
  virtual std::shared_ptr<TEDSHWCache> channelCache(std::uint32_t board, std::uint32_t channel);

 private:
  // Decodes the ROM code into the record and reads its regions and ports;
  // a warning of the page checksums is answered.
  int readChipPrepared(IfTEDSHWConnection& link, IfTEDSData& record, const rompagedata_t& romcode, int mode,
                       std::int32_t readFlags, IOPortsData& ports);
  // The ROM codes of the chips on the line: the one a Read ROM gives, or,
  // when it fails with an error, those the search finds (then the bridge's
  // configuration is written again: its error is answered). readResult is
  // the Read ROM's result; the list is empty when nothing answered.
  int romCodesOnLine(IfTEDSHWConnection& link, std::vector<rompagedata_t>& romcodes, int& readResult);

  std::deque<std::uint32_t> pageCRCs_;
};

// The chip type of a 1-Wire family code; TEDSTYPE_UNSUPPORTED for others.
TEDSType chipKindFromFamilyCode(std::uint8_t familyCode);
// Bytes 1..6 of a ROM code, little-endian (those present of a short code).
std::uint64_t serialFromROMCode(const rompagedata_t& romcode);

}  // namespace teds
