// The interfaces of a board's EEPROM: the storage back end, the manager
// that moves the image between the storage and its XML texts, and the XML
// data manager that turns the texts into the board's documents. The board
// object keeps the manager and the back end; the EEPROM code makes them
// (through the makeE2PromManager, makeE2PromAccess and makeE2PromXMLDataMgr
// seams).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <string>

namespace uni {
class ManagedBuffer;
}

// The storage kinds a board's back end is made for.
enum class E2PromAccessKind {
  I2C24LCXX,    // the board's 24LC I2C EEPROM
  AvalonFlash,  // the image area of the FPGA configuration flash
  File,         // the image file of a Bresk module
  Sim,          // the in-memory store of a simulated Bresk module
};

// The EEPROMs an erase addresses: 1 the base board EEPROM (bus word
// 0x2000000, 16384 bytes), 2 the connector board EEPROM (0x8000000, 4096
// bytes), both at device address 0x50.
enum E2PromKind : std::uint32_t { E2PromKindBase = 1, E2PromKindConnector = 2 };
inline constexpr std::uint8_t kE2PromDeviceAddress = 0x50;
inline constexpr std::uint32_t kBaseE2PromBusWord = 0x2000000;
inline constexpr int kBaseE2PromSize = 16384;
inline constexpr std::uint32_t kConE2PromBusWord = 0x8000000;
inline constexpr int kConE2PromSize = 4096;

// One EEPROM-like storage: byte ranges read and written into the first
// `length` bytes of a caller's buffer.
class IfE2PromAccess {
 public:
  virtual ~IfE2PromAccess() = default;
  virtual bool init(std::uint32_t board, std::uint8_t deviceAddress, std::uint32_t busWord, int size) = 0;
  virtual bool read(std::shared_ptr<uni::ManagedBuffer> destination, std::size_t offset, std::size_t length,
                    std::size_t* count) = 0;
  virtual bool write(std::shared_ptr<uni::ManagedBuffer> source, std::size_t offset, std::size_t length,
                     std::size_t* count) = 0;
  virtual bool isSizeKnown() = 0;
  virtual std::size_t getSize() = 0;
  // The failed attempts of the last transfer.
  virtual std::uint32_t getRetryCount() = 0;
  // Fills the storage with zero bytes; true on success.
  virtual bool erase(E2PromKind kind) = 0;
  // The kind the back end was made for.
  virtual E2PromAccessKind kind() const = 0;
};

// A board's base EEPROM manager: the image read into raw streams (one zip
// archive per file) and XML streams (one text with a zero byte per file).
class IfE2PromMgr {
 public:
  virtual ~IfE2PromMgr() = default;
  virtual bool init(std::uint32_t board, std::shared_ptr<IfE2PromAccess> access) = 0;
  virtual bool readE2Prom() = 0;
  virtual bool writeE2PromFile(std::size_t file) = 0;
  virtual bool unzipRawStreams() = 0;
  virtual bool zipToRawStreams() = 0;
  virtual bool zipToRawStreams(std::size_t index) = 0;
  virtual std::size_t getXmlStreamCount() = 0;
  virtual std::string getXmlStream(std::size_t index) = 0;
  virtual bool setXmlStream(std::size_t index, const std::string& text) = 0;
  virtual std::string getSerialNumber() = 0;
  virtual std::uint8_t getVersion() = 0;
  virtual void setVersion(std::uint8_t version) = 0;
  virtual void eraseRawStream(std::size_t index) = 0;
  virtual void eraseXmlStream(std::size_t index) = 0;
  virtual std::uint32_t getRetryCount() = 0;
  // Beside the manager's own operations: the whole image written, and the
  // header's serial number for the next write.
  virtual bool writeE2Prom() = 0;
  virtual void setSerialNumber(const std::string& serial) = 0;
  // Whether the raw streams fit the storage in an image of the present
  // version (false without a back end or raw streams): a write that does
  // not fit writes nothing.
  virtual bool imageFits() = 0;
  // The bytes of the files that the last read took from the storage (the
  // header not counted), and the storage's size (0 while not known). A
  // manager without storage reports 0 for both.
  virtual std::size_t getBytesRead() { return 0; }
  virtual std::size_t getE2PromSize() { return 0; }
};

// Turns a manager's XML streams into the base and self-calibration
// documents and back; made for one load or one write.
class IfE2PromXMLDataMgr {
 public:
  virtual ~IfE2PromXMLDataMgr() = default;
  virtual bool setE2PromMgr(std::shared_ptr<IfE2PromMgr> manager) = 0;
  virtual bool createDataProc(std::uint32_t version) = 0;
  virtual std::uint32_t getLatestVersion() = 0;
  virtual bool loadFromE2PromMgr() = 0;
  virtual bool storeXmlStream(std::size_t index) = 0;
  virtual std::shared_ptr<pugi::xml_document> getBaseXML() = 0;
  virtual std::shared_ptr<pugi::xml_document> getSelfCalXML() = 0;
  virtual bool setBaseXML(std::shared_ptr<pugi::xml_document> document) = 0;
  virtual bool setSelfCalXML(std::shared_ptr<pugi::xml_document> document) = 0;
  virtual std::uint8_t getVersion() = 0;
  virtual bool storeAllXmlStreams() = 0;
};
