// The TEDS of the sensors of a simulated 4130 LV as XML through the
// extended TEDS items and commands: a DS2431 with a TEDS made here on AI2,
// a KAD adapter (DS2430A) on AI5, an empty line on AI3. The published
// "TEDSData" elements are kept in the board's "AITEDSEx" document, edited
// there and written back to the sensor.
#include <cmath>
#include <cstring>
#include <pugixml.hpp>

#include "sim_support.h"

namespace korva_host {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Fields into a bit image, least significant bit first, stream bit n in bit
// n mod 8 of byte n div 8.
class BitWriter {
 public:
  // The size is in bytes. The bytes start as zeros, which put() relies on: it sets the one bits
  // and leaves the rest, so fields that are never written read as 0.
  explicit BitWriter(std::size_t size) : bytes_(size) {}
  // Appends the low `width` bits of the value at the current position; higher bits are dropped, so
  // an oversized value cannot spill into the next field. put(677, 14) on an empty image gives
  // bytes A5 02, and the next field starts at bit 6 of the second byte. Returning the writer lets
  // calls chain in stream order.
  BitWriter& put(std::uint64_t value, unsigned width) {
    for (unsigned i = 0; i < width; ++i, ++bit_) {
      // at() throws when a one bit lies past the end of the image; zero bits past the end just
      // move the position on.
      if ((value >> i) & 1U) bytes_.at(bit_ / 8) |= static_cast<std::uint8_t>(1U << (bit_ % 8));
    }
    return *this;
  }
  // Appends the 32 bits of the float's representation, not its rounded value. Going through put()
  // lets a single start in the middle of a byte.
  BitWriter& single(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return put(bits, 32);
  }
  Bytes bytes() const { return bytes_; }

 private:
  Bytes bytes_;
  // The stream position in bits; it moves forward only, so fields have to be put in template
  // order.
  std::size_t bit_ = 0;
};

// Manufacturer 677, model 23130, letter K, version 45, serial 0xC0FFEE;
// template 30, measurand 41 (voltage) from -1.25 to 7.75; the rest zeros.
Bytes sensorImage() {
  // 124 bytes are four pages of 31, since each 32-byte page of the chip gives one byte to its
  // checksum.
  BitWriter image(124);
  // These fields take 14 + 15 + 5 + 6 + 24 = 64 bits, so what follows starts at byte 8.
  image.put(677, 14).put(23130, 15).put('K' - 'A' + 1, 5).put(45, 6).put(0xC0FFEE, 24);
  // 2 + 8 + 6 bits bring the position to bit 80, so the minimum fills bytes 10 to 13 and the
  // maximum bytes 14 to 17. The substr offsets 20 and 28 in the edit test depend on this layout.
  image.put(0, 2).put(30, 8).put(41, 6).single(-1.25f).single(7.75f);
  return image.bytes();
}

// Two uppercase digits per byte without separators, the form in which the library's "Data" text is
// compared.
std::string hex(const Bytes& bytes) {
  std::string text;
  char digits[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", b);
    text += digits;
  }
  return text;
}

// The digits follow the float's byte order in memory. On a little-endian host that is the order of
// a byte-aligned single in the image: -3.5f (0xC0600000) gives "000060C0".
std::string singleHex(float value) {
  Bytes bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  return hex(bytes);
}

constexpr char kDeclaration[] = "<?xml version=\"1.0\"?>";
const std::string kAi2 = "BoardId0/AI2";
const std::string kAi5 = "BoardId0/AI5";
// Items under this target start with the channel name, as in "AI2/TEDSData".
const std::string kTedsEx = "BoardId0/AITEDSEx0";

class TedsXml : public HostTest {
 protected:
  // The order matters: the configuration has to exist before the start, and the board is opened
  // before the sensors are plugged. A fatal failure here keeps the test body from running.
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(oneSimulated4130Lv());
    ASSERT_NO_FATAL_FAILURE(skipSimulatedWaits());
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
    ASSERT_EQ(plugSensor(""), 0);
    ASSERT_EQ(setText(kSystemSim1Wire, kAi5, "KAD-BR-V-200-V2"), 0);
  }

  // The DS2431 with the sensor's image on AI2, followed by the chips of
  // `more`.
  static int plugSensor(const std::string& more) {
    // Setting the line again replaces what was plugged before. `more` starts with a comma, as in
    // ",DS2406(000000000777)", to put a second chip on the same line. The result code goes back to
    // the caller to assert.
    return setText(kSystemSim1Wire, kAi2,
                   "DS2431(0000001A2B3C)|<TEDSData><MemoryRegion Name='EEPROM'><Data>" + hex(sensorImage()) +
                       "</Data></MemoryRegion></TEDSData>" + more);
  }

