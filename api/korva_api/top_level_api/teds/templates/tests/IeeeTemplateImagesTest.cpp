// The IEEE standard templates as template nodes decode the golden images to
// their values and encode them back bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numeric>

#include "IeeeGoldenImages.h"
#include "TDLParser.h"
#include "TEDSBitStream.h"
#include "TEDSTemplate.h"

namespace {

using namespace teds::tdl::nodes;
using Instance = TEDSTemplateInstance;

// Builds one template from its lines, as the description language would.
class TemplateLines {
 public:
  // The header uses 0 as its first argument, matching the 0 that the decode, encode and lookup
  // calls below pass along with the template ID. The last argument, 8, matches the 8-bit ID at the
  // start of each golden image.
  explicit TemplateLines(std::int32_t id) : templ_(std::make_unique<TEDSTemplate>()) {
    templ_->setHeader(0, id, "IEEE " + std::to_string(id), 8);
  }

  // The position of an item is its code, so the order of the list matters: with x, y, z, NA the
  // code 2 decodes to "z".
  TemplateLines& enumeration(const std::string& name, const std::vector<std::string>& items) {
    auto node = std::make_unique<Enum>(name);
    for (const auto& item : items) {
      node->addText(item);
    }
    templ_->addNode(std::move(node));
    return *this;
  }
  // Nodes are read and written in the order they are added, so the calls must follow the field
  // order of the image.
  TemplateLines& add(std::unique_ptr<Node> node) {
    templ_->addNode(std::move(node));
    return *this;
  }
  // Takes 16 + 15 + 12 + 11 = 54 bits, in the same order and widths that golden::calibration
  // appends them.
  TemplateLines& calibration() {
    return add(date("CalDate")).add(chr5("CalInitials", 15)).add(unint("CalPeriod", 12)).add(unint("MeasID", 11));
  }
  // Must be the last call on a builder: the template is moved out, which leaves templ_ null. Enum
  // names are resolved here because by now both the enumerations and the nodes that refer to them
  // have been added.
  std::unique_ptr<TEDSTemplate> done() {
    EXPECT_TRUE(templ_->resolveEnums());
    return std::move(templ_);
  }

  static std::unique_ptr<Property> numeric(const std::string& name, DataType type, std::int32_t bits, double start,
                                           double step) {
    auto node = std::make_unique<Property>(name, FunctionKind::None, "", "", AccessLevel::Id, bits);
    node->setNumeric(type, start, step, false, 0.0);
    return node;
  }
  // Decodes as start + code * step: code 40 of (-0.8, 0.025) is 0.2. A code of all ones means no
  // value.
  static std::unique_ptr<Property> conRes(const std::string& name, std::int32_t bits, double start, double step) {
    return numeric(name, DataType::ConRes, bits, start, step);
  }
  // Decodes as start * (1 + 2 * step)^code: code 1 of (10, 0.03) is 10 * 1.06 = 10.6. A code of
  // all ones means no value.
  static std::unique_ptr<Property> conRelRes(const std::string& name, std::int32_t bits, double start, double step) {
    return numeric(name, DataType::ConRelRes, bits, start, step);
  }
  // The 32 bits are the float itself, so 0xC0200000 reads as -2.5 and neither start nor step plays
  // a part.
  static std::unique_ptr<Property> single(const std::string& name) {
    return numeric(name, DataType::Single, 32, 0.0, 0.0);
  }
  static std::unique_ptr<Property> unint(const std::string& name, std::int32_t bits) {
    return numeric(name, DataType::UnInt, bits, 0.0, 0.0);
  }
  static std::unique_ptr<Property> date(const std::string& name) { return numeric(name, DataType::Date, 16, 0.0, 0.0); }
  // The width is in bits, five to a character, so 15 bits hold three characters. Shorter text is
  // padded with spaces and longer text is cut.
  static std::unique_ptr<Property> chr5(const std::string& name, std::int32_t bits) {
    auto node = std::make_unique<Property>(name, FunctionKind::None, "", "", AccessLevel::Cal, bits);
    node->setType(DataType::Chr5, false, "");
    return node;
  }
  // enumName has to match a name passed to enumeration(), since done() resolves the link between
  // the two.
  static std::unique_ptr<EnumProperty> choice(const std::string& name, std::int32_t bits, const std::string& enumName) {
    return std::make_unique<EnumProperty>(name, "", AccessLevel::Id, bits, enumName);
  }
  // A width of 0 keeps the field out of the stream, yet it still shows up among the decoded
  // values. That is why the golden images list ElecSigType but append no bits for it.
  static std::unique_ptr<EnumProperty> fixed(const std::string& name, const std::string& enumName,
                                             const std::string& value) {
    auto node = choice(name, 0, enumName);
    node->setFixedName(value);
    return node;
  }
  // The physical measurand selector of templates 30 and 33: every case
  // holds the physical range as two singles.
  static std::unique_ptr<SelectCase> measurand() {
    // The 6-bit selector comes first in the stream, followed by the two singles of the chosen
    // case, 70 bits in all. The chosen code also enters the instance key, as the 41 in
    // "I30-41-2-1".
    auto select = std::make_unique<SelectCase>("Physical Measurand", AccessLevel::Id, 6);
    for (std::size_t c = 0; c < select->caseCount(); ++c) {
      select->setCaseName(c, "Measurand " + std::to_string(c));
      select->addNode(c, single("MinPhysVal"));
      select->addNode(c, single("MaxPhysVal"));
    }
    return select;
  }

