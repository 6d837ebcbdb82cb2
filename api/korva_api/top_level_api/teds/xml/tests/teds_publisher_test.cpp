// The "TEDSData" element of a record: what is written and what is read
// back, and the texts that cannot be taken.
#include <gtest/gtest.h>
#include <xpugi/serialize.h>

#include <cstdlib>

#include "TEDSPublisher.h"

namespace {

using teds::TEDSPublisher;

// Drives TEDSPublisher in both directions: toXML writes a record, and fromXML reads an element or
// a text into a fresh record whose fields are compared with the source. Template values travel in
// a separate TEDSDescription, attached with setTEDSDescription before the call. Two kinds of
// failure are kept apart: fromXML returns false where the structure does not fit, and throws
// TEDSDataFormatError where a single value text cannot be taken. Type 0 leaves the record's type
// unset.
std::shared_ptr<TEDSData> recordOf(int type, std::uint64_t serial) {
  auto record = std::make_shared<TEDSData>();
  if (type != 0) record->setTEDSType(type);
  record->setSerialNumber(serial);
  return record;
}

// The node is only a handle into the document, so the caller must hold the shared pointer for as
// long as it uses the node.
pugi::xml_node rootOf(const std::shared_ptr<pugi::xml_document>& document) { return document->document_element(); }

TEST(TedsPublisher, ADS2431IsWrittenAndReadBack) {
  auto record = recordOf(TEDSTYPE_DS2431, 0x12AB);
  rompagedata_t data(128);
  // Bytes counting up from 0 make a shifted or swapped byte visible: the 256 hex digits must begin
  // with 000102 and end with 7D7E7F.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
  record->setMemRegionData(0, data);
  // The raw ROM code is written in array order, so the serial 0x12AB stands in it low byte first
  // as AB12, while the "SerialNumber" text has the high byte first.
  record->setROMCodeRaw({0x2D, 0xAB, 0x12, 0, 0, 0, 0, 0x99});
  const auto document = TEDSPublisher(record).toXML();
  const pugi::xml_node root = rootOf(document);
  EXPECT_STREQ(root.name(), "TEDSData");
  EXPECT_STREQ(root.child_value("TEDSType"), "DS2431");
  EXPECT_STREQ(root.child_value("SerialNumber"), "0000000012AB");
  EXPECT_STREQ(root.child_value("ROMCodeRaw"), "2DAB120000000099");
  const pugi::xml_node region = root.child("MemoryRegion");
  EXPECT_STREQ(region.attribute("Name").value(), "EEPROM");
  EXPECT_STREQ(region.child_value("MemorySize"), "128");
  EXPECT_STREQ(region.child("MemorySize").attribute("Unit").value(), "Byte");
  const std::string hex = region.child_value("Data");
  ASSERT_EQ(hex.size(), 256u);
  EXPECT_EQ(hex.substr(0, 6), "000102");
  EXPECT_EQ(hex.substr(250), "7D7E7F");
  // Parts for which the record was given nothing are left out altogether, not written as empty
  // elements.
  EXPECT_FALSE(root.child("KADInfo") || root.child("TEDSInfo") || root.child("IOPort"));

  // Hex texts in lower case read the same.
  for (const char* path : {"MemoryRegion/Data", "ROMCodeRaw", "SerialNumber"}) {
    // The written document is edited in place, so the text made from root further down carries the
    // lower-case digits.
    pugi::xml_node node = root.select_node(path).node();
    std::string lower = node.child_value();
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    node.text().set(lower.c_str());
  }
  auto back = std::make_shared<TEDSData>();
  ASSERT_TRUE(TEDSPublisher(back).fromXML(xpugi::toString(root, false)));
  EXPECT_EQ(back->getTEDSType(), TEDSTYPE_DS2431);
  EXPECT_EQ(back->getSerialNumber(), 0x12ABu);
  EXPECT_EQ(back->getMemRegionData(0), data);
  EXPECT_EQ(back->getROMCodeRaw(), record->getROMCodeRaw());
  EXPECT_FALSE(back->getIOPorts().valid);
}

TEST(TedsPublisher, ATypelessRecordReadsBackAsUnsupported) {
  auto record = std::make_shared<TEDSData>();
  const auto document = TEDSPublisher(record).toXML();
  // child_value gives an empty string for a missing element too, so the presence of "TEDSType"
  // needs its own check.
  EXPECT_TRUE(rootOf(document).child("TEDSType"));
  EXPECT_STREQ(rootOf(document).child_value("TEDSType"), "");
  EXPECT_STREQ(rootOf(document).child_value("SerialNumber"), "FFFFFFFFFFFF");
  auto back = std::make_shared<TEDSData>();
  ASSERT_TRUE(TEDSPublisher(back).fromXML(rootOf(document)));
  EXPECT_EQ(back->getTEDSType(), TEDSTYPE_UNSUPPORTED);
  // Type names are matched with regard to case: "ds2431" is not taken for DS2431.
  EXPECT_STREQ(teds::getTEDSTypeName(teds::tedsTypeFromName("ds2431")), "Unsupported TEDS");
}

TEST(TedsPublisher, RegionsMustMatchTheRecords) {
  const auto document = TEDSPublisher(recordOf(TEDSTYPE_DS2430A, 5)).toXML();
  const pugi::xml_node first = rootOf(document).child("MemoryRegion");
  EXPECT_STREQ(first.attribute("Name").value(), "APPLICATIONREGISTER");
  EXPECT_STREQ(first.child_value("MemorySize"), "8");
  EXPECT_STREQ(first.next_sibling("MemoryRegion").attribute("Name").value(), "EEPROM");
  EXPECT_STREQ(first.next_sibling("MemoryRegion").child_value("MemorySize"), "32");

  // The DS2430A texts give one region where the record writes two, the DS2431 text names EEPROM
  // twice, and X holds two "TEDSData" elements, which leaves no single one to read.
  const char* refused[] = {
      "<TEDSData><TEDSType>DS2430A</TEDSType><MemoryRegion Name='EEPROM'><Data>00</Data></MemoryRegion></TEDSData>",
      "<X><TEDSData/><TEDSData/></X>",
      "<TEDSData><TEDSType>DS2430A</TEDSType><MemoryRegion Name='APPLICATIONREGISTER'/></TEDSData>",
      "<TEDSData><TEDSType>DS2431</TEDSType><MemoryRegion Name='EEPROM'><Data/></MemoryRegion>"
      "<MemoryRegion Name='EEPROM'><Data/></MemoryRegion></TEDSData>",
      "no xml",
  };
  for (const char* text : refused)
    EXPECT_FALSE(TEDSPublisher(std::make_shared<TEDSData>()).fromXML(std::string(text))) << text;
  // A single "TEDSData" below a foreign root element is found and accepted, even without a type or
  // a serial number.
  EXPECT_TRUE(TEDSPublisher(std::make_shared<TEDSData>()).fromXML(std::string("<X><TEDSData/></X>")));
}

TEST(TedsPublisher, TextsThatCannotBeTakenThrow) {
  // In order: an odd number of hex digits, a letter that is no hex digit, a manufacturer that is
  // no number, a version letter of two characters, and a real value whose exponent has no digits.
  const char* bad[] = {
      "<TEDSData><TEDSType>DS2431</TEDSType><MemoryRegion Name='EEPROM'><Data>ABC</Data></MemoryRegion></TEDSData>",
      "<TEDSData><ROMCodeRaw>0G</ROMCodeRaw></TEDSData>",
      "<TEDSData><TEDSInfo Manufacturer='x' Model='1' Serial='1' TedsVersion='2' VersionLetter='A' "
      "VersionNumber='1'/></TEDSData>",
      "<TEDSData><TEDSInfo Manufacturer='1' Model='1' Serial='1' TedsVersion='2' VersionLetter='AB' "
      "VersionNumber='1'/></TEDSData>",
      "<TEDSData><TEDSInfo Manufacturer='1' Model='1' Serial='1' TedsVersion='2' VersionLetter='A' "
      "VersionNumber='1'><Template Number='30' Manufacturer='0'><Property Name='p' Type='2'>1.5e</Property>"
      "</Template></TEDSInfo></TEDSData>",
  };
  for (const char* text : bad) {
    // Each text gets a new record and description, so no case depends on what a failed read left
    // behind.
    TEDSPublisher publisher(std::make_shared<TEDSData>());
    publisher.setTEDSDescription(std::make_shared<TEDSDescription>());
    EXPECT_THROW(publisher.fromXML(std::string(text)), teds::TEDSDataFormatError) << text;
  }
}

TEST(TedsPublisher, TemplatesAndPortsAreWrittenAndRead) {
  auto record = recordOf(TEDSTYPE_DS2406, 7);
  record->setIOPorts({true, false, true});
  auto description = std::make_shared<TEDSDescription>();
  description->manufacturerId = 677;
  description->modelNumber = 23130;
  description->versionLetter = 'K';
  description->versionNumber = 45;
  description->serialNumber = 0xC0FFEE;
  TEDSTemplateInstance instance;
  instance.reset(0, 30, nullptr);
  using Property = TEDSTemplateInstance::Property;
  instance.addProperty(Property::makeFloat("MinPhysVal", -1.25, nullptr));
  instance.addProperty(Property::makeFloat("Third", 0.1, nullptr));
  instance.addProperty(Property::makeUnInt("Count", 12, nullptr));
  instance.addProperty(Property::makeString("Initials", "", nullptr));
  instance.addProperty(Property::makeEnum("Choice", 3, "three", nullptr));
  description->instances.push_back(instance);
  TEDSPublisher publisher(record);
  publisher.setTEDSDescription(description);
  const auto document = publisher.toXML();
  const pugi::xml_node root = rootOf(document);
  EXPECT_STREQ(root.child("IOPort").attribute("ChannelA").value(), "true");
  EXPECT_STREQ(root.child("IOPort").attribute("ChannelB").value(), "false");
  const pugi::xml_node info = root.child("TEDSInfo");
  EXPECT_EQ(info.attribute("Manufacturer").as_int(), 677);
  // 0xC0FFEE is 12648430: this serial is written in decimal, unlike the hex text of
  // "SerialNumber".
  EXPECT_EQ(info.attribute("Serial").as_int(), 12648430);
  EXPECT_STREQ(info.attribute("VersionLetter").value(), "K");
  EXPECT_EQ(info.attribute("TedsVersion").as_int(), 2);
  std::vector<std::string> values;
  for (pugi::xml_node p : info.child("Template").children("Property"))
    values.push_back(std::string(p.attribute("Name").value()) + "/" + p.attribute("Type").value() + "/" +
                     p.child_value());
  // Each entry is name/type/text, with type 1 for a string, 2 for a real, 3 for an unsigned
  // integer and 5 for an enum. The enum is written as its number 3, not as its text "three", and
  // the empty string still gets its element.
  EXPECT_EQ(values,
            (std::vector<std::string>{"MinPhysVal/2/-1.25", "Third/2/0.1", "Count/3/12", "Initials/1/", "Choice/5/3"}));

  auto back = std::make_shared<TEDSData>();
  auto read = std::make_shared<TEDSDescription>();
  TEDSPublisher reader(back);
  reader.setTEDSDescription(read);
  // An unknown kind adds an empty property.
  info.child("Template").append_child("Property").append_attribute("Type").set_value(9);
  ASSERT_TRUE(reader.fromXML(root));
  EXPECT_TRUE(back->getIOPorts().valid && back->getIOPorts().channelA);
  ASSERT_EQ(read->instances.size(), 1u);
  const auto& properties = read->instances[0].properties;
  // Five written properties and the appended one of type 9. The assertion ends the test here on a
  // wrong count, before the indexing below could run past the end.
  ASSERT_EQ(properties.size(), 6u);
  // Compared exactly, without a tolerance: the text 0.1 has to give back the very same double.
  // std::get would throw if the value had come back as another kind.
  EXPECT_EQ(std::get<double>(properties[1].value), 0.1);
  EXPECT_EQ(properties[5].type, Property::ValueType::None);
  EXPECT_EQ(read->versionLetter, 'K');
  EXPECT_EQ(read->serialNumber, 0xC0FFEEu);
}

// Real values as their shortest text, plain where that is no longer than
// the exponent form; each text reads back to the same double.
TEST(TedsPublisher, RealValuesAreWrittenInTheirShortestForm) {
  struct Case {
    double value;
    const char* text;
  };
  // 0.001 and 1e-03 are both five characters long, and the tie goes to the plain form; 0.0001 has
  // six characters against five for 1e-04, so the exponent form wins.
  for (const Case& c : {Case{-200, "-200"}, Case{1000, "1000"}, Case{-150, "-150"}, Case{0.1, "0.1"},
                        Case{-1.25, "-1.25"}, Case{1e-6, "1e-06"}, Case{1e30, "1e+30"}, Case{0.0001, "1e-04"},
                        Case{0.001, "0.001"}, Case{123456789012.0, "123456789012"},
                        Case{1.0 / 3.0, "0.3333333333333333"}, Case{0.0, "0"}, Case{-0.0, "-0"}}) {
    SCOPED_TRACE(c.text);
    const auto property = TEDSTemplateInstance::Property::makeFloat("p", c.value, nullptr);
    const std::string text = teds::propertyValueText(property);
    EXPECT_EQ(text, c.text);
    // -0.0 and 0.0 compare equal here, so the sign of zero is covered only by the text comparison
    // above.
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), c.value);
  }
}

}  // namespace