  // The "TEDSData" element of a "tedsreadex" answer.
  static pugi::xml_node readEx(const std::string& target, pugi::xml_document& document) {
    // The returned node is a handle into `document`, so the caller has to keep the document alive
    // while using it. The checks are not fatal: after a failure the node may be null, which
    // pugixml reads as empty strings.
    const TextAnswer answer = getText(target, "tedsreadex");
    EXPECT_EQ(answer.result, 0) << target;
    EXPECT_EQ(answer.text.rfind(kDeclaration, 0), 0u) << answer.text;
    EXPECT_EQ(answer.text.find('\n'), std::string::npos) << "unindented";
    EXPECT_TRUE(document.load_string(answer.text.c_str())) << answer.text;
    // pugixml drops the XML declaration with its default parse options, so the count covers the
    // root element alone.
    EXPECT_EQ(std::distance(document.children().begin(), document.children().end()), 1);
    return document.child("TEDSData");
  }

  // The stored elements of a channel.
  static pugi::xml_node stored(const std::string& channel, pugi::xml_document& document) {
    // Returns the channel's own element, whose "TEDSData" children are the stored chips. As with
    // readEx, the node lives as long as `document`. A channel with nothing stored fails the load
    // check.
    const TextAnswer answer = getXml(kTedsEx, channel);
    EXPECT_EQ(answer.result, 0) << channel;
    EXPECT_TRUE(document.load_string(answer.text.c_str())) << answer.text;
    return document.document_element();
  }

  // Flattens the two range properties to "Name/Type/Text" in document order, for example
  // "MinPhysVal/2/-1.25", so that one comparison covers order, type and text. Only the first
  // template is looked at.
  static std::vector<std::string> properties(const pugi::xml_node& teds) {
    std::vector<std::string> values;
    for (pugi::xml_node p : teds.child("TEDSInfo").child("Template").children("Property")) {
      const std::string name = p.attribute("Name").value();
      if (name == "MinPhysVal" || name == "MaxPhysVal")
        values.push_back(name + "/" + p.attribute("Type").value() + "/" + p.child_value());
    }
    return values;
  }
};

TEST_F(TedsXml, ASensorsTedsIsPublished) {
  pugi::xml_document document;
  const pugi::xml_node teds = readEx(kAi2, document);
  EXPECT_STREQ(teds.child_value("TEDSType"), "DS2431");
  EXPECT_STREQ(teds.child_value("SerialNumber"), "0000001A2B3C");
  // In bus order: family code 2D, the serial number 0000001A2B3C with its least significant byte
  // first, then the CRC EC.
  EXPECT_STREQ(teds.child_value("ROMCodeRaw"), "2D3C2B1A000000EC");
  const pugi::xml_node region = teds.child("MemoryRegion");
  EXPECT_STREQ(region.attribute("Name").value(), "EEPROM");
  // The size counts the checksum bytes, 4 * 32 = 128, while "Data" leaves them out and has 4 * 31
  // = 124 bytes.
  EXPECT_STREQ(region.child_value("MemorySize"), "128");
  EXPECT_EQ(region.child_value("Data"), hex(sensorImage()));
  EXPECT_FALSE(region.next_sibling("MemoryRegion"));
  EXPECT_FALSE(teds.child("KADInfo"));
  const pugi::xml_node info = teds.child("TEDSInfo");
  EXPECT_STREQ(info.attribute("Manufacturer").value(), "677");
  EXPECT_STREQ(info.attribute("Model").value(), "23130");
  EXPECT_STREQ(info.attribute("VersionLetter").value(), "K");
  EXPECT_STREQ(info.attribute("VersionNumber").value(), "45");
  // 0xC0FFEE in decimal.
  EXPECT_STREQ(info.attribute("Serial").value(), "12648430");
  EXPECT_STREQ(info.attribute("TedsVersion").value(), "2");
  ASSERT_EQ(std::distance(info.children("Template").begin(), info.children("Template").end()), 1);
  EXPECT_STREQ(info.child("Template").attribute("Number").value(), "30");
  EXPECT_STREQ(info.child("Template").attribute("Manufacturer").value(), "0");
  // Both limits are exact in binary, so the texts carry no rounding digits.
  EXPECT_EQ(properties(teds), (std::vector<std::string>{"MinPhysVal/2/-1.25", "MaxPhysVal/2/7.75"}));
}

