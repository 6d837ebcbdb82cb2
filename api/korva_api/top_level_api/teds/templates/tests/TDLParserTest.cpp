// The template description language: tokens, statements, the nodes they
// build and the result codes.
#include <gtest/gtest.h>

#include <cmath>

#include "TDLParser.h"
#include "TEDSBitStream.h"

namespace {

using namespace teds::tdl::nodes;

const std::string kEnd = "VALIDATION_KEYCODE 1\n";

// One template 0/8/25 around the body lines.
std::string inTemplate(const std::string& body) {
  return "TEMPLATE 0, 8, 25, \"T\"\n" + body + "\nENDTEMPLATE\n" + kEnd;
}

struct Parsed {
  int code;
  TDLParseResult result;
};

Parsed parse(const std::string& text) {
  Parsed parsed;
  parsed.code = parseTemplates(text, parsed.result);
  return parsed;
}

template <class T>
const T* nodeAt(const Parsed& parsed, std::size_t index) {
  if (parsed.result.templates.empty() || parsed.result.templates[0]->nodes().size() <= index) {
    return nullptr;
  }
  return dynamic_cast<const T*>(parsed.result.templates[0]->nodes()[index].get());
}

TEST(TDLParser, TemplateHeaders) {
  const Parsed parsed = parse(
      "TEMPLATE 17, 6, 5, \"Mine\"\r\nTDL_VERSION_NUMBER 2\nENDTEMPLATE\r\n"
      "template 0, 8, 25,\nEndTemplate\n// done\n" +
      kEnd + "// after\n");
  ASSERT_EQ(parsed.code, kTdlAccepted);
  ASSERT_EQ(parsed.result.templates.size(), 2U);
  const TEDSTemplate& first = *parsed.result.templates[0];
  EXPECT_EQ(first.manufacturerId, 17);
  EXPECT_EQ(first.templateIdBits, 6);
  EXPECT_EQ(first.templateId, 5);
  EXPECT_EQ(first.name, "Mine");
  EXPECT_EQ(first.tdlVersion, 2);
  EXPECT_EQ(parsed.result.templates[1]->name, "");
  EXPECT_EQ(parsed.result.templates[1]->templateId, 25);
}

TEST(TDLParser, ResultCodes) {
  struct Case {
    const char* text;
    int code;
    std::size_t templates;
  };
  const Case cases[] = {
      {"", kTdlSyntaxError, 0},
      {"// comment\nTEMPLATE 0, 8, 25,\nENDTEMPLATE\nVALIDATION_KEYCODE 1\n", kTdlSyntaxError, 0},
      {"\nTEMPLATE 0, 8, 25,\nENDTEMPLATE\nVALIDATION_KEYCODE 1\n", kTdlSyntaxError, 0},
      {"TEMPLATE 0, 8, 25,\nENDTEMPLATE\n", kTdlSyntaxError, 1},
      {"VALIDATION_KEYCODE 7", kTdlAccepted, 0},
      {"VALIDATION_KEYCODE 7\n\x80 ignored", kTdlAccepted, 0},
      {"VALIDATION_KEYCODE 7\nTEMPLATE", kTdlSyntaxError, 0},
      // The third template has an error: the two before it stay.
      {"TEMPLATE 0, 8, 25,\nENDTEMPLATE\nTEMPLATE 0, 8, 26,\nENDTEMPLATE\nTEMPLATE 0, 8, 27,\n%P,,,x\nENDTEMPLATE\n"
       "VALIDATION_KEYCODE 1\n",
       kTdlSyntaxError, 2},
  };
  for (const auto& c : cases) {
    const Parsed parsed = parse(c.text);
    EXPECT_EQ(parsed.code, c.code) << c.text;
    EXPECT_EQ(parsed.result.templates.size(), c.templates) << c.text;
  }
  // Text after a zero byte is not read.
  EXPECT_EQ(parse(std::string("VALIDATION_KEYCODE 7\n\0garbage", 29)).code, kTdlAccepted);
}

TEST(TDLParser, AbstractLinesAndCaseBlindKeywords) {
  const Parsed parsed = parse(inTemplate("ABSTRACTION of x\r\nabstract   Two words  \nspacing\nAlign 8"));
  ASSERT_EQ(parsed.code, kTdlAccepted);
  EXPECT_EQ(parsed.result.templates[0]->abstractText(), "ION of x\nTwo words");
  EXPECT_NE(nodeAt<Spacing>(parsed, 2), nullptr);
  EXPECT_NE(nodeAt<Align>(parsed, 3), nullptr);
}

TEST(TDLParser, Enumerations) {
  const Parsed parsed =
      parse(inTemplate("ENUMERATE Colors, \"red\", green,\n 3.5 // trailing comment\n"
                       "ENUMERATE IDX, 'say \"hi\"', \"it's\""));
  ASSERT_EQ(parsed.code, kTdlAccepted) << "IDX is an identifier, quotes end at their kind";
  const Enum* colours = nodeAt<Enum>(parsed, 0);
  ASSERT_NE(colours, nullptr);
  ASSERT_EQ(colours->items().size(), 3U);
  EXPECT_EQ(colours->itemText(0), "red");
  EXPECT_EQ(colours->itemText(1), "green");
  EXPECT_EQ(std::get<double>(colours->items()[2]), 3.5);
  const Enum* second = nodeAt<Enum>(parsed, 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->name(), "IDX");
  EXPECT_EQ(second->items().size(), 2U);
  EXPECT_EQ(second->itemText(0), "say \"hi\"");
  EXPECT_EQ(second->itemText(1), "it's");

  EXPECT_EQ(parse(inTemplate("ENUMERATE ID, a")).code, kTdlSyntaxError);  // a keyword is no name
}

TEST(TDLParser, PropertyLines) {
  const Parsed parsed =
      parse(inTemplate("%Sens@Ref, \"Sensitivity\", CAL, 16, ConRelRes, 5E-7, 0.00015, \"V/(m/s^2)\", \"VperAcc\"\n"
                       "%Gain[FUNCTION], , USR, 8, UNINT, , = 5\n"
                       "%Set[\"Store\"]\n, %Other[\"x\"], , 4, DATE, ,\n"
                       "%Fixed, \"F\", ID, 8, ConRes, 0, 0.5, , = 5\n"
                       "%Real, , , 32, Single, , = 2.5\n"
                       "%Ref, , , 32, Single, \"V\", (0, 0, 0, 2, 1, -3, -1, 0, 0, 0, 1.0, 0)\n"
                       "%Dir, \"Direction\", ID, 2, Colours, , = 0x1F\n"
                       "%Mode, , , 0, Colours, , = \"Off\"\n"
                       "%Text, , , 15, CHR5, ,"));
  ASSERT_EQ(parsed.code, kTdlAccepted);
  const auto* sens = nodeAt<Property>(parsed, 0);
  ASSERT_NE(sens, nullptr);
  EXPECT_EQ(sens->name(), "Sens@Ref");
  EXPECT_EQ(sens->description(), "Sensitivity");
  EXPECT_EQ(sens->accessLevel(), AccessLevel::Cal);
  EXPECT_EQ(sens->bitWidth(), 16);
  EXPECT_EQ(sens->dataType(), DataType::ConRelRes);
  EXPECT_EQ(sens->start(), 5e-7);
  EXPECT_EQ(sens->step(), 0.00015);
  EXPECT_EQ(sens->unitText(), "V/(m/s^2)");
  EXPECT_EQ(sens->unitName(), "VperAcc");

  const auto* gain = nodeAt<Property>(parsed, 1);
  EXPECT_EQ(gain->qualifiedName(), "Gain[FUNCTION]");
  EXPECT_EQ(gain->accessLevel(), AccessLevel::Usr);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(gain->fixedValue()));  // UNINT ignores its default

