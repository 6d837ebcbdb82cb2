// The board's EEPROM manager, its storage accesses and the XML data
// manager, as the board object uses them; made by the EEPROM code (through
// the makeE2PromManager, makeE2PromAccess and makeE2PromXMLDataMgr seams).
#pragma once
#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <string>

// The storage behind a board's EEPROM manager.
enum class E2PromAccessKind {
  I2C24LCXX,    // I2C EEPROM of the board
  AvalonFlash,  // flash behind the FPGA, per board index
  File,         // a file per board index
  Sim,          // simulated
};

class IfE2PromAccess {
 public:
  virtual ~IfE2PromAccess() = default;
  virtual E2PromAccessKind kind() const = 0;
  virtual std::uint32_t readErrorCount() const = 0;
  virtual std::uint32_t writeErrorCount() const = 0;
};

// The board's EEPROM manager: one storage access at a time, the image with
// its raw streams.
class IfE2PromManager {
 public:
  virtual ~IfE2PromManager() = default;
  virtual void init(int board, std::shared_ptr<IfE2PromAccess> access) = 0;
  virtual std::shared_ptr<IfE2PromAccess> access() const = 0;
  // 1 or 2.
  virtual int headerVersion() const = 0;
  virtual void setSerialNumber(const std::string& serial) = 0;
  // Reads the EEPROM into the image; true on success.
  virtual bool readImage() = 0;
  // Unpacks the image read into its raw streams; true on success.
  virtual bool unpackImage() = 0;
  virtual bool compressRawStream(int stream) = 0;
  virtual bool compressAllRawStreams() = 0;
  // Writes and commits; true on success.
  virtual bool writeRawStream(int stream) = 0;
  virtual bool writeImage() = 0;
};

// Turns the EEPROM XML documents into the manager's image.
class IfE2PromXMLDataMgr {
 public:
  virtual ~IfE2PromXMLDataMgr() = default;
  // False on failure or when already attached.
  virtual bool attach(IfE2PromManager& manager) = 0;
  virtual int preferredHeaderVersion() const = 0;
  virtual bool selectHeaderVersion(int version) = 0;
  virtual bool setBaseDocument(std::shared_ptr<pugi::xml_document> document) = 0;
  virtual bool setSelfCalDocument(std::shared_ptr<pugi::xml_document> document) = 0;
  virtual bool isStreamReady(int stream) const = 0;
  virtual bool allStreamsReady() const = 0;
  // Decodes the attached manager's unpacked image into the two documents;
  // true on success.
  virtual bool decodeImage() = 0;
  virtual std::shared_ptr<pugi::xml_document> baseDocument() const = 0;
  virtual std::shared_ptr<pugi::xml_document> selfCalDocument() const = 0;
};