TEST_F(TedsXml, AnAdapterIsPublishedWithItsAdapterData) {
  pugi::xml_document document;
  const pugi::xml_node teds = readEx(kAi5, document);
  EXPECT_STREQ(teds.child_value("TEDSType"), "DS2430A");
  const pugi::xml_node reg = teds.child("MemoryRegion");
  EXPECT_STREQ(reg.attribute("Name").value(), "APPLICATIONREGISTER");
  EXPECT_STREQ(reg.child_value("MemorySize"), "8");
  // The application register is published whole, all 8 bytes, without a checksum byte taken out.
  EXPECT_STREQ(reg.child_value("Data"), "3031323334353637");
  const pugi::xml_node eeprom = reg.next_sibling("MemoryRegion");
  EXPECT_STREQ(eeprom.attribute("Name").value(), "EEPROM");
  EXPECT_STREQ(eeprom.child_value("MemorySize"), "32");
  // 62 digits are 31 bytes: the 32-byte page without its checksum.
  EXPECT_EQ(std::strlen(eeprom.child_value("Data")), 62u);
  const pugi::xml_node info = teds.child("TEDSInfo");
  EXPECT_STREQ(info.attribute("Manufacturer").value(), "83");
  EXPECT_STREQ(info.attribute("Model").value(), "6");
  EXPECT_STREQ(info.attribute("VersionLetter").value(), "A");
  EXPECT_STREQ(info.attribute("VersionNumber").value(), "2");
  EXPECT_STREQ(info.attribute("Serial").value(), "1234");
  EXPECT_EQ(properties(teds), (std::vector<std::string>{"MinPhysVal/2/-2.5", "MaxPhysVal/2/2.5"}));
  const pugi::xml_node adapter = teds.child("KADInfo");
  EXPECT_STREQ(adapter.attribute("KADType").value(), "KAD-BR-V-200");
  EXPECT_STREQ(adapter.attribute("KADPrefMode").value(), "KAD-BR-V-200-2");
  // The same serial number as in "TEDSInfo", here as eight hex digits: 0x4D2 is 1234.
  EXPECT_STREQ(adapter.attribute("SerialNumber").value(), "000004D2");
}

TEST_F(TedsXml, ReadsAreKeptInTheBoardsDocument) {
  // Command 0x0406 takes the channel number, reads that sensor and keeps the result in the
  // document. Channel 2 is read twice on purpose, to show that the second read does not add a
  // second element.
  ASSERT_EQ(api().SetParam_i32(0, 0x0406, 2), 0);
  ASSERT_EQ(api().SetParam_i32(0, 0x0406, 2), 0);
  ASSERT_EQ(api().SetParam_i32(0, 0x0406, 5), 0);
  pugi::xml_document ai2, ai5;
  const pugi::xml_node two = stored("AI2", ai2);
  EXPECT_EQ(std::distance(two.children().begin(), two.children().end()), 1) << "replaced, not appended";
  EXPECT_STREQ(two.child("TEDSData").child_value("TEDSType"), "DS2431");
  EXPECT_TRUE(stored("AI5", ai5).child("TEDSData").child("KADInfo"));

  // An empty line publishes the empty record.
  pugi::xml_document empty;
  const pugi::xml_node none = readEx("BoardId0/AI3", empty);
  EXPECT_STREQ(none.child_value("TEDSType"), "");
  EXPECT_FALSE(none.child("MemoryRegion") || none.child("TEDSInfo"));

  // A chain read of an empty line answers the read's warning and keeps
  // nothing.
  const TextAnswer nothing = getText("BoardId0/AI3", "tedsreadexchain");
  EXPECT_EQ(nothing.result, -200001);
  EXPECT_EQ(nothing.text, std::string(kDeclaration) + "<TEDSChain/>");
  // Both a plain and a chain read of AI3 have run by now, and the channel still has no stored
  // text.
  EXPECT_EQ(getXml(kTedsEx, "AI3").text, "");

  const TextAnswer chain = getText(kAi2, "TedsReadExChain");
  EXPECT_EQ(chain.result, 0);
  EXPECT_NE(chain.text.find("<TEDSChain><TEDSData>"), std::string::npos) << chain.text;

  EXPECT_EQ(getText(kAi2, "tedschainselector").text, "");
  // The selector is stored as text without being checked, so even a malformed expression is
  // accepted and read back. It is evaluated when a write has to pick a chip.
  for (const char* selector : {"TEDSData[SerialNumber='0000001A2B3C']", "", "no ] xpath"}) {
    EXPECT_EQ(setText(kAi2, "TEDSChainSelector", selector), 0);
    EXPECT_EQ(getText(kAi2, "tedschainselector").text, selector);
  }
  // A text of 1025 characters is refused when it is set, unlike a malformed one.
  EXPECT_EQ(setText(kAi2, "tedschainselector", std::string(1025, 'x')), 200010);
}

