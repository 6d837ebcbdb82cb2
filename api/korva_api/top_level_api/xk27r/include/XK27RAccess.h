// The XK27R connector block of a board: a plug-on block with a 2,048-byte
// EEPROM and an LED, reached over a serial link through the board. The
// EEPROM holds the block's device description as an XML text:
//
//   offset 0  4 bytes  identifier 0x0047A3E9 (little-endian)
//   offset 4  2 bytes  XML length L (little-endian)
//   offset 6  L bytes  the XML text, no terminator; the rest zero
//
// The board's open and close announce the block (detectDevice), the board
// object names the block from the cached XML (getDeviceXML), and the
// peripheral EEPROM command writes a new description (setDeviceXML). One
// object per board, held by the board's back ends; it has no lock of its
// own: every caller runs under the API mutex.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

class BoardDocuments;
class BoardBackendAccess;

namespace xk27r {

class E2PRomAccess_XK27R;

class XK27RAccess {
 public:
  static constexpr std::uint32_t kIdentifier = 0x0047A3E9;
  static constexpr std::uint32_t kEEPROMSizeBits = 0x4000;
  static constexpr std::uint32_t kHeaderSize = 6;
  // The longest XML text the block's EEPROM holds behind its header.
  static constexpr std::uint32_t kMaxXMLSize = kEEPROMSizeBits / 8 - kHeaderSize;

  explicit XK27RAccess(int board) : board_(board) {}

  // Makes a new EEPROM access, opens it and reads the identifier's four
  // bytes (not checking them): true when the block answers.
  bool testDeviceAccess();
  // True when the block answers; sets its LED to `ledState` and reads its
  // XML unless a valid one was read or written before.
  bool detectDevice(int ledState);
  // Reads and validates the block's XML into the cache.
  bool readDeviceXML();
  // The cached XML of an answering block with a valid XML, else "".
  std::string getDeviceXML() const;
  // Writes `xml` into the block (an empty text erases it) and caches it.
  bool setDeviceXML(const std::string& xml);
  bool writeDeviceXML(const std::string& xml);
  // Zeroes the whole EEPROM and forgets the cached XML.
  bool eraseEEPROM();

  // True after the last access test succeeded.
  bool hasDeviceAccess() const { return deviceAccess_; }

 private:
  // The XML capacity of the opened EEPROM (its size less the header).
  std::uint32_t xmlCapacity() const;

  int board_;
  std::shared_ptr<E2PRomAccess_XK27R> e2prom_;  // replaced by every access test
  bool deviceAccess_ = false;
  bool xmlValid_ = false;  // only ever set, by a valid read or a complete write
  std::string m_device_xml;
};

std::shared_ptr<XK27RAccess> createXK27RAccess(int board);

// Puts createXK27RAccess into the XK27R slot of the board back ends.
void registerXK27RAccessBackend();

// The board's share of its open and close (detectConnectorBlockOnOpen and
// detectConnectorBlock): a board whose description reads its
// TEDS through a connector block announces it with the LED state 1 on open
// and 0 on close. 0 in every case.
int detectConnectorBlockOnOpen(const BoardDocuments& documents, const BoardBackendAccess& backends);
int detectConnectorBlock(const BoardDocuments& documents, const BoardBackendAccess& backends);

}  // namespace xk27r