  const auto* set = nodeAt<Property>(parsed, 2);
  EXPECT_EQ(set->qualifiedName(), "Set[Store]");
  EXPECT_EQ(set->description(), "");
  EXPECT_EQ(set->dataType(), DataType::Date);

  EXPECT_EQ(std::get<double>(nodeAt<Property>(parsed, 3)->fixedValue()), 0.0);
  EXPECT_EQ(std::get<double>(nodeAt<Property>(parsed, 4)->fixedValue()), 2.5);

  const auto* ref = nodeAt<Property>(parsed, 5);
  ASSERT_TRUE(ref->inlineUnit().has_value());
  EXPECT_EQ(ref->inlineUnit()->formula, "(m2*kg*s-3*A-1)");
  EXPECT_EQ(ref->unitText(), "V");
  EXPECT_EQ(ref->unitName(), "");

  const auto* dir = nodeAt<EnumProperty>(parsed, 6);
  ASSERT_NE(dir, nullptr);
  EXPECT_EQ(dir->enumName(), "Colours");
  const auto* mode = nodeAt<EnumProperty>(parsed, 7);
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(nodeAt<Property>(parsed, 8)->dataType(), DataType::Chr5);
}

TEST(TDLParser, EnumerationDefaultsFixTheValue) {
  const Parsed parsed =
      parse(inTemplate("ENUMERATE Colours, Red, Green, Off\n"
                       "%A, , , 2, Colours, , = 0x1\n"
                       "%B, , , 2, Colours, , = \"Off\"\n"
                       "%C, , , 2, Colours, , = 1.5\n"
                       "%D, , , 2, Colours, , = 2\n"));
  ASSERT_EQ(parsed.code, kTdlAccepted);
  ASSERT_TRUE(parsed.result.templates[0]->resolveEnums());
  const auto decodeFixed = [&parsed](std::size_t index) {
    TEDSBitStream reader(nullptr, 0);
    Values values;
    EXPECT_TRUE(nodeAt<EnumProperty>(parsed, index)->decode(reader, values));
    return std::get<TEDSTemplateInstance::EnumValue>(values.at(0).value);
  };
  EXPECT_EQ(decodeFixed(1), (TEDSTemplateInstance::EnumValue{1, "Green"}));
  EXPECT_EQ(decodeFixed(2), (TEDSTemplateInstance::EnumValue{2, "Off"}));
  EXPECT_EQ(decodeFixed(3), (TEDSTemplateInstance::EnumValue{0, "Red"}));  // no integer
  EXPECT_EQ(decodeFixed(4), (TEDSTemplateInstance::EnumValue{2, "Off"}));

  const Parsed wide = parse(inTemplate("%A, , , 5, Colours, , = 0x1F"));
  TEDSBitStream reader(nullptr, 0);
  Values values;
  ASSERT_TRUE(nodeAt<EnumProperty>(wide, 0)->decode(reader, values));
  EXPECT_EQ(std::get<TEDSTemplateInstance::EnumValue>(values[0].value).code, 31U);
}