TEST_F(TedsXml, AnImageIsWrittenFromHexText) {
  // The bytes go behind the page's checksum byte and the rest is filled with zeros. 0x01 + 0x02 =
  // 3, so the checksum is 256 - 3 = 0xFD.
  EXPECT_EQ(setText(kAi2, "tedsinitex", "0102"), 0);
  const TextAnswer page = getText(kAi2, "TedsMem0");
  ASSERT_EQ(page.result, 0);
  // The checksum byte makes the page sum 0 modulo 256.
  EXPECT_EQ(page.text, "FD0102" + std::string(58, '0'));
  // An odd number of digits, a character that is not hex, and an empty text. The empty text is an
  // error here, whereas an empty "TedsMem0" write succeeds and changes nothing.
  for (const char* bad : {"012", "01G2", ""}) EXPECT_EQ(setText(kAi2, "tedsinitex", bad), 100007) << bad;
  EXPECT_EQ(getText(kAi2, "TedsMem0").text, page.text);
  EXPECT_EQ(setText(kAi2, "tedswriteex", "no xml"), 100007);
}

TEST_F(TedsXml, AnEditedElementIsSynchronisedAndWrittenBack) {
  // Both commands work on the stored element, and this test has not read channel 6, so there is
  // none to write or synchronise.
  EXPECT_EQ(api().SetParam_i32(0, 0x0407, 6), 200010) << "never read";
  EXPECT_EQ(api().SetParam_i32(0, 0x0408, 6), 200010) << "never read";
  // The plain read also fills the board's document; the edit below needs that element to exist.
  ASSERT_EQ(getText(kAi2, "tedsreadex").result, 0);
  ASSERT_EQ(setXml(kTedsEx, "AI2/TEDSData/TEDSInfo/Template/Property[@Name='MinPhysVal']", "-3.5"), 0);
  // The edit changed the property text alone. Command 0x0408 encodes the properties into the
  // stored "Data"; the sensor is not written until 0x0407.
  ASSERT_EQ(api().SetParam_i32(0, 0x0408, 2), 0);
  pugi::xml_document synced;
  const std::string data = stored("AI2", synced).child("TEDSData").child("MemoryRegion").child_value("Data");
  // The minimum starts at bit 80, which is byte 10 and so hex digit 20. The parts before and after
  // it are compared too, to show that the neighbouring fields kept their bits.
  EXPECT_EQ(data.substr(20, 8), singleHex(-3.5f));
  EXPECT_EQ(data.substr(0, 20), hex(sensorImage()).substr(0, 20));
  EXPECT_EQ(data.substr(28, 8), singleHex(7.75f));

  // A malformed edit is refused and changes nothing.
  ASSERT_EQ(setXml(kTedsEx, "AI2/TEDSData/TEDSInfo/Template/Property[@Name='MinPhysVal']", "x"), 0);
  // Synchronising validates before it changes anything: the stored image still holds -3.5 from the
  // earlier pass.
  EXPECT_EQ(api().SetParam_i32(0, 0x0408, 2), 200010);
  pugi::xml_document after;
  EXPECT_EQ(stored("AI2", after).child("TEDSData").child("MemoryRegion").child_value("Data"), data);

  // A template that is not the image's: refused, the document unchanged.
  ASSERT_EQ(setXml(kTedsEx, "AI2/TEDSData/TEDSInfo/Template/Property[@Name='MinPhysVal']", "-3.5"), 0);
  const std::string before = getXml(kTedsEx, "AI2").text;
  ASSERT_EQ(setXml(kTedsEx, "AI2/TEDSData/TEDSInfo/Template/@Number", "31"), 0);
  EXPECT_EQ(api().SetParam_i32(0, 0x0408, 2), 200010);
  EXPECT_NE(getXml(kTedsEx, "AI2").text.find("Number=\"31\""), std::string::npos) << "unchanged";
  ASSERT_EQ(setXml(kTedsEx, "AI2/TEDSData/TEDSInfo/Template/@Number", "30"), 0);
  // With the number put back, the text equals the earlier one, so the refused synchronisation
  // altered nothing else in the element.
  EXPECT_EQ(getXml(kTedsEx, "AI2").text, before);

  ASSERT_EQ(api().SetParam_i32(0, 0x0407, 2), 0);
  pugi::xml_document back;
  // This reads the sensor again, so it proves that the write reached the chip and not just the
  // document.
  EXPECT_EQ(properties(readEx(kAi2, back)), (std::vector<std::string>{"MinPhysVal/2/-3.5", "MaxPhysVal/2/7.75"}));
}

