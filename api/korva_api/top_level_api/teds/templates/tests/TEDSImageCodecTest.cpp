// The TEDS image codec: Basic TEDS layouts, the descriptor chain, the end
// marker, images that do not fit and partial decodings.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "BitImage.h"
#include "TEDSBitStream.h"
#include "TEDSImageCodec.h"
#include "TEDSTemplate.h"

namespace {

using namespace teds::tdl::nodes;
using Instance = TEDSTemplateInstance;

// IEEE templates 24 and 25 of one 8-bit field each, and manufacturer 17's
// template 5 of one 4-bit field (template IDs of 6 bits).
std::unique_ptr<TEDSParser> library() {
  auto parser = std::make_unique<TEDSParser>();
  // Each row is manufacturer, template ID, width of the ID and width of the field. Both rows of
  // manufacturer 0 use 8 ID bits because a manufacturer's templates must share one width;
  // addTemplate refuses a different one.
  const std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t> templates[] = {
      {0, 25, 8, 8}, {0, 24, 8, 8}, {17, 5, 6, 4}};
  for (const auto& [manufacturer, id, idBits, fieldBits] : templates) {
    auto templ = std::make_unique<TEDSTemplate>();
    templ->setHeader(manufacturer, id, "", idBits);
    auto field = std::make_unique<Property>("Value", FunctionKind::None, "", "", AccessLevel::Id, fieldBits);
    // Start 0 and step 1 make the stored code equal to the value: 0x3C in the image is read as 60.
    field->setNumeric(DataType::UnInt, 0, 1, false, 0);
    templ->addNode(std::move(field));
    EXPECT_TRUE(parser->addTemplate(std::move(templ)));
  }
  return parser;
}

Instance instanceOf(std::uint32_t manufacturer, std::uint32_t id, std::uint32_t value) {
  Instance instance;
  // With no template and no node given, the encoder has to find the template by manufacturer and
  // ID, and the field by its name "Value", which must match the one set in library().
  instance.reset(manufacturer, id, nullptr);
  instance.addProperty(Instance::Property::makeUnInt("Value", value, nullptr));
  return instance;
}

TEDSDescription basic(std::int32_t version = 2) {
  TEDSDescription description;
  description.version = version;
  description.manufacturerId = 0x123;
  description.modelNumber = 0x10;
  description.versionLetter = 'A';
  description.versionNumber = 1;
  description.serialNumber = 0xBCDEF;
  return description;
}

// The bytes of basic() in version 2, lowest bits first: 14 bits manufacturer, 15 model, 5 letter,
// 6 version number and 24 serial number. Model 0x10 starts at bit 14 and so shows up as 0x04 in
// byte 2; the serial number starts at bit 40 and fills the last three bytes.
const std::vector<std::uint8_t> kBasicBytes = {0x23, 0x01, 0x04, 0x20, 0x04, 0xEF, 0xCD, 0x0B};

TEST(TEDSImageCodec, PacksTheBasicTedsWord) {
  const std::uint64_t expected = 0x123ULL | (0x10ULL << 14) | (1ULL << 29) | (1ULL << 34) | (0xBCDEFULL << 40);
  EXPECT_EQ(teds::packBasicTEDS(0x123, 0x10, 'A', 1, 0xBCDEF), expected);
  std::uint64_t fromBytes = 0;
  for (int i = 7; i >= 0; --i) {
    fromBytes = (fromBytes << 8) | kBasicBytes[static_cast<std::size_t>(i)];
  }
  EXPECT_EQ(expected, fromBytes);
  // Fields are cut to their widths.
  EXPECT_EQ(teds::packBasicTEDS(0xFFFF, 0, ' ', 0, 0), 0x3FFFU);
}

TEST(TEDSImageCodec, EmptyDescriptionWithAndWithoutEndMarker) {
  const auto parser = library();
  auto withMarker = kBasicBytes;
  // The end marker is selector 3 in two bits followed by a 1 bit, together 0x07.
  withMarker.push_back(0x07);
  EXPECT_EQ(teds::encodeBasicTEDS(*parser, basic(), 9), withMarker);
  // Eight bytes are used up by the Basic TEDS, so the marker is left out without an error. Size 0
  // gives an empty result and does not throw either.
  EXPECT_EQ(teds::encodeBasicTEDS(*parser, basic(), 8), kBasicBytes);
  EXPECT_TRUE(teds::encodeBasicTEDS(*parser, basic(), 0).empty());
}

TEST(TEDSImageCodec, VersionsOfTheBasicTeds) {
  const auto parser = library();
  try {
    teds::encodeBasicTEDS(*parser, basic(3), 9);
    FAIL();
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Unsupported TEDS version");
  }
  TEDSDescription old = basic(1);
  // Version 1 has only 12 bits for the manufacturer, so 0x1234 is stored as 0x234. The 16-bit
  // model number starts right behind it, at bit 12.
  old.manufacturerId = 0x1234;
  const auto bytes = teds::encodeBasicTEDS(*parser, old, 9);
  TEDSBitStream reader(bytes.data(), bytes.size());
  EXPECT_EQ(reader.read(12), 0x234U);
  EXPECT_EQ(reader.read(16), 0x10U);
}

TEST(TEDSImageCodec, MissingTemplateIsInvalid) {
  const auto parser = library();
  TEDSDescription description = basic();
  // Manufacturer 0 is in the library but has no template 30. The encoder throws here, unlike for
  // manufacturer 5 in ManufacturerDescriptorsRoundTrip, which is written as a bare descriptor.
  description.instances.push_back(instanceOf(0, 30, 1));
  try {
    teds::encodeBasicTEDS(*parser, description, 32);
    FAIL();
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Invalid template");
  }
}

TEST(TEDSImageCodec, DescriptionThatDoesNotFitIsRefused) {
  const auto parser = library();
  TEDSDescription description = basic();
  description.instances.push_back(instanceOf(0, 25, 0xAB));
  // 64 + 2 + 8 + 8 bits and the 3-bit end marker need 11 bytes.
  EXPECT_EQ(teds::encodeBasicTEDS(*parser, description, 11).size(), 11U);
  // Eight bytes were enough for basic() alone, but content is not dropped the way a marker is: an
  // instance that does not fit throws. At 10 bytes the 82 bits of content already exceed the 80
  // available.
  for (const std::size_t size : {7U, 8U, 9U, 10U}) {
    EXPECT_THROW(teds::encodeBasicTEDS(*parser, description, size), std::runtime_error) << size;
  }
}

TEST(TEDSImageCodec, VersionFollowsTheFirstIeeeTemplateId) {
  const auto parser = library();
  for (const auto& [id, version] : {std::pair{25U, 2}, std::pair{24U, 1}}) {
    // Both layouts add up to 64 bits, 14 + 15 + 5 + 6 + 24 and 12 + 16 + 5 + 6 + 25, and the word
    // holds no version field. The decoder therefore needs the template ID behind it, 25 for
    // version 2 and 24 for version 1, before it can split the word correctly.
    const auto widths = version == 2 ? std::tuple{14U, 15U, 24U} : std::tuple{12U, 16U, 25U};
    BitImage image;
    image.put(0x55, std::get<0>(widths)).put(7, std::get<1>(widths)).chr5("B").put(3, 6).put(99, std::get<2>(widths));
    // Selector 0 announces an IEEE template, then come its 8-bit ID, the field and the end marker.
    image.put(0, 2).put(id, 8).put(0x5A, 8).put(3, 2).put(1, 1);
    TEDSDescription description;
    ASSERT_TRUE(teds::decodeTEDS(*parser, image.bytes(), nullptr, description));
    EXPECT_EQ(description.version, version);
    EXPECT_EQ(description.manufacturerId, 0x55U);
    EXPECT_EQ(description.modelNumber, 7U);
    EXPECT_EQ(description.versionLetter, 'B');
    EXPECT_EQ(description.versionNumber, 3U);
    EXPECT_EQ(description.serialNumber, 99U);
    ASSERT_EQ(description.instances.size(), 1U);
    EXPECT_EQ(description.instances[0].key(), "I" + std::to_string(id));
  }
}

TEST(TEDSImageCodec, UndecodableTemplateEndsTheDecodingAsPartial) {
  const auto parser = library();
  // A decodable IEEE template, then template ID 0 that the library lacks.
  const auto image = BitImage().put(0, 64).put(0, 2).put(25, 8).put(1, 8).put(0, 2).put(0, 8).put(3, 2).bytes();
  TEDSDescription description;
  // False does not mean that the description is empty: what was decoded before the unknown ID is
  // kept, so a caller can still use the first instance.
  EXPECT_FALSE(teds::decodeTEDS(*parser, image, nullptr, description));
  ASSERT_EQ(description.instances.size(), 1U);
  EXPECT_EQ(description.instances[0].key(), "I25");

  const auto none = BitImage().put(0, 64).put(0, 2).put(0, 8).bytes();
  TEDSDescription empty;
  EXPECT_FALSE(teds::decodeTEDS(*parser, none, nullptr, empty));
  EXPECT_TRUE(empty.instances.empty());
  // No data at all also counts as partial rather than as an empty but complete TEDS.
  EXPECT_FALSE(teds::decodeTEDS(*parser, nullptr, 0, nullptr, empty));
}

TEST(TEDSImageCodec, ManufacturerDescriptorsRoundTrip) {
  const auto parser = library();
  TEDSDescription description = basic();
  description.manufacturerId = 17;
  description.instances.push_back(instanceOf(17, 5, 9));  // selector 1: the Basic TEDS manufacturer
  description.instances.push_back(instanceOf(5, 0, 0));   // selector 2, no template for that ID
  description.instances.push_back(instanceOf(0, 25, 0x3C));
  // The descriptors take 12, 16 and 18 bits. With the 64 bits in front and the 3-bit marker that
  // makes 113 bits, which need 15 of the 16 bytes.
  const auto bytes = teds::encodeBasicTEDS(*parser, description, 16);

  TEDSBitStream reader(bytes.data(), bytes.size());
  // Skips the Basic TEDS; the widths read from here on are those of the descriptor chain.
  reader.read(64);
  EXPECT_EQ(reader.read(2), 1U);
  EXPECT_EQ(reader.read(6), 5U);
  EXPECT_EQ(reader.read(4), 9U);
  EXPECT_EQ(reader.read(2), 2U);
  // Selector 2 is followed by a 14-bit manufacturer ID. The next selector comes directly after it,
  // so neither the template ID nor the value of this instance was written.
  EXPECT_EQ(reader.read(14), 5U);
  EXPECT_EQ(reader.read(2), 0U);

  TEDSDescription decoded;
  std::ostringstream dump;
  ASSERT_TRUE(teds::decodeTEDS(*parser, bytes, &dump, decoded));
  ASSERT_EQ(decoded.instances.size(), 2U);
  // The key is 'M', the manufacturer and the template ID with no separator: 17 and 5 give "M175".
  EXPECT_EQ(decoded.instances[0].key(), "M175");
  EXPECT_EQ(decoded.instances[1].key(), "I25");
  EXPECT_EQ(std::get<std::uint32_t>(decoded.instances[1].properties[0].value), 0x3CU);
  // The descriptor without template is read over, not kept.
  description.instances.erase(description.instances.begin() + 1);
  // Comparing two encodings checks the Basic TEDS fields and all values at once, without a
  // comparison of descriptions.
  EXPECT_EQ(teds::encodeBasicTEDS(*parser, decoded, 16), teds::encodeBasicTEDS(*parser, description, 16));
  EXPECT_NE(dump.str().find("Basic TEDS: Mfgr 17; Model 16-A-1; Serial 773615\n"), std::string::npos);
  EXPECT_NE(dump.str().find("Next: User or different manufacturer template\n  Use: 1 (mfgr=0)\n"), std::string::npos);
  EXPECT_NE(dump.str().find("  Template ID: I25\n% Template 0-25 instance\n%   Value = 60\n"), std::string::npos);
  EXPECT_NE(dump.str().find("Next Descriptor = 3\nNext: Extended (Freeform? 0)\n"), std::string::npos);
}

TEST(TEDSImageCodec, ContentEndingAtTheLastByteNeedsNoMarker) {
  const auto parser = library();
  // Manufacturer 17's Basic TEDS, two IEEE descriptors of 18 bits and one
  // of the manufacturer of 12 bits: 112 bits, 14 whole bytes.
  BitImage image;
  // The first IEEE ID is 25, so the word is read as version 2 and its 14-bit manufacturer is 17.
  // The selector 1 further on depends on that number to find template 5.
  image.put(17, 14).put(0, 50).put(0, 2).put(25, 8).put(0x11, 8).put(0, 2).put(24, 8).put(0x22, 8);
  image.put(1, 2).put(5, 6).put(3, 4);
  // Padding bits after the last descriptor would make this another case, so the length is asserted
  // before the decoding.
  ASSERT_EQ(image.bitCount(), 112U);
  TEDSDescription description;
  EXPECT_TRUE(teds::decodeTEDS(*parser, image.bytes(), nullptr, description));
  EXPECT_EQ(description.instances.size(), 3U);
}

TEST(TEDSImageCodec, HexToUInt64) {
  EXPECT_EQ(teds::hexToUInt64("0102"), 0x102U);
  EXPECT_EQ(teds::hexToUInt64("abCD"), 0xABCDU);
  EXPECT_EQ(teds::hexToUInt64(""), 0U);
  // Eighteen digits are nine bytes. Each pair moves the earlier ones up by eight bits, so the
  // leading FF falls out and the last eight bytes remain.
  EXPECT_EQ(teds::hexToUInt64("FF0102030405060708"), 0x0102030405060708U);
  // Digits are taken in pairs, so an odd count is refused, as is a character that is no hex digit.
  // The empty string is valid and gives 0.
  EXPECT_THROW(teds::hexToUInt64("123"), std::invalid_argument);
  EXPECT_THROW(teds::hexToUInt64("0g"), std::invalid_argument);
}

}  // namespace