TEST(TDLParser, SelectCasesAndStructArrays) {
  const Parsed parsed =
      parse(inTemplate("SELECTCASE \"Kind\", ID, 1\n"
                       "CASE \"Zero\", 0\n"
                       "  %A, , , 4, UNINT, ,\n"
                       "  SPACING\n"
                       "  STRUCTARRAY Rows, \"Table\", CAL, 3\n"
                       "    %X, , , 4, UNINT, ,\n"
                       "    STRUCTARRAY Inner, \"\", , 2\n"
                       "      %Y, , , 2, UNINT, ,\n"
                       "    ENDSTRUCTARRAY\n"
                       "  ENDSTRUCTARRAY\n"
                       "ENDCASE\n"
                       "CASE \"One\", 1\n"
                       "  SELECTCASE \"Nested\", , 2\n"
                       "  ENDSELECT\n"
                       "ENDCASE\n"
                       "ENDSELECT\n"
                       "UGID \"u1\", \"the id\""));
  ASSERT_EQ(parsed.code, kTdlAccepted);
  // SPACING in a case body goes to the template's own list, before the
  // select case, which is placed at its end.
  EXPECT_NE(nodeAt<Spacing>(parsed, 0), nullptr);
  EXPECT_NE(nodeAt<UGId>(parsed, 2), nullptr);
  const auto* select = nodeAt<SelectCase>(parsed, 1);
  ASSERT_NE(select, nullptr);
  EXPECT_EQ(select->caseName(0), "Zero");
  EXPECT_EQ(select->caseName(1), "One");
  ASSERT_EQ(select->nodeCount(0), 2U);
  const auto* rows = dynamic_cast<const StructArray*>(select->node(0, 1));
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->accessLevel(), AccessLevel::Cal);
  ASSERT_EQ(rows->childCount(), 2U);
  EXPECT_NE(dynamic_cast<const StructArray*>(rows->child(1)), nullptr);
  EXPECT_NE(dynamic_cast<const SelectCase*>(select->node(1, 0)), nullptr);
}