// A node of the stored elements is reached through the target's node path
// as through the item: at every depth the same attribute reads and writes.
TEST_F(TedsXml, AStoredNodeIsReachedThroughTheTargetsNodePath) {
  ASSERT_EQ(api().SetParam_i32(0, 0x0406, 2), 0);
  std::string target = kTedsEx;
  std::string item = "AI2/TEDSData/TEDSInfo/Template/@Number";
  // Each pass moves the first part of the item to the end of the target: first "AI2", then
  // "TEDSData", and so on. The item has four slashes, so after four passes "@Number" is left and
  // is checked below the loop.
  for (std::size_t slash = item.find('/'); slash != std::string::npos; slash = item.find('/')) {
    SCOPED_TRACE(target + " " + item);
    const TextAnswer number = getXml(target, item);
    EXPECT_EQ(number.result, 0);
    EXPECT_EQ(number.text, "30");
    // Writes the value already there, so the deeper passes still find 30.
    EXPECT_EQ(setXml(target, item, "30"), 0);
    target += "/" + item.substr(0, slash);
    item = item.substr(slash + 1);
  }
  EXPECT_EQ(getXml(target, item).text, "30") << target;
  EXPECT_EQ(getXml(kTedsEx + "/AI2/NoSuchNode", "@Number").result, ERR_TARGET_UNKNOWN);
}

TEST_F(TedsXml, AListingEntryIsWrittenByName) {
  ASSERT_EQ(setText(kSystemSim1Wire, "BoardId0/AI6", "DS2433(000000004242)"), 0);
  // The same item that takes hex text also takes the name of a listing entry. It stores the new
  // element as well, so no 0x0406 is needed before stored() below.
  ASSERT_EQ(setText("BoardId0/AI6", "tedsinitex", "DS2433 Voltage Sensor 5V"), 0);
  pugi::xml_document document;
  const pugi::xml_node teds = stored("AI6", document).child("TEDSData");
  EXPECT_STREQ(teds.child_value("TEDSType"), "DS2433");
  EXPECT_STREQ(teds.child("TEDSInfo").attribute("Manufacturer").value(), "677");
  EXPECT_EQ(properties(teds), (std::vector<std::string>{"MinPhysVal/2/-5", "MaxPhysVal/2/5"}));
  // 16 pages of 32 bytes, each with its checksum byte.
  for (int p = 0; p < 16; ++p) {
    const TextAnswer page = getText("BoardId0/AI6", "TedsMem" + std::to_string(p));
    ASSERT_EQ(page.result, 0) << p;
    unsigned sum = 0;
    // Two digits make one byte; the checksum byte is part of the sum.
    for (std::size_t i = 0; i < page.text.size(); i += 2) sum += std::stoul(page.text.substr(i, 2), nullptr, 16);
    EXPECT_EQ(sum % 256, 0u) << p;
  }
  pugi::xml_document back;
  EXPECT_EQ(properties(readEx("BoardId0/AI6", back)), (std::vector<std::string>{"MinPhysVal/2/-5", "MaxPhysVal/2/5"}));
}

