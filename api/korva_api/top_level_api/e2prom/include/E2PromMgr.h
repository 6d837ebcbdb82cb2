// A board's base EEPROM manager: reads the image through the storage back
// end and the image header into one zip archive per file (raw streams),
// unzips them into XML texts (XML streams), and back. Zips are made and
// read in memory; every entry written carries the zip epoch (1980-01-01
// 00:00) as its time, so one text always gives the same archive bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "E2PromHeader.h"
#include "E2PromManager.h"

namespace uni {
class ManagedBuffer;
}

class E2PromMgrCommon {
 public:
  virtual ~E2PromMgrCommon() = default;

  bool readE2Prom();
  bool unzipRawStreams();
  bool zipToRawStreams();
  bool zipToRawStreams(std::size_t index);
  bool writeE2PromFile(std::size_t file);
  bool writeE2Prom();
  bool imageFits();

  std::size_t getXmlStreamCount() const { return xmlStreams_.size(); }
  std::string getXmlStream(std::size_t index) const;
  bool setXmlStream(std::size_t index, const std::string& text);
  void eraseRawStream(std::size_t index);
  void eraseXmlStream(std::size_t index);
  std::size_t getBytesRead() const { return bytesRead_; }
  std::size_t getE2PromSize() const;
  void setSerialNumber(const std::string& serial) { header_.SetSerialNumber(serial); }
  std::uint8_t eraseE2Prom(E2PromKind kind);
  const std::vector<std::shared_ptr<uni::ManagedBuffer>>& rawStreams() const { return rawStreams_; }
  const E2PromHeader& header() const { return header_; }

 protected:
  bool readHeaders();
  // Bytes [offset, offset + length) lie within the storage (any range when
  // its size is not known).
  bool withinStorage(std::size_t offset, std::size_t length);
  bool buildHeaderStreams(std::vector<E2PromBinStream>& streams);
  bool writeFile(std::size_t file, const std::vector<E2PromBinStream>& streams);
  bool readFully(std::size_t offset, std::size_t length, std::shared_ptr<uni::ManagedBuffer>& buffer);

  std::shared_ptr<IfE2PromAccess> access_;
  E2PromHeader header_;
  std::vector<std::shared_ptr<uni::ManagedBuffer>> rawStreams_;
  std::vector<std::shared_ptr<uni::ManagedBuffer>> xmlStreams_;
  std::size_t bytesRead_ = 0;
};

class E2PromMgrBaseE2Prom : public E2PromMgrCommon, public IfE2PromMgr {
 public:
  // Binds the back end to the base EEPROM: 0x50 on bus 0x2000000, 16384 bytes.
  bool init(std::uint32_t board, std::shared_ptr<IfE2PromAccess> access) override;
  bool readE2Prom() override { return E2PromMgrCommon::readE2Prom(); }
  bool writeE2PromFile(std::size_t file) override { return E2PromMgrCommon::writeE2PromFile(file); }
  bool unzipRawStreams() override { return E2PromMgrCommon::unzipRawStreams(); }
  bool zipToRawStreams() override { return E2PromMgrCommon::zipToRawStreams(); }
  bool zipToRawStreams(std::size_t index) override { return E2PromMgrCommon::zipToRawStreams(index); }
  std::size_t getXmlStreamCount() override { return E2PromMgrCommon::getXmlStreamCount(); }
  std::string getXmlStream(std::size_t index) override { return E2PromMgrCommon::getXmlStream(index); }
  bool setXmlStream(std::size_t index, const std::string& text) override {
    return E2PromMgrCommon::setXmlStream(index, text);
  }
  std::string getSerialNumber() override { return header_.GetSerialNumber(); }
  std::uint8_t getVersion() override { return header_.GetVersion(); }
  void setVersion(std::uint8_t version) override { header_.SetVersion(version); }
  void eraseRawStream(std::size_t index) override { E2PromMgrCommon::eraseRawStream(index); }
  void eraseXmlStream(std::size_t index) override { E2PromMgrCommon::eraseXmlStream(index); }
  std::uint32_t getRetryCount() override { return access_ ? access_->getRetryCount() : 0u; }
  bool writeE2Prom() override { return E2PromMgrCommon::writeE2Prom(); }
  void setSerialNumber(const std::string& serial) override { E2PromMgrCommon::setSerialNumber(serial); }
  bool imageFits() override { return E2PromMgrCommon::imageFits(); }
  std::size_t getBytesRead() override { return E2PromMgrCommon::getBytesRead(); }
  std::size_t getE2PromSize() override { return E2PromMgrCommon::getE2PromSize(); }
};
