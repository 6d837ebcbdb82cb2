// The key documents of the library's virtual enclosure and virtual board,
// compared as the raw text the explorer sends.
#include "exq/virtual_device_keys.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "exq/listing_readers.h"
#include "xpugi/serialize.h"

namespace exq::virtual_keys {
namespace {

// The results are compared as text, so these fragments have no blanks or line breaks between
// elements.
const char* const kEnclosureKey = "<KEY EncName=\"01000080\"><Name>Rack</Name><UserSlotCnt>8</UserSlotCnt></KEY>";
const char* const kBoardKey = "<KEY BaseModel=\"02000001\"><DisplayName>KORVA-4130-LV</DisplayName></KEY>";

std::string text(const XmlDocumentPtr& document) {
  // A null document becomes a readable word, so a failed comparison prints it instead of
  // dereferencing a null pointer.
  return document ? xpugi::toString(document->document_element(), false) : "(null)";
}

// The description is placed whole in front of the texts. An empty serial number or user text makes
// no element at all, and each is left out independently of the other.
TEST(VirtualEnclosureKey, HoldsTheDescriptionAndTheTextsGiven) {
  const struct {
    const char* serial;
    const char* userData;
    std::string expected;
  } cases[] = {
      {"", "", std::string("<SimulatedEnclosures><IDDEMO>") + kEnclosureKey + "</IDDEMO></SimulatedEnclosures>"},
      {"4711", "rack A",
       std::string("<SimulatedEnclosures><IDDEMO>") + kEnclosureKey +
           "<SerialNumber>4711</SerialNumber><UserData>rack A</UserData></IDDEMO></SimulatedEnclosures>"},
      {"", "u",
       std::string("<SimulatedEnclosures><IDDEMO>") + kEnclosureKey +
           "<UserData>u</UserData></IDDEMO></SimulatedEnclosures>"},
  };
  // Every case parses its own description document, so no case can depend on what an earlier call
  // did with it.
  for (const auto& c : cases)
    EXPECT_EQ(text(makeVirtualEnclosureKey(parseXmlDocument(kEnclosureKey), c.serial, c.userData)), c.expected);
}

// The order of the elements matters because the text is compared as a whole: description, serial
// number, type, version, then the options in list order.
TEST(VirtualEnclosureKey, FromAnItemEndsWithTypeVersionAndOptions) {
  auto enclosure = std::make_shared<EnclosureItem>();
  enclosure->setDescription(parseXmlDocument(kEnclosureKey));
  enclosure->setSerialNumber("E1");
  enclosure->setEncType(1);
  enclosure->setEncVersion(2);
  EXPECT_EQ(text(makeVirtualEnclosureKeyFromItem(enclosure)),
            std::string("<SimulatedEnclosures><IDDEMO>") + kEnclosureKey +
                "<SerialNumber>E1</SerialNumber><EncType>1</EncType><EncVersion>2</EncVersion>"
                "</IDDEMO></SimulatedEnclosures>");
  // An option whose tag is a path into the enclosure data makes no element.
  enclosure->setEncType(-1);
  // Three kinds of option: "Sync" gives an element with its value, "SystemInfo/Bus" is skipped
  // because of its path, and "CPU" with an empty value still gives an empty element, unlike an
  // empty serial number. The type -1 is written out like any other number.
  enclosure->setOptions({{"Sync", "1", -1}, {"SystemInfo/Bus", "PXIe", -1}, {"CPU", "", -1}});
  EXPECT_EQ(text(makeVirtualEnclosureKeyFromItem(enclosure)),
            std::string("<SimulatedEnclosures><IDDEMO>") + kEnclosureKey +
                "<SerialNumber>E1</SerialNumber><EncType>-1</EncType><EncVersion>2</EncVersion><Sync>1</Sync><CPU/>"
                "</IDDEMO></SimulatedEnclosures>");
}

// FWRevision is written even when there is no revision, as an empty element, while missing modules
// and a missing serial number leave no trace.
TEST(VirtualBoardKey, HoldsRevisionModulesAndSerialInThatOrder) {
  const struct {
    const char* revision;
    const char* modules;
    const char* serial;
    std::string expected;
  } cases[] = {
      {"", "", "", std::string("<SimulatedBoards><IDDEMO>") + kBoardKey + "<FWRevision/></IDDEMO></SimulatedBoards>"},
      {"0010", "<ChannelModules><AI0>M</AI0></ChannelModules>", "S7",
       std::string("<SimulatedBoards><IDDEMO>") + kBoardKey +
           "<FWRevision>0010</FWRevision><ChannelModules><AI0>M</AI0></ChannelModules>"
           "<SerialNumber>S7</SerialNumber></IDDEMO></SimulatedBoards>"},
      // A modules text that is no XML is left out; the key is still sent.
      {"", "<ChannelModules>", "S7",
       std::string("<SimulatedBoards><IDDEMO>") + kBoardKey +
           "<FWRevision/><SerialNumber>S7</SerialNumber></IDDEMO></SimulatedBoards>"},
  };
  for (const auto& c : cases) {
    auto board = std::make_shared<DeviceItem>();
    board->setBoardDocument(parseXmlDocument(kBoardKey));
    // The revision is set only when the case has one, so the empty cases run with a board that
    // holds no entry for kind 0 at all, rather than an empty one.
    if (*c.revision) board->setFirmwareRevision(0, c.revision);
    // The modules are kept as text and must be parsed when the key is made, so a broken text is
    // not noticed until then. An unclosed "<ChannelModules>" drops that element while the revision
    // and serial number around it stay.
    board->setChannelModules(c.modules);
    board->setSerialNumber(c.serial);
    EXPECT_EQ(text(makeVirtualBoardKey(board)), c.expected) << c.modules;
  }
}

// Callers have to check for null: it is the one answer for a null input, for an item of the wrong
// class and for an item without its document.
TEST(VirtualKeys, NoInputGivesNoDocument) {
  EXPECT_EQ(makeVirtualEnclosureKey(nullptr, "s", "u"), nullptr);
  EXPECT_EQ(makeVirtualEnclosureKeyFromItem(nullptr), nullptr);
  EXPECT_EQ(makeVirtualBoardKey(nullptr), nullptr);
  // Items of another kind, or without the document to describe.
  EXPECT_EQ(makeVirtualEnclosureKeyFromItem(std::make_shared<SlotItem>()), nullptr);
  EXPECT_EQ(makeVirtualEnclosureKeyFromItem(std::make_shared<EnclosureItem>()), nullptr);
  EXPECT_EQ(makeVirtualBoardKey(std::make_shared<EnclosureItem>()), nullptr);
  EXPECT_EQ(makeVirtualBoardKey(std::make_shared<DeviceItem>()), nullptr);
}

}  // namespace
}  // namespace exq::virtual_keys