TEST_F(TedsXml, TheChainSelectorPicksTheChip) {
  ASSERT_EQ(plugSensor(",DS2406(000000000777)"), 0);
  // Two chips and no selector: the target is ambiguous and the write is refused.
  EXPECT_EQ(setText(kAi2, "tedsinitex", "0102"), 200014);
  ASSERT_EQ(setText(kAi2, "tedschainselector", "TEDSData[TEDSType='DS2406']"), 0);
  // The selector finds the DS2406, but this chip answers the write with -200007; a selector that
  // matches no chip gives 200001 instead.
  EXPECT_EQ(setText(kAi2, "tedsinitex", "0102"), -200007);
  ASSERT_EQ(setText(kAi2, "tedschainselector", "TEDSData[TEDSType='DS2433']"), 0);
  EXPECT_EQ(setText(kAi2, "tedsinitex", "0102"), 200001);
  ASSERT_EQ(setText(kAi2, "tedschainselector", "TEDSData[SerialNumber='0000001A2B3C']"), 0);
  EXPECT_EQ(setText(kAi2, "tedsinitex", "0102"), 0);
  ASSERT_EQ(setText(kAi2, "tedschainselector", "TEDSData["), 0);
  // The malformed selector was accepted when set and fails here, where it is evaluated.
  EXPECT_EQ(setText(kAi2, "tedsinitex", "0102"), 200010) << "no XPath expression";

  const TextAnswer chain = getText(kAi2, "tedsreadexchain");
  // The chain read also replaces the channel's stored elements with one per chip, which the 0x0407
  // calls below choose from.
  ASSERT_EQ(chain.result, 0);
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(chain.text.c_str()));
  EXPECT_EQ(document.select_nodes("TEDSChain/TEDSData").size(), 2u);
  pugi::xml_document kept;
  EXPECT_EQ(stored("AI2", kept).select_nodes("TEDSData").size(), 2u);
  // The stored elements are two: the write needs the selector.
  ASSERT_EQ(setText(kAi2, "tedschainselector", ""), 0);
  // An empty selector gives 100007 here, not the 200014 that "tedsinitex" answers for the same
  // case. A selector that matches both elements does give 200014.
  EXPECT_EQ(api().SetParam_i32(0, 0x0407, 2), 100007);
  ASSERT_EQ(setText(kAi2, "tedschainselector", "TEDSData"), 0);
  EXPECT_EQ(api().SetParam_i32(0, 0x0407, 2), 200014);
  ASSERT_EQ(setText(kAi2, "tedschainselector", "TEDSData[TEDSType='DS2431']"), 0);
  EXPECT_EQ(api().SetParam_i32(0, 0x0407, 2), 0);
}

// A thermocouple (template 36) whose response time and measurement location
// are left without a value (all ones), as sensor makers leave fields they do
// not fill. The fields after the template ID, in template order.
struct Thermocouple {
  // The members hold raw field codes, not physical values. A test changes one code and compares
  // the whole image, which also shows that no other bit moved.
  std::uint32_t minPhys = 73;     // 11 bits, -273 + code: -200 C
  std::uint32_t maxPhys = 1273;   // 11 bits: 1000 C
  std::uint32_t minElec = 10;     // 7 bits, -0.025 + 0.0005 code: -0.02 V
  std::uint32_t maxElec = 100;    // 7 bits: 0.025 V
  std::uint32_t tcType = 2;       // 4 bits: K
  std::uint32_t cjc = 1;          // 1 bit: on
  std::uint32_t impedance = 0;    // 12 bits, 1 * 1.005^code: 1 Ohm
  std::uint32_t respTime = 0x3F;  // 6 bits, 1e-6 * 1.3^code: no value
  std::uint32_t calDate = 7130;   // 16 bits
  std::uint32_t calPeriod = 365;  // 12 bits
  std::uint32_t measId = 0x7FF;   // 11 bits: no value
  Bytes image() const {
    BitWriter out(124);
    out.put(677, 14).put(23130, 15).put('K' - 'A' + 1, 5).put(45, 6).put(0xC0FFEE, 24);
    // The template's fields start at bit 64 + 2 + 8 = 74 and mostly cross byte borders, RespTime
    // for example taking bits 127 to 132. An error in one width would shift everything behind it.
    out.put(0, 2).put(36, 8).put(minPhys, 11).put(maxPhys, 11).put(minElec, 7).put(maxElec, 7);
    out.put(tcType, 4).put(cjc, 1).put(impedance, 12).put(respTime, 6).put(calDate, 16);
    // The first character is in the lowest five bits: V is 22, E is 5, M is 13.
    out.put(22 | 5 << 5 | 13 << 10, 15);  // "VEM" in 5-bit characters
    out.put(calPeriod, 12).put(measId, 11);
    out.put(3, 2).put(1, 1);  // the end of the TEDS
    return out.bytes();
  }
};