 private:
  std::unique_ptr<TEDSTemplate> templ_;
};

// The golden images expect these positions as codes, for example 3 for "Bridge Sensor", so entries
// must not be reordered.
const std::vector<std::string> kElecSigTypes = {"Voltage Sensor",    "Current Sensor",
                                                "Resistance Sensor", "Bridge Sensor",
                                                "LVDT Sensor",       "Potentiometric Voltage Divider Sensor",
                                                "Pulse Sensor",      "Frequency Sensor"};
const std::vector<std::string> kMapMeths = {"Linear", "Inverse", "Thermocouple", "Thermistor", "RTD", "Bridge"};

// Starts the templates that carry a signal type and a mapping method. Template 40 has neither and
// uses a bare builder instead.
TemplateLines common(std::int32_t id) {
  TemplateLines lines(id);
  lines.enumeration("ElecSigType", kElecSigTypes).enumeration("MapMeth", kMapMeths);
  return lines;
}

// The fields add up to 123 bits with the ID, so the image takes 16 bytes and the last 5 bits are
// zero padding. A bit-for-bit round trip needs the encoder to leave those at zero.
std::unique_ptr<TEDSTemplate> template25() {
  using L = TemplateLines;
  auto lines = common(25);
  lines.enumeration("ACDCCoupling", {"DC", "AC"}).enumeration("Direction", {"x", "y", "z", "NA"});
  lines.add(L::fixed("ElecSigType", "ElecSigType", "Voltage Sensor"))
      .add(L::fixed("MapMeth", "MapMeth", "Linear"))
      .add(L::fixed("ACDCCoupling", "ACDCCoupling", "AC"));
  // One selector bit chooses the start value of the sensitivity. Both cases use the same name and
  // width, so the fields behind it keep their bit positions whichever case is read.
  auto type = std::make_unique<SelectCase>("Transducer Type", AccessLevel::Id, 1);
  type->setCaseName(0, "Accelerometer");
  type->setCaseName(1, "Force");
  type->addNode(0, L::conRelRes("Sens@Ref", 16, 5e-7, 0.00015));
  type->addNode(1, L::conRelRes("Sens@Ref", 16, 5e-12, 0.00015));
  lines.add(std::move(type))
      .add(L::conRelRes("TF_HP_S", 8, 0.005, 0.03))
      .add(L::conRelRes("TF_SP", 8, 10, 0.03))
      .add(L::conRes("TF_SL", 7, -6.3, 0.1))
      .add(L::conRes("TempCoef", 6, -0.8, 0.025))
      .add(L::conRelRes("RefFreq", 8, 0.35, 0.0175))
      .add(L::conRes("RefTemp", 5, 15, 1))
      .add(L::choice("Direction", 2, "Direction"));
  return lines.calibration().done();
}

// The bridge template's measurand with its physical range, the electrical
// range and the excitation.
TemplateLines& ranges(TemplateLines& lines, const std::string& elecSigType) {
  using L = TemplateLines;
  // The fixed fields take no bits, but their place still counts: expectValues compares by
  // position, with ElecSigType first and MapMeth after the electrical range.
  return lines.add(L::fixed("ElecSigType", "ElecSigType", elecSigType))
      .add(L::measurand())
      .add(L::single("MinElecVal"))
      .add(L::single("MaxElecVal"))
      .add(L::fixed("MapMeth", "MapMeth", "Linear"));
}

// Adds 18 + 6 + 3 * 9 = 51 bits. Amplitude code 49 gives 0.1 + 49 * 0.1 = 5 V.
TemplateLines& bridgeExcitation(TemplateLines& lines) {
  using L = TemplateLines;
  return lines.add(L::conRelRes("SensorImped", 18, 1, 0.0001))
      .add(L::conRelRes("RespTime", 6, 1e-6, 0.15))
      .add(L::conRes("ExciteAmplNom", 9, 0.1, 0.1))
      .add(L::conRes("ExciteAmplMin", 9, 0.1, 0.1))
      .add(L::conRes("ExciteAmplMax", 9, 0.1, 0.1));
}

std::unique_ptr<TEDSTemplate> template30() {
  using L = TemplateLines;
  auto lines = common(30);
  lines.enumeration("ACDCCoupling", {"DC", "AC"});
  lines.add(L::fixed("ElecSigType", "ElecSigType", "Voltage Sensor")).add(L::measurand());
  // Cases 0 to 2 hold the same two fields at different widths. Case 3 is left without fields, so
  // choosing it drops the electrical range from the decoded values.
  auto precision = std::make_unique<SelectCase>("Full Scale Electrical Value Precision", AccessLevel::Id, 2);
  // Pairs of width and step. In each pair 2^width * step is 20.48, so all three span the same
  // range from -10.24 upwards and differ only in resolution. In the 11-bit case, code 24 is -10
  // and code 2024 is 10.
  const std::pair<std::int32_t, double> conResCases[] = {{8, 0.08}, {16, 0.0003125}, {11, 0.01}};
  for (std::size_t c = 0; c < 3; ++c) {
    precision->addNode(c, L::conRes("MinElecVal", conResCases[c].first, -10.24, conResCases[c].second));
    precision->addNode(c, L::conRes("MaxElecVal", conResCases[c].first, -10.24, conResCases[c].second));
  }
  lines.add(std::move(precision))
      .add(L::fixed("MapMeth", "MapMeth", "Linear"))
      .add(L::choice("ACDCCoupling", 1, "ACDCCoupling"))
      .add(L::conRelRes("SensorImped", 12, 1, 0.0025))
      .add(L::conRelRes("RespTime", 6, 1e-6, 0.15));
  // Only case 1 has fields, 33 bits of them; any other code is followed directly by the
  // calibration fields.
  auto excitation = std::make_unique<SelectCase>("Excitation/Power Requirements", AccessLevel::Id, 2);
  excitation->addNode(1, L::conRes("ExciteAmplNom", 9, 0.1, 0.1));
  excitation->addNode(1, L::conRes("ExciteAmplMin", 9, 0.1, 0.1));
  excitation->addNode(1, L::conRes("ExciteAmplMax", 9, 0.1, 0.1));
  excitation->addNode(1, L::conRelRes("ExciteCurrentDraw", 6, 1e-6, 0.15));
  lines.add(std::move(excitation));
  return lines.calibration().done();
}

std::unique_ptr<TEDSTemplate> template33() {
  auto lines = common(33);
  lines.enumeration("BridgeType", {"Quarter", "Half", "Full"});
  // The helpers append to the same builder through references, so the result can be dropped. The
  // nesting sets the order: ranges first, then the bridge type, then impedance, response time and
  // excitation.
  bridgeExcitation(ranges(lines, "Bridge Sensor").add(TemplateLines::choice("BridgeType", 2, "BridgeType")));
  return lines.calibration().done();
}

// The temperature fields start at -273 with a step of 1, so code 73 is -200 and code 1523 is 1250.
// The thermocouple type has 4 bits but only eight names, codes 0 to 7.
std::unique_ptr<TEDSTemplate> template36() {
  using L = TemplateLines;
  auto lines = common(36);
  lines.enumeration("TCType", {"E", "J", "K", "N", "R", "S", "T", "B"}).enumeration("CJC", {"Off", "On"});
  lines.add(L::fixed("ElecSigType", "ElecSigType", "Voltage Sensor"))
      .add(L::fixed("MapMeth", "MapMeth", "Thermocouple"))
      .add(L::conRes("MinPhysVal", 11, -273, 1))
      .add(L::conRes("MaxPhysVal", 11, -273, 1))
      .add(L::conRes("MinElecVal", 7, -0.025, 0.0005))
      .add(L::conRes("MaxElecVal", 7, -0.025, 0.0005))
      .add(L::choice("TCType", 4, "TCType"))
      .add(L::choice("CJC", 1, "CJC"))
      .add(L::conRelRes("SensorImped", 12, 1, 0.0025))
      .add(L::conRelRes("RespTime", 6, 1e-6, 0.15));
  return lines.calibration().done();
}

// The three coefficients are raw singles, while R0 is relative: code 2 gives 1.0001^2 =
// 1.00020001.
std::unique_ptr<TEDSTemplate> template37() {
  using L = TemplateLines;
  auto lines = common(37);
  lines.enumeration("WiringMode", {"2-wire", "3-wire", "4-wire"});
  lines.add(L::fixed("ElecSigType", "ElecSigType", "Resistance Sensor"))
      .add(L::fixed("MapMeth", "MapMeth", "RTD"))
      .add(L::conRes("MinPhysVal", 11, -273, 1))
      .add(L::conRes("MaxPhysVal", 11, -273, 1))
      .add(L::single("RTD_Coef_A"))
      .add(L::single("RTD_Coef_B"))
      .add(L::single("RTD_Coef_C"))
      .add(L::conRelRes("R0", 16, 1, 0.00005))
      .add(L::choice("WiringMode", 2, "WiringMode"))
      .add(L::conRelRes("ExciteAmplMax", 8, 1e-6, 0.035))
      .add(L::conRelRes("RespTime", 6, 1e-6, 0.15));
  return lines.calibration().done();
}

std::unique_ptr<TEDSTemplate> template40() {
  using L = TemplateLines;
  TemplateLines lines(40);
  lines.enumeration("CalTable_Domain", {"Electrical", "Physical"});
  // Here the calibration fields precede the table, so done() is called without adding them again
  // at the end.
  lines.calibration().add(L::choice("CalTable_Domain", 1, "CalTable_Domain"));
  // The 7 is the width of the row count in front of the rows. Each row then takes 16 + 21 = 37
  // bits; domain code 33333 is 49.9995 and range code 1000123 is 0.0123.
  auto table = std::make_unique<StructArray>("CalTable", "Calibration table", AccessLevel::Cal, 7);
  table->addChild(L::conRes("CalTable_DomainPt", 16, 0, 0.0015));
  table->addChild(L::conRes("CalTable_RangePt", 21, -100, 0.0001));
  lines.add(std::move(table));
  return lines.done();
}

std::unique_ptr<TEDSParser> standardTemplates() {
  auto parser = std::make_unique<TEDSParser>();
  // Each image in golden::all() needs its builder in this list, or decoding it fails. The parser
  // takes ownership of each template.
  for (auto* make : {template25, template30, template33, template36, template37, template40}) {
    EXPECT_TRUE(parser->addTemplate(make()));
  }
  return parser;
}

// Reading starts at the template ID. The check is an EXPECT because a gtest ASSERT cannot be used
// in a function that returns a value; after a failure the caller goes on with whatever the
// instance holds.
Instance decodeImage(const TEDSParser& parser, const std::vector<std::uint8_t>& bytes) {
  TEDSBitStream reader(bytes.data(), bytes.size());
  Instance instance;
  EXPECT_TRUE(parser.decodeTemplate(reader, 0, instance));
  return instance;
}

// size is in bytes and callers pass the length of the image they compare with. The braces build
// the vector from the pointer range, not from two elements.
std::vector<std::uint8_t> encodeInstance(const TEDSParser& parser, const Instance& instance, std::size_t size) {
  TEDSBitStream writer(size);
  EXPECT_TRUE(parser.encodeTemplate(writer, 0, instance));
  return {writer.data(), writer.end()};
}

// A failed ASSERT leaves only this helper, not the calling test, so the remaining images are still
// checked. The count is compared first because the loop then matches values by index.
void expectValues(const Instance& instance, const golden::Image& image) {
  ASSERT_EQ(instance.countProperties(), image.values.size()) << image.key;
  for (std::uint32_t i = 0; i < image.values.size(); ++i) {
    const auto& expected = image.values[i];
    Instance::Property actual;
    ASSERT_TRUE(instance.getProperty(i, actual));
    SCOPED_TRACE(image.key + " " + expected.name);
    EXPECT_EQ(actual.name, expected.name);
    // The type has to be settled before the switch, since std::get throws when the variant holds
    // another alternative.
    ASSERT_EQ(actual.type, expected.type);
    switch (expected.type) {
      // The bound scales with the value because magnitudes go down to about 5e-15, where a fixed
      // bound of 1e-14 would accept nearly anything.
      case golden::ValueType::Float:
        // Relative to the value; a zero made by ConRes arithmetic is a few
        // rounding errors of its start away.
        EXPECT_NEAR(std::get<double>(actual.value), expected.number,
                    expected.number == 0.0 ? 1e-14 : std::abs(expected.number) * 1e-12);
        break;
      case golden::ValueType::UnInt:
      case golden::ValueType::Date:
        // Comparing an unsigned value with a double is exact here, as a double represents every
        // 32-bit integer.
        EXPECT_EQ(std::get<std::uint32_t>(actual.value), expected.number);
        break;
      case golden::ValueType::String:
        EXPECT_EQ(std::get<std::string>(actual.value), expected.text);
        break;
      case golden::ValueType::Enum:
        EXPECT_EQ(std::get<Instance::EnumValue>(actual.value),
                  (Instance::EnumValue{static_cast<std::uint32_t>(expected.number), expected.text}));
        break;
      // A field without a value has nothing more to compare than its name and type.
      default:
        break;
    }
  }
}

TEST(IeeeTemplateImages, DecodeToTheTemplateValues) {
  const auto parserHolder = standardTemplates();
  const TEDSParser& parser = *parserHolder;
  for (const auto& image : golden::all()) {
    const Instance instance = decodeImage(parser, image.bytes);
    EXPECT_EQ(instance.key(), image.key);
    expectValues(instance, image);
  }
}

// The images include fields of all ones, such as MeasID 2047 in template 25, so a missing value
// must be written back as all ones and not as zero.
TEST(IeeeTemplateImages, RoundTripBitForBit) {
  const auto parserHolder = standardTemplates();
  const TEDSParser& parser = *parserHolder;
  for (const auto& image : golden::all()) {
    const Instance instance = decodeImage(parser, image.bytes);
    EXPECT_EQ(encodeInstance(parser, instance, image.bytes.size()), image.bytes) << image.key;
  }
}

TEST(IeeeTemplateImages, NoValueInEveryNumericFieldRoundTrips) {
  const auto parserHolder = standardTemplates();
  const TEDSParser& parser = *parserHolder;
  // Template 30 with every field after the measurand all ones: the last
  // precision and excitation cases hold no fields.
  BitImage image;
  image.put(30, 8).put(41, 6);
  // In stream order: the physical range, the precision selector, coupling, SensorImped, RespTime,
  // the excitation selector and CalDate. Both 2-bit selectors read 3, which adds no fields, hence
  // the "-3-3" in the key.
  for (const unsigned bits : {32U, 32U, 2U, 1U, 12U, 6U, 2U, 16U}) {
    image.put(~0ULL, bits);
  }
  // The initials stay real text, since five one bits are table position 31, the character "@".
  image.chr5("ABC").put(~0ULL, 12).put(~0ULL, 11);
  const auto bytes = image.bytes();
  const Instance instance = decodeImage(parser, bytes);
  EXPECT_EQ(instance.key(), "I30-41-3-3");
  Instance::Property property;
  // With the electrical range gone, SensorImped follows ElecSigType, the two physical limits,
  // MapMeth and ACDCCoupling. In the golden image it stands at index 7.
  ASSERT_TRUE(instance.getProperty(5, property));
  EXPECT_EQ(property.name, "SensorImped");
  EXPECT_EQ(property.type, golden::ValueType::None);
  EXPECT_EQ(encodeInstance(parser, instance, bytes.size()), bytes);
}

TEST(IeeeTemplateImages, InitialsOfAnyLengthKeepTheFollowingFields) {
  const auto parserHolder = standardTemplates();
  const TEDSParser& parser = *parserHolder;
  const auto image = golden::template25();
  for (const auto& [initials, stored] : {std::pair{"A", "A  "}, std::pair{"ABCDE", "ABC"}}) {
    // Decoded afresh on each pass, so the first change of initials does not carry over into the
    // second.
    Instance instance = decodeImage(parser, image.bytes);
    ASSERT_TRUE(instance.setValue("CalInitials", std::string(initials)));
    const auto bytes = encodeInstance(parser, instance, image.bytes.size());
    const Instance again = decodeImage(parser, bytes);
    Instance::Property property;
    // Index 12 is CalInitials and 13 is CalPeriod. If the text were written with other than 15
    // bits, the period would be read from shifted bits and miss 365.
    ASSERT_TRUE(again.getProperty(12, property));
    EXPECT_EQ(std::get<std::string>(property.value), stored);
    ASSERT_TRUE(again.getProperty(13, property));
    EXPECT_EQ(std::get<std::uint32_t>(property.value), 365U);  // CalPeriod in its place
    EXPECT_EQ(encodeInstance(parser, again, bytes.size()), bytes);
  }
}

TEST(IeeeTemplateImages, CalibrationTableRowsChangeAndRoundTrip) {
  const auto parserHolder = standardTemplates();
  const TEDSParser& parser = *parserHolder;
  const auto image = golden::template40();
  Instance instance = decodeImage(parser, image.bytes);
  // Must be a reference, so that removing the row changes the instance itself. back() is the table
  // because the array is the last node of template 40.
  auto& rows = std::get<std::vector<Instance::StructElement>>(instance.properties.back().value);
  rows.pop_back();
  const auto bytes = encodeInstance(parser, instance, image.bytes.size());
  const Instance again = decodeImage(parser, bytes);
  // Five single fields plus two rows of two points make 9, down from 11. Index 8 is the range
  // point of the second row.
  EXPECT_EQ(again.countProperties(), 9U);
  Instance::Property property;
  ASSERT_TRUE(again.getProperty(8, property));
  EXPECT_NEAR(std::get<double>(property.value), 0.0123, 1e-12);
  EXPECT_EQ(encodeInstance(parser, again, bytes.size()), bytes);
}

TEST(IeeeTemplateImages, FixedValueOfWidthEightRoundTrips) {
  TEDSParser parser;
  TemplateLines lines(50);
  auto fixed = TemplateLines::conRes("Fixed", 8, 2.0, 0.5);
  // The second call turns the field into a fixed one with the value 2.0. It has to come before the
  // node is moved into the builder.
  fixed->setNumeric(DataType::ConRes, 2.0, 0.5, true, 0.0);
  lines.add(TemplateLines::unint("Before", 4)).add(std::move(fixed)).add(TemplateLines::unint("After", 4));
  ASSERT_TRUE(parser.addTemplate(lines.done()));
  // The image has no bits for the fixed field, despite its width of 8. Were it read from the
  // stream, it would swallow the byte 0x5A, decode to 2 + 90 * 0.5 = 47 and leave nothing for
  // "After".
  const auto bytes = BitImage().put(50, 8).put(0xA, 4).put(0x5, 4).bytes();
  const Instance instance = decodeImage(parser, bytes);
  ASSERT_EQ(instance.propertyCount(), 3U);
  EXPECT_EQ(std::get<double>(instance.propertyAt(1)->value), 2.0);
  EXPECT_EQ(std::get<std::uint32_t>(instance.propertyAt(2)->value), 5U);
  EXPECT_EQ(encodeInstance(parser, instance, bytes.size()), bytes);
}

}  // namespace