TEST(TDLParser, PlacementAndSyntaxErrors) {
  const Parsed parsed = parse(inTemplate("SELECTCASE \"K\", , 1\nCASE \"A\", 0\nSPACING\nALIGN 4\nENDCASE\nENDSELECT"));
  ASSERT_EQ(parsed.code, kTdlAccepted);
  ASSERT_EQ(parsed.result.templates[0]->nodes().size(), 3U);
  EXPECT_NE(nodeAt<Spacing>(parsed, 0), nullptr);
  EXPECT_NE(nodeAt<Align>(parsed, 1), nullptr);
  EXPECT_EQ(nodeAt<SelectCase>(parsed, 2)->nodeCount(0), 0U);

  const std::string errors[] = {
      "STRUCTARRAY R, \"\", , 2\nSELECTCASE \"K\", , 1\nENDSELECT\nENDSTRUCTARRAY",  // select inside an array
      "SELECTCASE \"K\", , 1\nCASE \"A\", 2\nENDCASE\nENDSELECT",                    // no slot for case 2
      "%P, , , 8, UNINT, ,\n%Q, , , -.5, UNINT, ,",                                  // ends at the minus sign
      "%P, , , 8, FOO BAR, ,",
      "%P, , , " + std::string(100, '1') + ", UNINT, ,",  // a size of more than 99 characters
  };
  for (const std::string& body : errors) {
    EXPECT_EQ(parse(inTemplate(body)).code, kTdlSyntaxError) << body;
  }
}

TEST(TDLParser, NumberTokens) {
  const Parsed numbers = parse(inTemplate("ENUMERATE N, 1e0, 1e3, .5E-1, -2., +7, 12"));
  ASSERT_EQ(numbers.code, kTdlAccepted);
  const auto& items = nodeAt<Enum>(numbers, 0)->items();
  ASSERT_EQ(items.size(), 6U);
  const double expected[] = {1.0, 1000.0, 0.05, -2.0, 7.0, 12.0};
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(std::get<double>(items[i]), expected[i]) << i;
  }
  // 1e is the integer 1 and the identifier e, 0x1g the hexadecimal 0x1 and
  // the identifier g: neither is one value. -.5 ends the input at the minus.
  EXPECT_EQ(parse(inTemplate("ENUMERATE N, 1e")).code, kTdlSyntaxError);
  EXPECT_EQ(parse(inTemplate("ENUMERATE C, a\n%A, , , 5, C, , = 0x1g")).code, kTdlSyntaxError);
  EXPECT_EQ(parse(inTemplate("ENUMERATE C, a\n%A, , , 5, C, , = 0x1f")).code, kTdlAccepted);
  EXPECT_EQ(parse(inTemplate("ENUMERATE N, -.5")).code, kTdlSyntaxError);
}

TEST(TDLParser, DeepNestingIsRefused) {
  std::string body;
  for (int i = 0; i < 300; ++i) {
    body += "STRUCTARRAY A, \"\", , 1\n";
  }
  for (int i = 0; i < 300; ++i) {
    body += "ENDSTRUCTARRAY\n";
  }
  EXPECT_EQ(parse(inTemplate(body)).code, kTdlTooDeep);
}

}  // namespace

namespace {

TEST(TEDSParserLoad, TakesTheTemplatesBeforeASyntaxError) {
  TEDSParser parser;
  EXPECT_EQ(parser.load("TEMPLATE 0, 8, 25,\nENUMERATE E, a, b\n%P, , , 1, E, ,\n%Q, , , 2, UNINT, \"V\", \"Volt\"\n"
                        "PHYSICAL_UNIT \"Volt\", (0, 0, 0, 2, 1, -3, -1, 0, 0, 0, 1, 0)\nENDTEMPLATE\n"
                        "TEMPLATE 0, 8, 26,\nENDTEMPLATE\nTEMPLATE 0, 8, 27,\nbroken\n"),
            2U);
  const TEDSTemplate* first = teds::findTemplateEntry(parser, 0, 25);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first->collectNodes<EnumProperty>()[0]->enumeration(), nullptr);
  EXPECT_NE(first->collectNodes<Property>()[0]->unit(), nullptr);
  EXPECT_NE(teds::findTemplateEntry(parser, 0, 26), nullptr);
  EXPECT_EQ(teds::findTemplateEntry(parser, 0, 27), nullptr);
  // A duplicate counts as taken; another template-ID width is refused.
  EXPECT_EQ(parser.load("TEMPLATE 0, 8, 26,\nENDTEMPLATE\n" + std::string("VALIDATION_KEYCODE 1\n")), 1U);
  EXPECT_EQ(parser.load("TEMPLATE 0, 6, 28,\nENDTEMPLATE\nVALIDATION_KEYCODE 1\n"), 0U);
  EXPECT_EQ(parser.load(""), 0U);
}

}  // namespace