class ThermocoupleTeds : public TedsXml {
 protected:
  void SetUp() override {
    TedsXml::SetUp();
    // The base class has plugged the voltage sensor; this replaces it on the same line.
    ASSERT_EQ(setText(kSystemSim1Wire, kAi2,
                      "DS2431(0000001A2B3C)|<TEDSData><MemoryRegion Name='EEPROM'><Data>" +
                          hex(Thermocouple{}.image()) + "</Data></MemoryRegion></TEDSData>"),
              0);
    // Reads the sensor into the document, so that each test starts with stored properties to edit
    // and synchronise.
    ASSERT_EQ(api().SetParam_i32(0, 0x0406, 2), 0);
  }
  // The sensor's four pages as the "TedsMem" items read them.
  static std::string sensorMemory() {
    // Unlike storedData(), this text comes from the chip and includes the checksum byte of each
    // page.
    std::string pages;
    for (int p = 0; p < 4; ++p) pages += getText(kAi2, "TedsMem" + std::to_string(p)).text;
    return pages;
  }
  static std::string storedData() {
    pugi::xml_document document;
    // Leaves out the checksum bytes, so it compares directly with hex(image()). The text is copied
    // into the returned string before the local document is destroyed.
    return stored("AI2", document).child("TEDSData").child("MemoryRegion").child_value("Data");
  }
  // Type and text of a stored property.
  static std::string storedProperty(const char* name) {
    // A field without a value gives "0/", a number for example "2/-150". A property that does not
    // exist gives "/", since a null node reads as empty text.
    pugi::xml_document document;
    const pugi::xml_node property =
        stored("AI2", document)
            .select_node(("TEDSData/TEDSInfo/Template/Property[@Name='" + std::string(name) + "']").c_str())
            .node();
    return std::string(property.attribute("Type").value()) + "/" + property.child_value();
  }
  static void edit(const char* name, const char* value) {
    // Changes the document only; the stored image and the sensor stay as they were until 0x0408
    // and 0x0407 are sent.
    ASSERT_EQ(setXml(kTedsEx, "AI2/TEDSData/TEDSInfo/Template/Property[@Name='" + std::string(name) + "']", value), 0);
  }
};

TEST_F(ThermocoupleTeds, AnUnchangedDocumentWithNoValueFieldsSynchronisesToTheSameImage) {
  EXPECT_EQ(storedProperty("RespTime"), "0/");
  EXPECT_EQ(storedProperty("MeasID"), "0/");
  const std::string memory = sensorMemory();
  const std::string data = storedData();
  ASSERT_EQ(data, hex(Thermocouple{}.image()));
  // Empty properties have to be encoded as all ones again. Encoding them as 0 would change the
  // image and turn "no value" into a real reading.
  EXPECT_EQ(api().SetParam_i32(0, 0x0408, 2), 0);
  EXPECT_EQ(storedData(), data);
  EXPECT_EQ(storedProperty("RespTime"), "0/");
  EXPECT_EQ(sensorMemory(), memory) << "a synchronisation sends nothing";
  EXPECT_EQ(api().SetParam_i32(0, 0x0407, 2), 0);
  EXPECT_EQ(sensorMemory(), memory) << "the same image written back";
}

TEST_F(ThermocoupleTeds, AnEditOfOneFieldChangesOnlyItsBits) {
  edit("MinPhysVal", "-150");
  ASSERT_EQ(api().SetParam_i32(0, 0x0408, 2), 0);
  Thermocouple expected;
  expected.minPhys = 123;  // -150 + 273
  // Comparing the whole image covers the fields that share bytes with the edited one.
  EXPECT_EQ(storedData(), hex(expected.image()));
  EXPECT_EQ(storedProperty("MinPhysVal"), "2/-150");
  EXPECT_EQ(storedProperty("MeasID"), "0/");
}

// MinPhysVal is 11 bits from -273 C in steps of 1 C: code 2047, all ones,
// means no value, so 1773 C (code 2046) is the largest value it holds. A
// value that rounds to the all-ones code is refused, not turned into no
// value.
TEST_F(ThermocoupleTeds, AValueAtTheNoValueCodeIsRefused) {
  const std::string data = storedData();
  // 1774 + 273 is 2047 itself, 1773.6 + 273 = 2046.6 rounds to 2047, and 1775 gives 2048, which
  // does not fit into 11 bits.
  for (const char* refused : {"1774", "1773.6", "1775"}) {
    SCOPED_TRACE(refused);
    edit("MinPhysVal", refused);
    // Any positive code counts as a refusal here; the test does not fix which one.
    EXPECT_GT(api().SetParam_i32(0, 0x0408, 2), 0);
    EXPECT_EQ(storedData(), data);
  }
  edit("MinPhysVal", "1773");
  ASSERT_EQ(api().SetParam_i32(0, 0x0408, 2), 0);
  Thermocouple expected;
  expected.minPhys = 2046;
  EXPECT_EQ(storedData(), hex(expected.image()));
  EXPECT_EQ(storedProperty("MinPhysVal"), "2/1773");
}