namespace {

// The standard templates as the shipped template file describes them.
std::unique_ptr<TEDSParser> shippedTemplates() {
  // The macro must expand to a string literal, as it is joined with the file name at compile time.
  // A file that cannot be opened gives empty text, which the check below reports.
  std::ifstream in(KORVA_TDL_SOURCES "/default.tdl", std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(text.empty());
  TDLParseResult result;
  EXPECT_EQ(parseTemplates(text, result), kTdlAccepted);
  auto parser = std::make_unique<TEDSParser>();
  for (auto& templ : result.templates) {
    // Names are resolved while the template is still held here; the next statement moves it into
    // the parser and leaves templ null.
    EXPECT_TRUE(templ->resolveEnums()) << templ->templateId;
    EXPECT_TRUE(parser->addTemplate(std::move(templ)));
  }
  return parser;
}

TEST(IeeeTemplateImages, TheShippedTemplateFileDecodesAndEncodesThemAlike) {
  const auto parserHolder = shippedTemplates();
  const TEDSParser& parser = *parserHolder;
  // The file holds the standard templates 25 to 43 and nothing else.
  ASSERT_EQ(parser.groups().size(), 1U);
  std::vector<std::int32_t> ids;
  for (const auto& templ : parser.groups()[0]->templates) {
    EXPECT_EQ(templ->manufacturerId, 0) << templ->templateId;
    ids.push_back(templ->templateId);
  }
  // 25 to 43 inclusive is 19 IDs. Comparing whole vectors also catches duplicates and a different
  // order.
  std::vector<std::int32_t> standardIds(19);
  std::iota(standardIds.begin(), standardIds.end(), 25);
  EXPECT_EQ(ids, standardIds);
  for (const auto& image : golden::standard()) {
    // Asserted before decoding, so a missing template stops the test with the image's key.
    ASSERT_NE(teds::findTemplateEntry(parser, 0, image.templateId), nullptr) << image.key;
    const Instance instance = decodeImage(parser, image.bytes);
    EXPECT_EQ(instance.key(), image.key);
    expectValues(instance, image);
    EXPECT_EQ(encodeInstance(parser, instance, image.bytes.size()), image.bytes) << image.key;
  }
  // The voltage case names its range by the measurand's descriptions.
  const auto* select = teds::findTemplateEntry(parser, 0, 30)->collectNodes<SelectCase>().at(0);
  // Node 0 of case 41 is the lower limit. The cast gives null for another node type, which the
  // assertion catches before the pointer is used.
  const auto* minimum = dynamic_cast<const Property*>(select->node(41, 0));
  ASSERT_NE(minimum, nullptr);
  EXPECT_EQ(minimum->name(), "MinPhysVal");
  EXPECT_EQ(minimum->description(), "Minimum Voltage");
}

}  // namespace
