// The base and self-calibration documents of a board's EEPROM over the
// manager's XML streams. Version 1 keeps one document holding both;
// version 2 keeps the whole document in stream 0 and the self-calibration
// document alone in stream 1, so that a self-calibration is written by
// rewriting file 1 only. The self-calibration parts are the root's
// "SelfCal" children and "BoardInfo/SelfCal".
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <pugixml.hpp>

#include "E2PromManager.h"

class IfE2PromXMLDataProc_Base {
 public:
  virtual ~IfE2PromXMLDataProc_Base() = default;
  virtual bool setE2PromMgr(std::shared_ptr<IfE2PromMgr> manager) = 0;
  virtual bool load() = 0;
  virtual bool store(std::size_t index) = 0;
  virtual std::size_t getStreamCount() = 0;
  virtual std::shared_ptr<pugi::xml_document> getBaseXML() = 0;
  virtual std::shared_ptr<pugi::xml_document> getSelfCalXML() = 0;
  virtual bool setBaseXML(std::shared_ptr<pugi::xml_document> document) = 0;
  virtual bool setSelfCalXML(std::shared_ptr<pugi::xml_document> document) = 0;
};

// What both versions share: the manager and the two documents.
class E2PromXMLDataProcCommon : public IfE2PromXMLDataProc_Base {
 public:
  bool setE2PromMgr(std::shared_ptr<IfE2PromMgr> manager) override;
  std::shared_ptr<pugi::xml_document> getBaseXML() override { return base_; }
  std::shared_ptr<pugi::xml_document> getSelfCalXML() override { return selfCal_; }
  bool setBaseXML(std::shared_ptr<pugi::xml_document> document) override;
  bool setSelfCalXML(std::shared_ptr<pugi::xml_document> document) override;

 protected:
  std::shared_ptr<IfE2PromMgr> manager_;
  std::shared_ptr<pugi::xml_document> base_;
  std::shared_ptr<pugi::xml_document> selfCal_;
};

class E2PromXMLDataProcBase_V1 : public E2PromXMLDataProcCommon {
 public:
  bool load() override;
  bool store(std::size_t index) override;
  std::size_t getStreamCount() override { return 1; }
  // The document with the self-calibration document's parts it lacks.
  std::shared_ptr<pugi::xml_document> merge() const;

 private:
  bool split(pugi::xml_document& document);
};

class E2PromXMLDataProcBase_V2 : public E2PromXMLDataProcCommon {
 public:
  bool load() override;
  bool store(std::size_t index) override;
  std::size_t getStreamCount() override { return 2; }
  // The base document with the self-calibration parts that the
  // self-calibration document holds in place of its own.
  std::shared_ptr<pugi::xml_document> merge() const;
};

class E2PromXMLDataMgrBaseE2Prom : public IfE2PromXMLDataMgr {
 public:
  bool setE2PromMgr(std::shared_ptr<IfE2PromMgr> manager) override;
  bool createDataProc(std::uint32_t version) override;
  std::uint32_t getLatestVersion() override { return 2; }
  bool loadFromE2PromMgr() override;
  bool storeXmlStream(std::size_t index) override;
  std::shared_ptr<pugi::xml_document> getBaseXML() override;
  std::shared_ptr<pugi::xml_document> getSelfCalXML() override;
  bool setBaseXML(std::shared_ptr<pugi::xml_document> document) override;
  bool setSelfCalXML(std::shared_ptr<pugi::xml_document> document) override;
  std::uint8_t getVersion() override { return manager_ ? manager_->getVersion() : 0; }
  bool storeAllXmlStreams() override;

 private:
  std::shared_ptr<IfE2PromMgr> manager_;
  std::shared_ptr<IfE2PromXMLDataProc_Base> processor_;
};
