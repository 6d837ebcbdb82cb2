// The TEDS of one chip as the XML element "TEDSData": chip type, serial
// number, memory regions with their data as hex text, raw ROM code, the
// sensor adapter ("KADInfo"), the DS2406 port state ("IOPort") and the
// decoded TEDS content ("TEDSInfo" with its "Template" and "Property"
// elements). Other parts query the published element by XPath, so its
// names and text forms are fixed.
#pragma once
#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>

#include "TEDSData.h"
#include "TEDSTemplateInstance.h"

class KADData;

namespace teds {

// Text of a "TEDSData" element that cannot be taken: hex text of odd
// length or with a character that is no hex digit, a number attribute that
// is missing or no number, a version letter that is not one character.
class TEDSDataFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Two upper-case digits a byte.
std::string toHex(const rompagedata_t& bytes);
// Either case; throws TEDSDataFormatError.
rompagedata_t fromHex(const std::string& text);

const char* getTEDSTypeName(int type);
// Type 1 ("Unsupported TEDS") for any text that names no chip exactly.
int tedsTypeFromName(const std::string& name);
// Twelve upper-case hex digits of the low 48 bits.
std::string getSerialNumberText(std::uint64_t serial);
// The value text of a template property; empty for struct arrays, empty
// texts and properties without value.
std::string propertyValueText(const TEDSTemplateInstance::Property& property);

class TEDSPublisher {
 public:
  explicit TEDSPublisher(std::shared_ptr<IfTEDSData> record) : record_(std::move(record)) {}

  void setKADData(std::shared_ptr<const KADData> data, bool modeSupported);
  void setTEDSDescription(std::shared_ptr<TEDSDescription> description) { description_ = std::move(description); }

  // A document with the root "TEDSData"; empty without record.
  std::shared_ptr<pugi::xml_document> toXML() const;
  // False for text that does not parse, else as the node form for the
  // document's first element.
  bool fromXML(const std::string& text);
  // Reads the node's single "TEDSData" child (or the node itself when it
  // has none) into the record and, when attached, the description. False
  // for an empty node, several "TEDSData" children and memory regions that
  // do not match the record's; throws TEDSDataFormatError for text that
  // cannot be taken.
  bool fromXML(const pugi::xml_node& node);

 private:
  std::shared_ptr<IfTEDSData> record_;
  std::shared_ptr<const KADData> adapter_;
  std::shared_ptr<TEDSDescription> description_;
  bool adapterModeSupported_ = false;
};

}  // namespace teds
