#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "EncIdentData.h"

namespace {

EncIdentData typeZeroRecord() {
  EncIdentData r;
  r.EncType = 0;
  r.EncVersion = 0;
  r.EncName = 0x01040810u;
  r.SerialNumber = 0x00BC614Eu;
  r.Options = {{kEncOptionInterface, 0, {2}},
               {kEncOptionSync, 0, {1}},
               {kEncOptionCpu, 0, {16}},
               {kEncOptionSupply, 0, {33}},
               {kEncOptionSupplyOpt, 0, {3}}};
  return r;
}

ImageWords encoded(const EncIdentData& r) {
  ImageWords image{};
  EXPECT_EQ(encodeIdentificationImage(&r, &image), 0);
  return image;
}

// Decodes an image of the record's size through a decode area.
int decodeImage(const ImageWords& image, EncIdentData& out) {
  std::uint8_t area[kDecodeAreaBytes] = {};
  imageToBytes(image, area);
  return decodeIdentificationImage(area, &out);
}

std::vector<std::int32_t> optionValues(const EncIdentData& r) {
  std::vector<std::int32_t> values;
  for (const EncOption& o : r.Options) values.push_back(o.words.empty() ? -1 : o.words[0]);
  return values;
}

TEST(IdentificationChecksum, CoversTheLowBytesOnly) {
  std::uint16_t words[9];
  const char* text = "123456789";
  for (int i = 0; i < 9; ++i) words[i] = static_cast<std::uint16_t>(0xA500 | text[i]);
  EXPECT_EQ(identificationChecksum(words, 9), 0x4B37);
}

TEST(IdentificationImage, TypeZeroOptionsPackIntoWordsThreeAndFour) {
  EncIdentData r = typeZeroRecord();
  ImageWords image = encoded(r);
  EXPECT_EQ(image[3], 0x2110);
  EXPECT_EQ(image[4], 0x2130);
  EXPECT_EQ(image[5], 0x00BC);
  EXPECT_EQ(image[6], 0x614E);

  EncIdentData back;
  ASSERT_EQ(decodeImage(image, back), 0);
  EXPECT_EQ(back.EncType, 0);
  EXPECT_EQ(back.EncVersion, 0);
  EXPECT_EQ(back.EncOptId, 0x21102130u);
  EXPECT_EQ(back.SerialNumber, 0x00BC614Eu);
  EXPECT_EQ(optionValues(back), (std::vector<std::int32_t>{2, 1, 16, 33, 3}));
}

TEST(IdentificationImage, NameKeepsItsUpperTwentyEightBits) {
  EncIdentData r = typeZeroRecord();
  r.EncName = 0x1234567Bu;
  EncIdentData back;
  ASSERT_EQ(decodeImage(encoded(r), back), 0);
  EXPECT_EQ(back.EncName, 0x12345670u);
}

TEST(IdentificationImage, ChecksumIgnoresHighBytesAndCatchesLowBytes) {
  ImageWords image = encoded(typeZeroRecord());
  for (std::size_t k : {0u, 3u, 50u, 126u}) {
    ImageWords high = image;
    high[k] ^= 0x5A00;
    EncIdentData r;
    EXPECT_EQ(decodeImage(high, r), 0) << "word " << k;
    ImageWords low = image;
    low[k] ^= 0x0001;
    EXPECT_EQ(decodeImage(low, r), 5) << "word " << k;
  }
}

TEST(IdentificationImage, VersionOneSerialOverlaysTheSupplyWord) {
  EncIdentData r;
  r.EncType = 1;
  r.EncVersion = 1;
  r.SerialNumber = 0xAB5C0000u;
  r.Options = {{kEncOptionSupply, 0, {1}}, {kEncOptionSupplyOpt, 0, {2}}};
  ImageWords image = encoded(r);
  EXPECT_EQ(image[3], 1);
  EXPECT_EQ(image[5], 0xAB5C);
  EncIdentData back;
  ASSERT_EQ(decodeImage(image, back), 0);
  ASSERT_EQ(back.Options.size(), 5u);
  EXPECT_EQ(back.Options[3].words, std::vector<std::uint16_t>{0xAB});
  EXPECT_EQ(back.Options[4].words, std::vector<std::uint16_t>{0x5});
}

TEST(IdentificationImage, LayoutsByTypeAndVersion) {
  struct Case {
    std::int32_t type, version;
    std::vector<std::int32_t> codes;
  } cases[] = {
      {0, 7, {0, 1, 2, 3, 4}},
      {2, 0, {1, 3, 4}},
      {2, 1, {0, 1, 2, 3, 4}},
      {2, 2, {1, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    EncIdentData r;
    r.EncType = c.type;
    r.EncVersion = c.version;
    // Without options the raw option words are stored, whose high half
    // takes the version word.
    r.EncOptId = static_cast<std::uint32_t>(c.type != 0 ? c.version : 0) << 16;
    EncIdentData back;
    ASSERT_EQ(decodeImage(encoded(r), back), 0);
    std::vector<std::int32_t> codes;
    for (const EncOption& o : back.Options) codes.push_back(o.type);
    EXPECT_EQ(codes, c.codes) << c.type << "/" << c.version;
  }

  EncIdentData none;
  none.EncType = 1;
  none.EncVersion = 3;
  ImageWords image{};
  EXPECT_EQ(encodeIdentificationImage(&none, &image), 2);
  // A valid checksum over a type 1 / version 3 header: no layout to read.
  image.fill(0);
  image[2] = 1;
  image[3] = 3;
  image[127] = identificationChecksum(image.data(), 127);
  EncIdentData back;
  EXPECT_EQ(decodeImage(image, back), 6);
}

TEST(IdentificationImage, OptionWiderThanItsFieldIsRefused) {
  EncIdentData r = typeZeroRecord();
  r.Options = {{kEncOptionInterface, 0, {0x1F}}};
  ImageWords image{};
  EXPECT_THROW(encodeIdentificationImage(&r, &image), std::out_of_range);
}

TEST(IdentificationImage, WithoutOptionsTheRawOptionWordsAreStored) {
  EncIdentData r;
  r.EncType = 0;
  r.EncOptId = 0x12345678u;
  ImageWords image = encoded(r);
  EXPECT_EQ(image[3], 0x1234);
  EXPECT_EQ(image[4], 0x5678);
}

TEST(BridgeImage, SizeIsFoundByTryingTheSmallImageFirst) {
  struct Case {
    std::uint32_t size;
    std::uint32_t offset;
  } cases[] = {{152, 104}, {256, 0}};
  for (const Case& c : cases) {
    EncIdentData r = typeZeroRecord();
    r.MaxNettoSize = c.size;
    r.UserData = "00FF10";
    ImageWords image = encoded(r);
    EncIdentData back;
    ASSERT_EQ(decodeBridgeEEPROM(image.data(), image.size(), &back), 0) << c.size;
    EXPECT_EQ(back.MaxNettoSize, c.size);
    EXPECT_EQ(back.PhysByteOffset, c.offset);
    EXPECT_EQ(back.UserData, "00FF10");
    EXPECT_EQ(optionValues(back), (std::vector<std::int32_t>{2, 1, 16, 33, 3}));
  }
  ImageWords garbage;
  garbage.fill(0x1234);
  EncIdentData back;
  EXPECT_EQ(decodeBridgeEEPROM(garbage.data(), garbage.size(), &back), 5);
}

TEST(BridgeImage, UserDataLengthsAtTheLimits) {
  EncIdentData r = typeZeroRecord();
  r.UserData = std::string(234, 'A');
  std::uint8_t buffer[256];
  EXPECT_EQ(encodeBridgeEEPROM(r, buffer, sizeof buffer), 0);
  EncIdentData back;
  ImageWords image;
  bytesToImage(buffer, sizeof buffer, image);
  ASSERT_EQ(decodeBridgeEEPROM(image.data(), image.size(), &back), 0);
  EXPECT_EQ(back.UserData, r.UserData);

  r.UserData = std::string(236, 'A');
  EXPECT_EQ(encodeBridgeEEPROM(r, buffer, sizeof buffer), 3);
  r.UserData = "1";
  EXPECT_EQ(encodeBridgeEEPROM(r, buffer, sizeof buffer), 0);  // the odd last character is ignored
  r.UserData = "G1";
  EXPECT_EQ(encodeBridgeEEPROM(r, buffer, sizeof buffer), 6);
  r.UserData.clear();
  EXPECT_EQ(encodeBridgeEEPROM(r, buffer, 255), 3);
}

// A length word that points past the checksum of a small image leaves the
// user data empty instead of reading beyond the image.
TEST(BridgeImage, UserDataIsReadOnlyInsideTheImage) {
  struct Case {
    std::uint32_t size;
    std::uint16_t length;
    std::size_t expectedChars;
  } cases[] = {{152, 132, 264}, {152, 133, 0}, {152, 234, 0}, {256, 234, 468}, {256, 235, 0}, {256, 0, 0}};
  for (const Case& c : cases) {
    ImageWords image{};
    image[2] = 0;  // type 0
    image[8] = c.length;
    const std::uint32_t n = c.size / 2;
    image[n - 1] = identificationChecksum(image.data(), n - 1);
    EncIdentData r;
    r.MaxNettoSize = c.size;
    ASSERT_EQ(decodeImage(image, r), 0);
    EXPECT_EQ(r.UserData.size(), c.expectedChars) << c.size << "/" << c.length;
  }
}

TEST(EncIdentDataXml, DescribesTheRecord) {
  EncIdentData r = typeZeroRecord();
  r.Options.resize(1);
  r.Options[0].value = 4;
  r.UserData = "1F";
  r.BusNumber = 5;
  r.DevNumber = 0;
  r.SerialNumber = 0xABCDEFu;
  pugi::xml_document doc;
  doc.append_child("Old");
  ASSERT_TRUE(buildEncIdentData(doc, r));
  pugi::xml_node root = doc.document_element();
  EXPECT_STREQ(root.name(), "EncIdentData");
  EXPECT_STREQ(root.attribute("Name").value(), "UNKNOWN");
  EXPECT_STREQ(root.child_value("EncName"), "1040810");
  EXPECT_STREQ(root.child_value("SerialNumber"), "abcdef");
  EXPECT_STREQ(root.child_value("BusNumber"), "5");
  pugi::xml_node option = root.child("Options").child("EncOption");
  EXPECT_STREQ(option.attribute("Name").value(), "Interface");
  EXPECT_STREQ(option.child_value("Value"), "4");
  EXPECT_STREQ(option.child("Array").child_value("A"), "2");
  std::vector<std::string> chars;
  for (pugi::xml_node a : root.child("UserData").child("Array").children("A")) chars.push_back(a.text().get());
  EXPECT_EQ(chars, (std::vector<std::string>{"49", "70"}));
  EXPECT_STREQ(root.child("E2PromDetail").attribute("MaxNettoSize").value(), "256");
  EXPECT_FALSE(doc.child("Old"));
}

TEST(EncIdentDataXml, OptionNamesAreExact) {
  EXPECT_EQ(encOptionCodeFromName("SupplyOpt"), 4);
  EXPECT_EQ(encOptionCodeFromName("Fiber"), 5);
  EXPECT_EQ(encOptionCodeFromName("sync"), 6);
  EXPECT_STREQ(encOptionName(9), "Invalid");
}

}  // namespace