TEST_F(ThermocoupleTeds, ANoValueFieldGivenAValueIsEncodedAndReadsBack) {
  // A text that is no value of the field's type is refused, nothing changed.
  const std::string data = storedData();
  edit("RespTime", "soon");
  EXPECT_EQ(api().SetParam_i32(0, 0x0408, 2), 200010);
  EXPECT_EQ(storedData(), data);

  // Both edits are taken over by a single synchronisation.
  edit("RespTime", "1e-3");
  edit("MeasID", "42");
  ASSERT_EQ(api().SetParam_i32(0, 0x0408, 2), 0);
  // The nearest code of 1e-3 s: ln(1e-3 / 1e-6) / ln(1.3) = 26.33.
  Thermocouple expected;
  // Code 26 stands for about 0.000917 s, so the property afterwards shows the encoded value and
  // not the 1e-3 that was entered.
  expected.respTime = 26;
  expected.measId = 42;
  EXPECT_EQ(storedData(), hex(expected.image()));
  const std::string respTime = storedProperty("RespTime");
  ASSERT_EQ(respTime.substr(0, 2), "2/");
  EXPECT_NEAR(std::stod(respTime.substr(2)), 1e-6 * std::pow(1.3, 26), 1e-12);
  EXPECT_EQ(storedProperty("MeasID"), "3/42");

  ASSERT_EQ(api().SetParam_i32(0, 0x0407, 2), 0);
  pugi::xml_document back;
  const pugi::xml_node teds = readEx(kAi2, back);
  EXPECT_EQ(teds.child("MemoryRegion").child_value("Data"), hex(expected.image()));
}

// A voltage sub-module (the maker's template 56) whose level is 2300; the
// level is signed, stored as the value plus 2^31.
Bytes subModuleImage(std::int64_t level) {
  // Built by hand like the other images, so that the library's encoder is checked against
  // independent bits.
  BitWriter out(124);
  out.put(83, 14).put(53, 15).put('A' - 'A' + 1, 5).put(1, 6).put(0x123456, 24);
  out.put(1, 2).put(56, 8).put(3, 8).put(1, 8).put(4, 4).put(1000000, 25).put(0, 4);
  // Level 2300 is stored as 2147485948 and -100 as 2147483548. The sum is made in 64 bits because
  // 2^31 does not fit into a signed 32-bit integer. The field starts at bit 123, inside a byte.
  out.put(static_cast<std::uint64_t>(level + (std::int64_t{1} << 31)), 32).put(0, 1);
  // These singles start at bit 156, in the middle of a byte, so they cannot be found by searching
  // for their hex text.
  for (float value : {-10.123f, 10.789f, -10.0f, 10.0f, 5.0f}) out.single(value);
  out.put(0, 4).put(1000000, 25).put(400000, 25).put(1, 1).put(0, 1);
  out.put(7130, 16).put(22 | 5 << 5 | 13 << 10, 15).put(720, 12);
  out.put(3, 2).put(1, 1);
  return out.bytes();
}

TEST_F(TedsXml, ASignedSubModuleFieldIsWrittenAndReadSigned) {
  ASSERT_EQ(setText(kSystemSim1Wire, kAi2,
                    "DS2431(0000001A2B3C)|<TEDSData><MemoryRegion Name='EEPROM'><Data>" + hex(subModuleImage(2300)) +
                        "</Data></MemoryRegion></TEDSData>"),
            0);
  ASSERT_EQ(api().SetParam_i32(0, 0x0406, 2), 0);
  const std::string level = "AI2/TEDSData/TEDSInfo/Template/Property[@Name='Level']";
  // The document shows the signed value; the offset of 2^31 exists only in the image.
  EXPECT_EQ(getXml(kTedsEx, level).text, "2300");
  ASSERT_EQ(setXml(kTedsEx, level, "-100"), 0);
  ASSERT_EQ(api().SetParam_i32(0, 0x0408, 2), 0);
  EXPECT_EQ(getXml(kTedsEx, level).text, "-100");
  // The type stays 2 when the value turns negative.
  EXPECT_EQ(getXml(kTedsEx, level + "/@Type").text, "2");
  ASSERT_EQ(api().SetParam_i32(0, 0x0407, 2), 0);
  pugi::xml_document back;
  const pugi::xml_node teds = readEx(kAi2, back);
  // The image is read back from the chip and has to equal one built for -100, so the sign offset
  // and all other fields survived the round trip.
  EXPECT_EQ(teds.child("MemoryRegion").child_value("Data"), hex(subModuleImage(-100)));
  EXPECT_STREQ(teds.select_node("TEDSInfo/Template/Property[@Name='Level']").node().child_value(), "-100");
}

}  // namespace
}  // namespace korva_host
