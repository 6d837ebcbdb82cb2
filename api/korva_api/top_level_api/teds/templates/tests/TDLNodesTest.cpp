// The template nodes: decoding each data type from hand-built bits,
// encoding back, the no-value code, fixed values, XML values and names.
#include <gtest/gtest.h>

#include <cmath>
#include <pugixml.hpp>
#include <sstream>

#include "BitImage.h"
#include "TDLNodes.h"
#include "TEDSBitStream.h"
#include "korva_test/captured_dev_log.h"

namespace {

using namespace teds::tdl::nodes;
using ValueType = Value::ValueType;

std::unique_ptr<Property> numeric(DataType type, std::int32_t bits, double start = 0.0, double step = 1.0) {
  auto property = std::make_unique<Property>("P", FunctionKind::None, "", "", AccessLevel::Id, bits);
  property->setNumeric(type, start, step, false, 0.0);
  return property;
}

std::unique_ptr<Property> text(DataType type, std::int32_t bits) {
  auto property = std::make_unique<Property>("T", FunctionKind::None, "", "", AccessLevel::Id, bits);
  property->setType(type, false, "");
  return property;
}

// Decodes one node from the image; `bitsRead` tells how far it got.
Values decodeFrom(const Node& node, const BitImage& image, std::uint64_t* bitsRead = nullptr) {
  const auto bytes = image.bytes();
  TEDSBitStream reader(bytes.data(), bytes.size());
  Values values;
  EXPECT_TRUE(node.decode(reader, values));
  if (bitsRead != nullptr) {
    *bitsRead = bytes.size() * 8 - reader.remainingBits();
  }
  return values;
}

// The first `bits` bits the node writes for the value, as an integer; empty
// when encode fails.
std::optional<std::uint64_t> encodedCode(const Node& node, const Value& value, unsigned bits = 64) {
  TEDSBitStream writer(16);
  if (!node.encode(writer, value)) {
    return std::nullopt;
  }
  TEDSBitStream reader(writer.data(), writer.size());
  return reader.read(bits);
}

std::uint64_t bitsWritten(const Node& node, const Value& value) {
  TEDSBitStream writer(64);
  EXPECT_TRUE(node.encode(writer, value));
  return 64 * 8 - writer.remainingBits();
}

TEST(TemplateNodes, UnIntNoValueIsTheAllOnesCode) {
  struct Case {
    std::int32_t bits;
    std::uint64_t code;
    bool none;
  };
  const Case cases[] = {{8, 255, true}, {8, 254, false}, {32, 0xFFFFFFFF, true}, {32, 0, false}, {0, 0, true}};
  for (const auto& c : cases) {
    const auto node = numeric(DataType::UnInt, c.bits);
    std::uint64_t read = 0;
    const Values values = decodeFrom(*node, BitImage().put(c.code, static_cast<unsigned>(c.bits)).put(0, 8), &read);
    ASSERT_EQ(values.size(), 1U);
    EXPECT_EQ(read, static_cast<std::uint64_t>(c.bits));
    EXPECT_EQ(values[0].type, c.none ? ValueType::None : ValueType::UnInt) << c.bits << " " << c.code;
    if (!c.none) {
      EXPECT_EQ(std::get<std::uint32_t>(values[0].value), c.code);
    }
  }
}

TEST(TemplateNodes, ConResCodesAndRounding) {
  const auto node = numeric(DataType::ConRes, 8, 0.0, 0.5);
  const Values values = decodeFrom(*node, BitImage().put(10, 8));
  ASSERT_EQ(values.size(), 1U);
  EXPECT_EQ(values[0].type, ValueType::Float);
  EXPECT_EQ(std::get<double>(values[0].value), 5.0);
  EXPECT_EQ(encodedCode(*node, Value::makeFloat("P", 5.2, nullptr), 8), 10U);
  EXPECT_EQ(encodedCode(*node, Value::makeFloat("P", 5.25, nullptr), 8), 11U);  // halves away from zero
}

TEST(TemplateNodes, ConResValuesOutsideTheFieldAreRefused) {
  const auto node = numeric(DataType::ConRes, 4, 0.0, 1.0);
  EXPECT_EQ(encodedCode(*node, Value::makeFloat("P", 14.0, nullptr), 4), 14U);
  // Code 15, all ones, reads as no value: the value would be lost.
  EXPECT_FALSE(encodedCode(*node, Value::makeFloat("P", 15.0, nullptr)));
  EXPECT_FALSE(encodedCode(*node, Value::makeFloat("P", 14.6, nullptr)));
  EXPECT_FALSE(encodedCode(*node, Value::makeFloat("P", 16.0, nullptr)));
  EXPECT_FALSE(encodedCode(*node, Value::makeFloat("P", -1.0, nullptr)));
  EXPECT_FALSE(encodedCode(*node, Value::makeFloat("P", std::nan(""), nullptr)));
  EXPECT_FALSE(encodedCode(*node, Value::makeString("P", "1", nullptr)));
}

TEST(TemplateNodes, ConRelResCodesAndBack) {
  const auto node = numeric(DataType::ConRelRes, 8, 1.0, 0.01);
  const Values values = decodeFrom(*node, BitImage().put(2, 8));
  ASSERT_EQ(values.size(), 1U);
  EXPECT_NEAR(std::get<double>(values[0].value), 1.0404, 1e-12);  // 1.02^2
  EXPECT_EQ(encodedCode(*node, Value::makeFloat("P", 1.0404, nullptr), 8), 2U);
}

TEST(TemplateNodes, SingleIsAlwaysANumber) {
  const auto node = numeric(DataType::Single, 32);
  const Values one = decodeFrom(*node, BitImage().put(0x3F800000, 32));
  EXPECT_EQ(std::get<double>(one[0].value), 1.0);
  const Values ones = decodeFrom(*node, BitImage().put(0xFFFFFFFF, 32));
  EXPECT_EQ(ones[0].type, ValueType::Float);
  EXPECT_TRUE(std::isnan(std::get<double>(ones[0].value)));
  EXPECT_EQ(encodedCode(*node, Value::makeFloat("P", -2.5, nullptr), 32), 0xC0200000U);
}

TEST(TemplateNodes, NoValueEncodesAsTheAllOnesCodeInEveryNumericKind) {
  const DataType kinds[] = {DataType::UnInt, DataType::Date, DataType::ConRes, DataType::ConRelRes, DataType::Single};
  for (const DataType kind : kinds) {
    const auto node = numeric(kind, 12, 1.0, 0.25);
    EXPECT_EQ(encodedCode(*node, Value::makeNone("P", node.get()), 13), 0xFFFU) << static_cast<int>(kind);
  }
}

TEST(TemplateNodes, FixedValueTakesNoBitsEitherWay) {
  auto node = std::make_unique<Property>("F", FunctionKind::None, "", "", AccessLevel::Id, 8);
  node->setNumeric(DataType::ConRes, 3.0, 0.5, true, 0.0);
  std::uint64_t read = 99;
  const Values values = decodeFrom(*node, BitImage().put(0xAB, 8), &read);
  EXPECT_EQ(read, 0U);
  ASSERT_EQ(values.size(), 1U);
  EXPECT_EQ(std::get<double>(values[0].value), 3.0);  // a fixed 0.0 is the start
  EXPECT_EQ(bitsWritten(*node, values[0]), 0U);
}

TEST(TemplateNodes, FixedCodesOfEveryForm) {
  auto fromText = numeric(DataType::UnInt, 8);
  fromText->setType(DataType::UnInt, true, "42 units");
  EXPECT_EQ(std::get<std::uint32_t>(decodeFrom(*fromText, BitImage())[0].value), 42U);
  auto fromInteger = numeric(DataType::UnInt, 8);
  fromInteger->setFixedValue(std::uint32_t{255});
  const Values fixedOnes = decodeFrom(*fromInteger, BitImage());
  EXPECT_EQ(fixedOnes[0].type, ValueType::UnInt);  // a fixed code never means no value
  auto single = std::make_unique<Property>("S", FunctionKind::None, "", "", AccessLevel::Id, 32);
  single->setNumeric(DataType::Single, 0.0, 1.0, true, 2.5);
  EXPECT_EQ(std::get<double>(decodeFrom(*single, BitImage())[0].value), 2.5);
}

TEST(TemplateNodes, FunctionPropertiesAreNoFields) {
  Property node("Gain", FunctionKind::Default, "", "", AccessLevel::Id, 8);
  node.setNumeric(DataType::UnInt, 0.0, 1.0, false, 0.0);
  std::uint64_t read = 99;
  EXPECT_TRUE(decodeFrom(node, BitImage().put(7, 8), &read).empty());
  EXPECT_EQ(read, 0U);
  Values xml;
  EXPECT_TRUE(node.readXml(xml, pugi::xml_node()));
  EXPECT_TRUE(xml.empty());
  EXPECT_EQ(encodedCode(node, Value::makeUnInt("Gain[DEFAULT]", 7, nullptr), 8), 7U);
}

TEST(TemplateNodes, QualifiedNames) {
  EXPECT_EQ(Property("Gain", FunctionKind::Function, "", "", AccessLevel::Id, 0).qualifiedName(), "Gain[FUNCTION]");
  EXPECT_EQ(Property("Gain", FunctionKind::Named, "Set", "", AccessLevel::Id, 0).qualifiedName(), "Gain[Set]");
  EXPECT_EQ(Property("Gain", FunctionKind::None, "Set", "", AccessLevel::Id, 0).qualifiedName(), "Gain");
}

TEST(TemplateNodes, TextFieldsDecode) {
  const auto chr5 = text(DataType::Chr5, 40);
  std::uint64_t read = 0;
  const Values eight = decodeFrom(*chr5, BitImage().chr5("ABC/_.Z@").put(0, 3), &read);
  EXPECT_EQ(std::get<std::string>(eight[0].value), "ABC/_.Z@");
  EXPECT_EQ(read, 40U);

  const auto string7 = text(DataType::String7, 5);
  const Values counted = decodeFrom(*string7, BitImage().put(3, 5).put('x', 7).put('y', 7).put('Z', 7), &read);
  EXPECT_EQ(std::get<std::string>(counted[0].value), "xyZ");
  EXPECT_EQ(read, 26U);

  const auto string16 = text(DataType::String16, 4);
  const Values wide = decodeFrom(*string16, BitImage().put(1, 4).put(0x20AC, 16));
  EXPECT_EQ(std::get<std::string>(wide[0].value), "\xE2\x82\xAC");
}

TEST(TemplateNodes, CountedTextLongerThanTheImageStopsTheDecoding) {
  const auto string5 = text(DataType::String5, 8);
  const auto bytes = BitImage().put(200, 8).chr5("AB").bytes();
  TEDSBitStream reader(bytes.data(), bytes.size());
  Values values;
  EXPECT_FALSE(string5->decode(reader, values));
  EXPECT_TRUE(values.empty());
}

TEST(TemplateNodes, FixedLengthTextIsWrittenInExactlyItsWidth) {
  korva_test::CapturedDevLog log(LogOnWarning);
  const auto chr5 = text(DataType::Chr5, 42);  // eight characters, as the decoder reads them
  const auto ascii = text(DataType::ASCII, 21);
  struct Case {
    const Property* node;
    const char* text;
    const char* decoded;
  };
  const Case cases[] = {{chr5.get(), "AB", "AB      "},
                        {chr5.get(), "ABCDEFGHIJ", "ABCDEFGH"},
                        {ascii.get(), "x", "x  "},
                        {ascii.get(), "wxyz", "wxy"}};
  for (const auto& c : cases) {
    TEDSBitStream writer(16);
    ASSERT_TRUE(c.node->encode(writer, Value::makeString("T", c.text, nullptr)));
    ASSERT_TRUE(writer.write(4, 0xA));  // the next field follows at once
    TEDSBitStream reader(writer.data(), writer.size());
    Values values;
    ASSERT_TRUE(c.node->decode(reader, values));
    EXPECT_EQ(std::get<std::string>(values[0].value), c.decoded);
    EXPECT_EQ(reader.read(4), 0xAU) << c.text;
  }
  const auto texts = log.texts();
  ASSERT_EQ(texts.size(), 2U);
  EXPECT_NE(texts[0].find("ABCDEFGHIJ"), std::string::npos);
}

TEST(TemplateNodes, CountedTextThatDoesNotFitItsLengthIsRefused) {
  const auto string7 = text(DataType::String7, 2);
  EXPECT_TRUE(encodedCode(*string7, Value::makeString("T", "abc", nullptr)));
  EXPECT_FALSE(encodedCode(*string7, Value::makeString("T", "abcd", nullptr)));
  EXPECT_FALSE(encodedCode(*text(DataType::Unicode, 32), Value::makeString("T", "ab", nullptr)));
}

TEST(TemplateNodes, SelectCaseSlotsAndDecoding) {
  SelectCase select("Kind", AccessLevel::Id, 2);
  EXPECT_EQ(select.caseCount(), 4U);
  EXPECT_FALSE(select.addNode(4, numeric(DataType::UnInt, 3)));
  EXPECT_FALSE(select.setCaseName(4, "none"));
  ASSERT_TRUE(select.addNode(1, numeric(DataType::UnInt, 3)));
  ASSERT_TRUE(select.setCaseName(1, "One"));

  const Values one = decodeFrom(select, BitImage().put(1, 2).put(5, 3));
  ASSERT_EQ(one.size(), 2U);
  EXPECT_EQ(one[0].type, ValueType::Select);
  EXPECT_EQ(one[0].name, "");
  EXPECT_EQ(std::get<TEDSTemplateInstance::EnumValue>(one[0].value), (TEDSTemplateInstance::EnumValue{1, "One"}));
  EXPECT_EQ(std::get<std::uint32_t>(one[1].value), 5U);
  EXPECT_EQ(decodeFrom(select, BitImage().put(3, 2)).size(), 1U);

  SelectCase single("Only", AccessLevel::Id, 0);
  EXPECT_EQ(single.caseCount(), 1U);
  std::uint64_t read = 99;
  decodeFrom(single, BitImage().put(1, 1), &read);
  EXPECT_EQ(read, 0U);
  EXPECT_EQ(SelectCase("Wide", AccessLevel::Id, 40).caseCount(), 0U);
}

TEST(TemplateNodes, StructArrayEncodesItsCountAndElements) {
  StructArray array("Table", "", AccessLevel::Cal, 3);
  array.addChild(numeric(DataType::UnInt, 4));
  array.addChild(numeric(DataType::ConRes, 6, 0.0, 0.5));
  const BitImage image = BitImage().put(2, 3).put(9, 4).put(12, 6).put(15, 4).put(63, 6);
  const Values values = decodeFrom(array, image);
  ASSERT_EQ(values.size(), 1U);
  const auto& rows = std::get<std::vector<TEDSTemplateInstance::StructElement>>(values[0].value);
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(std::get<std::uint32_t>(rows[0][0].value), 9U);
  EXPECT_EQ(std::get<double>(rows[0][1].value), 6.0);
  EXPECT_EQ(rows[1][1].type, ValueType::None);

  TEDSBitStream writer(image.bytes().size());
  ASSERT_TRUE(array.encode(writer, values[0]));
  EXPECT_EQ(std::vector<std::uint8_t>(writer.data(), writer.end()), image.bytes());

  const Values empty = decodeFrom(array, BitImage().put(0, 3));
  EXPECT_TRUE(std::get<std::vector<TEDSTemplateInstance::StructElement>>(empty[0].value).empty());
  auto tooMany = values[0];
  std::get<std::vector<TEDSTemplateInstance::StructElement>>(tooMany.value).resize(8, rows[0]);
  EXPECT_FALSE(encodedCode(array, tooMany));
}

TEST(TemplateNodes, EnumItemsAndFixedNames) {
  Enum colours("Colours");
  EXPECT_EQ(colours.addText("A"), 0U);
  EXPECT_EQ(colours.addNumber(5), 1U);
  EXPECT_EQ(colours.addText("C"), 2U);
  EXPECT_EQ(colours.itemText(1), "");
  EXPECT_EQ(colours.itemText(3), "");

  EnumProperty fixed("Pick", "", AccessLevel::Id, 0, "Colours");
  fixed.setEnumeration(&colours);
  fixed.setFixedName("C");
  auto value = decodeFrom(fixed, BitImage())[0].value;
  EXPECT_EQ(std::get<TEDSTemplateInstance::EnumValue>(value), (TEDSTemplateInstance::EnumValue{2, "C"}));
  fixed.setFixedName("X");
  value = decodeFrom(fixed, BitImage())[0].value;
  EXPECT_EQ(static_cast<std::int32_t>(std::get<TEDSTemplateInstance::EnumValue>(value).code), -1);
  EXPECT_EQ(std::get<TEDSTemplateInstance::EnumValue>(value).name, "X");

  EnumProperty read("Pick", "", AccessLevel::Id, 2, "Colours");
  read.setEnumeration(&colours);
  const Values values = decodeFrom(read, BitImage().put(2, 2));
  EXPECT_EQ(std::get<TEDSTemplateInstance::EnumValue>(values[0].value), (TEDSTemplateInstance::EnumValue{2, "C"}));
  EXPECT_EQ(encodedCode(read, values[0], 2), 2U);
}

TEST(TemplateNodes, FixedEnumerationWritesNoBits) {
  EnumProperty fixed("Pick", "", AccessLevel::Id, 4, "Colours");
  fixed.setFixedIndex(3);
  std::uint64_t read = 99;
  const Values values = decodeFrom(fixed, BitImage().put(0xF, 4), &read);
  EXPECT_EQ(read, 0U);
  EXPECT_EQ(bitsWritten(fixed, values[0]), 0U);
}

TEST(TemplateNodes, CollectedNames) {
  StructArray array("Arr", "", AccessLevel::Id, 2);
  array.addChild(std::make_unique<Property>("P", FunctionKind::None, "", "", AccessLevel::Id, 1));
  std::vector<std::string> names;
  array.collectNames("", true, names);
  array.collectNames("", false, names);
  EXPECT_EQ(names, (std::vector<std::string>{"Arr|P", "P"}));

  SelectCase select("S", AccessLevel::Id, 1);
  for (std::size_t c = 0; c < 2; ++c) {
    select.addNode(c, std::make_unique<Property>("B", FunctionKind::None, "", "", AccessLevel::Id, 1));
    select.addNode(c, std::make_unique<Property>("A", FunctionKind::None, "", "", AccessLevel::Id, 1));
  }
  names.clear();
  select.collectNames("", false, names);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
}

TEST(TemplateNodes, XmlValuesAndDefaults) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(
      "<TEDS><Template>"
      "<Property Name='N'>+12</Property><Property Name='M'>-3</Property><Property Name='Bad'>5x</Property>"
      "<Property Name='F'>2.5</Property><Property Name='T'>text  </Property>"
      "<Property Name=\"O'Brien\">7</Property>"
      "</Template></TEDS>"));
  const pugi::xml_node root = doc.document_element();
  auto lookup = [&root](const std::string& name, DataType type, std::int32_t bits) {
    Property node(name, FunctionKind::None, "", "", AccessLevel::Id, bits);
    node.setNumeric(type, 0.0, 1.0, false, 0.0);
    Values values;
    EXPECT_TRUE(node.readXml(values, root));
    return values.empty() ? Value() : values[0];
  };
  EXPECT_EQ(std::get<std::uint32_t>(lookup("N", DataType::UnInt, 8).value), 12U);
  EXPECT_EQ(std::get<double>(lookup("M", DataType::ConRes, 8).value), 4294967293.0);  // the code, unsigned
  EXPECT_EQ(std::get<std::uint32_t>(lookup("Bad", DataType::UnInt, 8).value), 0U);
  EXPECT_EQ(std::get<double>(lookup("F", DataType::Single, 32).value), 2.5);
  EXPECT_EQ(lookup("F", DataType::Single, 0).type, ValueType::None);
  EXPECT_EQ(std::get<std::string>(lookup("T", DataType::Chr5, 10).value), "text");
  EXPECT_EQ(std::get<std::uint32_t>(lookup("O'Brien", DataType::UnInt, 8).value), 7U);
  EXPECT_EQ(lookup("N", DataType::UnInt, 0).type, ValueType::UnInt);
  EXPECT_EQ(lookup("Missing", DataType::UnInt, 0).type, ValueType::None);  // code 0 is all ones of 0 bits

  StructArray array("Arr", "", AccessLevel::Id, 2);
  Values values;
  EXPECT_TRUE(array.readXml(values, root));
  EXPECT_TRUE(std::get<std::vector<TEDSTemplateInstance::StructElement>>(values[0].value).empty());
  EXPECT_FALSE(Align(8).readXml(values, root));
}

TEST(TemplateNodes, PrintedLines) {
  std::ostringstream out;
  Property gain("Gain", FunctionKind::Function, "", "Amplifier gain", AccessLevel::Id, 8);
  gain.setNumeric(DataType::ConRes, 0.0, 1.0, false, 0.0);
  gain.print(out, "> ");
  Enum colours("Colours");
  colours.addText("red");
  colours.addNumber(3.5);
  colours.print(out, "");
  StructArray array("Arr", "points", AccessLevel::Id, 2);
  array.addChild(std::make_unique<UGId>("x", ""));
  array.print(out, "");
  EXPECT_EQ(out.str(),
            "> Property 'Gain[FUNCTION]'; type=13; sz=8 //Amplifier gain\n"
            "enum 'Colours' <red, 3.5>\n"
            "array 'Arr' //points\n"
            "  UGID = x\n");
}

}  // namespace
