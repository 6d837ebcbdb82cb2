// The template library and template instances: adding and finding
// templates, the flattened view, keys, value changes, case switches, the
// binding of enumerations and units and the dump.
#include <gtest/gtest.h>

#include <sstream>

#include "BitImage.h"
#include "TEDSBitStream.h"
#include "TEDSTemplate.h"

namespace {

using namespace teds::tdl::nodes;
using Instance = TEDSTemplateInstance;
using ValueType = Instance::Property::ValueType;

std::unique_ptr<TEDSTemplate> makeTemplate(std::int32_t manufacturer, std::int32_t id, std::int32_t idBits,
                                           std::int32_t tdlVersion = 0) {
  auto templ = std::make_unique<TEDSTemplate>();
  // The ID width is part of the header and decides which group accepts the template, so tests that
  // share a manufacturer must pass the same idBits.
  templ->setHeader(manufacturer, id, "T" + std::to_string(id), idBits);
  templ->setTdlVersion(tdlVersion);
  return templ;
}

std::unique_ptr<Property> unint(const std::string& name, std::int32_t bits) {
  auto property = std::make_unique<Property>(name, FunctionKind::None, "", "", AccessLevel::Id, bits);
  // Start 0 and step 1 make code and value equal, so the numbers put into an image can be compared
  // directly with the decoded ones.
  property->setNumeric(DataType::UnInt, 0.0, 1.0, false, 0.0);
  return property;
}

TEST(TEDSParser, AddsTemplatesByManufacturerGroup) {
  TEDSParser parser;
  EXPECT_TRUE(parser.addTemplate(makeTemplate(0, 25, 8)));
  // The ID is read from the stream before the template is known, so all templates of a group need
  // the same ID width. The group was fixed at 8 bits by the first one.
  EXPECT_FALSE(parser.addTemplate(makeTemplate(0, 26, 6)));  // another template-ID width
  EXPECT_TRUE(parser.addTemplate(makeTemplate(0, 25, 8)));   // the same one: taken, not added
  // The same ID with another TDL version is not a duplicate but a second entry. That makes two
  // entries in group 0, while the repeated template and the refused one left no trace.
  EXPECT_TRUE(parser.addTemplate(makeTemplate(0, 25, 8, 2)));
  EXPECT_TRUE(parser.addTemplate(makeTemplate(17, 5, 4)));
  ASSERT_EQ(parser.groups().size(), 2U);
  ASSERT_EQ(parser.groups()[0]->templates.size(), 2U);
  EXPECT_EQ(teds::findTemplateEntry(parser, 0, 25), parser.groups()[0]->templates[0].get());
  // The lookup takes no TDL version. With versions 0 and 2 of ID 25 present it returns the entry
  // added first, version 0.
  EXPECT_EQ(teds::findTemplateEntry(parser, 0, 25)->tdlVersion, 0);
  EXPECT_EQ(teds::findTemplateEntry(parser, 17, 5)->templateIdBits, 4);
  EXPECT_EQ(teds::findTemplateEntry(parser, 17, 6), nullptr);
  EXPECT_EQ(teds::findTemplateEntry(parser, 18, 5), nullptr);
  parser.clear();
  EXPECT_EQ(teds::findTemplateEntry(parser, 0, 25), nullptr);
}

TEST(TEDSParser, DecodesAndEncodesATemplateAfterItsId) {
  TEDSParser parser;
  auto templ = makeTemplate(17, 5, 4);
  templ->addNode(unint("A", 6));
  templ->addNode(unint("B", 3));
  ASSERT_TRUE(parser.addTemplate(std::move(templ)));

  // The image holds the 4-bit ID and then fields of 6 and 3 bits, 13 bits in two bytes. The
  // manufacturer is not part of it, so the caller passes 17 to both directions.
  const auto image = BitImage().put(5, 4).put(33, 6).put(6, 3).bytes();
  TEDSBitStream reader(image.data(), image.size());
  Instance instance;
  ASSERT_TRUE(parser.decodeTemplate(reader, 17, instance));
  EXPECT_EQ(instance.key(), "M175");
  ASSERT_EQ(instance.propertyCount(), 2U);
  EXPECT_EQ(std::get<std::uint32_t>(instance.propertyAt(1)->value), 6U);
  // An index past the end gives null instead of throwing, so callers have to check the pointer.
  EXPECT_EQ(instance.propertyAt(2), nullptr);

  TEDSBitStream writer(image.size());
  // The encoder writes the ID as well as the fields, so its output matches the complete image,
  // including the zero padding of the last three bits.
  ASSERT_TRUE(parser.encodeTemplate(writer, 17, instance));
  EXPECT_EQ(std::vector<std::uint8_t>(writer.data(), writer.end()), image);

  // Values made without node find theirs by name.
  Instance made;
  made.reset(17, 5, nullptr);
  made.addProperty(Instance::Property::makeUnInt("A", 33, nullptr));
  made.addProperty(Instance::Property::makeUnInt("B", 6, nullptr));
  TEDSBitStream writer2(image.size());
  ASSERT_TRUE(parser.encodeTemplate(writer2, 17, made));
  EXPECT_EQ(std::vector<std::uint8_t>(writer2.data(), writer2.end()), image);
  // No field of the template is called "C". The surplus value makes the encoding fail instead of
  // being skipped without notice.
  made.addProperty(Instance::Property::makeUnInt("C", 1, nullptr));
  TEDSBitStream writer3(image.size());
  EXPECT_FALSE(parser.encodeTemplate(writer3, 17, made));
}

TEST(TEDSParser, UnknownManufacturerOrTemplate) {
  TEDSParser parser;
  ASSERT_TRUE(parser.addTemplate(makeTemplate(0, 25, 8)));
  const auto image = BitImage().put(26, 8).bytes();
  TEDSBitStream reader(image.data(), image.size());
  Instance instance;
  instance.reset(3, 4, nullptr);
  instance.addProperty(Instance::Property::makeUnInt("X", 1, nullptr));
  // Without a group the ID width is unknown, so the call gives up before it touches the stream or
  // the instance. That is why the old content, manufacturer 3 and template 4, is still there
  // below.
  EXPECT_FALSE(parser.decodeTemplate(reader, 99, instance));
  EXPECT_EQ(reader.remainingBits(), 8U);  // nothing read
  EXPECT_EQ(instance.key(), "M34");
  EXPECT_EQ(instance.propertyCount(), 1U);

  // Here the group exists, so the ID is read and the instance is reset to it before the search
  // fails. The caller loses its old properties but can tell from the key which template is
  // missing, and templateDef is null.
  EXPECT_FALSE(parser.decodeTemplate(reader, 0, instance));
  EXPECT_EQ(instance.key(), "I26");
  EXPECT_EQ(instance.templateDef, nullptr);
  EXPECT_EQ(instance.propertyCount(), 0U);
}

// A select, two properties of its case and an array of two elements of
// three properties each.
Instance selectAndArray() {
  Instance instance;
  instance.reset(0, 25, nullptr);
  // The list is flat: the values of a case stand behind their select and are not nested in it.
  // Only arrays hold properties of their own. With null nodes nothing links c1 and c2 to the
  // select.
  instance.addProperty(Instance::Property::makeSelect("", 1, nullptr));
  instance.addProperty(Instance::Property::makeUnInt("c1", 1, nullptr));
  instance.addProperty(Instance::Property::makeUnInt("c2", 2, nullptr));
  std::vector<Instance::StructElement> rows;
  for (std::uint32_t row = 0; row < 2; ++row) {
    rows.push_back({Instance::Property::makeUnInt("x", 10 * row, nullptr),
                    Instance::Property::makeFloat("y", 0.5, nullptr),
                    Instance::Property::makeString("z", "s", nullptr)});
  }
  instance.addProperty(Instance::Property::makeArray("Arr", rows, nullptr));
  instance.addProperty(Instance::Property::makeSelect("", 0, nullptr));
  return instance;
}

TEST(TEDSTemplateInstance, FlattenedCountKeyAndLookup) {
  const Instance instance = selectAndArray();
  // Selects are left out and each array field counts by itself: c1 and c2 plus 2 rows of 3 make 8.
  // Index 2 is therefore x of the first row, and index 7 is z of the second. propertyAt() numbers
  // the flat list instead, selects included, so the two kinds of index must not be mixed.
  EXPECT_EQ(instance.countProperties(), 8U);
  Instance::Property property;
  ASSERT_TRUE(instance.getProperty(2, property));
  EXPECT_EQ(property.name, "x");
  EXPECT_EQ(std::get<std::uint32_t>(property.value), 0U);
  ASSERT_TRUE(instance.getProperty(7, property));
  EXPECT_EQ(property.name, "z");
  EXPECT_FALSE(instance.getProperty(8, property));
  // The key appends the value of each select in list order, here 1 and 0, so instances of one
  // template with different cases get different keys.
  EXPECT_EQ(instance.key(), "I25-1-0");
}

TEST(TEDSTemplateInstance, SetValueMatchesNameAndKind) {
  Instance instance = selectAndArray();
  // A name that matches is not enough: c1 holds an unsigned number, so a string is refused and the
  // old value stays.
  EXPECT_FALSE(instance.setValue("c1", std::string("text")));
  EXPECT_EQ(std::get<std::uint32_t>(instance.propertyAt(1)->value), 1U);
  EXPECT_TRUE(instance.setValue("c2", std::uint32_t{9}));
  EXPECT_EQ(std::get<std::uint32_t>(instance.propertyAt(2)->value), 9U);
  EXPECT_FALSE(instance.setValue("missing", std::uint32_t{9}));

  // A field without value that gets one becomes that kind of value.
  instance.addProperty(Instance::Property::makeNone("n", nullptr));
  EXPECT_TRUE(instance.setValue("n", std::uint32_t{4}));
  EXPECT_EQ(instance.properties.back().type, ValueType::UnInt);

  const auto before = instance.properties.size();
  // Both selects have an empty name, and the first one, with value 1, is the one found. Choosing
  // the case already in force succeeds without a rebuild, so it works even without a node, and the
  // stored name stays "" instead of becoming "same".
  EXPECT_TRUE(instance.setValue("", Instance::EnumValue{1, "same"}));
  EXPECT_TRUE(instance.selectCase(0, Instance::EnumValue{1, "same"}));
  EXPECT_EQ(instance.properties.size(), before);
  EXPECT_EQ(std::get<Instance::EnumValue>(instance.propertyAt(0)->value).name, "");
  // A real change of case needs the select node to know which values to add. Without it the call
  // returns false.
  EXPECT_FALSE(instance.selectCase(0, Instance::EnumValue{0, ""}));  // no select node to switch with
  // Misuse of the index throws instead of returning false: 99 is outside the list, and 1 is c1,
  // which holds a number and no select value.
  EXPECT_THROW(instance.selectCase(99, Instance::EnumValue{}), std::out_of_range);
  EXPECT_THROW(instance.selectCase(1, Instance::EnumValue{}), std::bad_variant_access);
}

// A template whose select case 0 holds a function property (no value), a
// field and a nested select whose case 1 holds another field; case 1 holds
// one field of three bits.
std::unique_ptr<TEDSTemplate> nestedCases() {
  auto templ = makeTemplate(0, 40, 8);
  auto select = std::make_unique<SelectCase>("Outer", AccessLevel::Id, 1);
  select->setCaseName(0, "Zero");
  select->setCaseName(1, "One");
  // Its four bits are not in the image either. Code that walks a case by counting its nodes would
  // be off by one here, which is what this property is for.
  auto function = std::make_unique<Property>("Gain", FunctionKind::Default, "", "", AccessLevel::Id, 4);
  function->setNumeric(DataType::UnInt, 0, 1, false, 0);
  select->addNode(0, std::move(function));
  select->addNode(0, unint("a", 4));
  auto inner = std::make_unique<SelectCase>("Inner", AccessLevel::Id, 1);
  // Only case 1 has a node. Case 0 of the inner select is valid but empty and adds no value to the
  // list.
  inner->addNode(1, unint("b", 4));
  select->addNode(0, std::move(inner));
  select->addNode(1, unint("c", 3));
  templ->addNode(std::move(select));
  templ->addNode(unint("tail", 5));
  return templ;
}

TEST(TEDSTemplateInstance, SelectCaseReplacesExactlyTheValuesOfTheOldCase) {
  const auto templ = nestedCases();
  // Outer case 0, a = 9, inner case 1, b = 6 and tail = 17, 15 bits in all. There is no template
  // ID in front, since decode() of the template itself starts at the fields.
  const auto image = BitImage().put(0, 1).put(9, 4).put(1, 1).put(6, 4).put(17, 5).bytes();
  TEDSBitStream reader(image.data(), image.size());
  Instance instance;
  instance.resetFromTemplate(*templ);
  ASSERT_TRUE(templ->decode(reader, instance));
  // Select, a, the inner select, b, tail: the function property made none.
  ASSERT_EQ(instance.propertyCount(), 5U);
  EXPECT_EQ(instance.key(), "I40-0-1");

  // The old case owns a, the inner select and b, which are replaced by c: 5 - 3 + 1 = 3 values. To
  // find that range the nested select has to be followed into its own case. Stopping at the select
  // would leave b behind, and counting Gain would remove tail.
  ASSERT_TRUE(instance.selectCase(0, Instance::EnumValue{1, "One"}));
  ASSERT_EQ(instance.propertyCount(), 3U);
  EXPECT_EQ(std::get<Instance::EnumValue>(instance.propertyAt(0)->value), (Instance::EnumValue{1, "One"}));
  EXPECT_EQ(instance.propertyAt(1)->name, "c");
  EXPECT_EQ(instance.propertyAt(1)->type, ValueType::UnInt);  // the default code 0
  EXPECT_EQ(instance.propertyAt(2)->name, "tail");
  EXPECT_EQ(std::get<std::uint32_t>(instance.propertyAt(2)->value), 17U);

  // Back to case 0: its defaults, the inner select on its case 0.
  ASSERT_TRUE(instance.setValue("", Instance::EnumValue{0, "Zero"}));
  ASSERT_EQ(instance.propertyCount(), 4U);
  EXPECT_EQ(instance.propertyAt(1)->name, "a");
  EXPECT_EQ(instance.propertyAt(2)->type, ValueType::Select);
  EXPECT_EQ(instance.propertyAt(3)->name, "tail");

  TEDSBitStream writer(2);
  // Encoding shows that the rebuilt list still matches the template node by node: 1 + 4 + 1 + 5 =
  // 11 bits, with no bits for b because the inner select is on case 0.
  ASSERT_TRUE(templ->encode(writer, instance));
  TEDSBitStream check(writer.data(), writer.size());
  EXPECT_EQ(check.read(1), 0U);
  EXPECT_EQ(check.read(4), 0U);
  EXPECT_EQ(check.read(1), 0U);
  EXPECT_EQ(check.read(5), 17U);
}

TEST(TEDSTemplateInstance, SelectCaseStopsAtTheEndOfTheList) {
  const auto templ = nestedCases();
  Instance instance;
  instance.resetFromTemplate(*templ);
  // The instance only points to this node. The template owns it and has to outlive the instance.
  const Node* outer = templ->nodes()[0].get();
  instance.addProperty(Instance::Property::makeSelect("", 0, outer));  // its case values are missing
  // Case 0 calls for a and an inner select, but the list ends after the outer select. The removal
  // has to stop there instead of running past the end, and c is still added.
  ASSERT_TRUE(instance.selectCase(0, Instance::EnumValue{1, "One"}));
  ASSERT_EQ(instance.propertyCount(), 2U);
  EXPECT_EQ(instance.propertyAt(1)->name, "c");
}

TEST(TEDSTemplate, ResolvesEnumsAndUnitsAndCollectsNodes) {
  auto templ = makeTemplate(0, 30, 8);
  templ->addNode(std::make_unique<Abstract>("First line"));
  auto colours = std::make_unique<Enum>("Colours");
  colours->addText("red");
  colours->addText("green");
  // The raw pointer is taken before the move. Ownership passes to the template but the object
  // stays where it is, so the address can be compared later on.
  const Enum* colourEnum = colours.get();
  templ->addNode(std::move(colours));
  templ->addNode(
      std::make_unique<PhysicalUnit>("Volt", 0, UnitDefinition::Exponents{0, 0, 2, 1, -3, -1, 0, 0, 0}, 1.0, 0.0));
  auto volts = unint("V", 4);
  volts->setUnitTexts("V", "Volt");
  templ->addNode(std::move(volts));
  auto array = std::make_unique<StructArray>("Arr", "", AccessLevel::Id, 2);
  array->addChild(std::make_unique<EnumProperty>("Colour", "", AccessLevel::Id, 1, "Colours"));
  array->addChild(std::make_unique<Abstract>("Second line"));
  templ->addNode(std::move(array));
  auto select = std::make_unique<SelectCase>("S", AccessLevel::Id, 1);
  // "Shades" is declared nowhere, and neither is "Ampere" further down. Both sit inside a select
  // case, so they are reported only if the binding descends into the cases.
  select->addNode(1, std::make_unique<EnumProperty>("Shade", "", AccessLevel::Id, 1, "Shades"));
  auto amps = unint("I", 4);
  amps->setUnitTexts("A", "Ampere");
  select->addNode(1, std::move(amps));
  templ->addNode(std::move(select));

  std::vector<std::string> messages;
  // Each call appends to the list and leaves earlier messages in place, so one vector collects the
  // problems of both steps.
  EXPECT_FALSE(templ->resolveEnums(&messages));
  EXPECT_FALSE(templ->resolveUnits(&messages));
  EXPECT_EQ(messages, (std::vector<std::string>{"Property 'Shade' uses unknown enum 'Shades'.",
                                                "Property 'I' uses unknown unit 'Ampere'."}));
  // The search goes into arrays and cases and keeps template order: Colour from the array comes
  // first, then Shade from the case. A failed binding leaves null for Shade but does not undo the
  // one for Colour.
  const auto enumProperties = templ->collectNodes<EnumProperty>();
  ASSERT_EQ(enumProperties.size(), 2U);
  EXPECT_EQ(enumProperties[0]->enumeration(), colourEnum);
  EXPECT_EQ(enumProperties[1]->enumeration(), nullptr);
  EXPECT_EQ(templ->collectNodes<Property>()[0]->unit()->definition().formula, "(m2*kg*s-3*A-1)");
  EXPECT_EQ(templ->abstractText(), "First line\nSecond line");
  EXPECT_FALSE(templ->resolveEnums());  // no list: only the result

  // V takes 4 bits, the array count 2 and Colour 1. The select then reads the one padding bit as
  // case 0, which has no nodes, so the unbound Shade is not needed.
  const auto values = BitImage().put(1, 4).put(1, 2).put(1, 1).bytes();
  TEDSBitStream reader(values.data(), values.size());
  TEDSTemplateInstance instance;
  ASSERT_TRUE(templ->decode(reader, instance));
  // The array is value 1 because the abstract, the enumeration and the unit produce no values. The
  // reference points into the instance, which must stay unchanged while it is in use.
  const auto& rows = std::get<std::vector<TEDSTemplateInstance::StructElement>>(instance.propertyAt(1)->value);
  // The name comes from the bound enumeration: code 1 is the second text added, since counting
  // starts at 0.
  EXPECT_EQ(std::get<TEDSTemplateInstance::EnumValue>(rows[0][0].value).name, "green");
}

TEST(TEDSTemplateInstance, Dump) {
  Instance instance;
  instance.reset(0, 25, nullptr);
  instance.addProperty(Instance::Property::makeNone("Empty", nullptr));
  instance.addProperty(Instance::Property::makeFloat("Sens", 0.25, nullptr));
  instance.addProperty(Instance::Property::makeString("Who", "ABC", nullptr));
  instance.addProperty(Instance::Property::makeEnum("Dir", 2, "z", nullptr));
  instance.addProperty(Instance::Property::makeArray(
      "Arr", {{Instance::Property::makeUnInt("x", 1, nullptr), Instance::Property::makeUnInt("y", 2, nullptr)}},
      nullptr));
  std::ostringstream out;
  // The prefix is put before every line, so the dump can be embedded in other output, as
  // decodeTEDS does with "% ". A property without value prints as 0, strings are quoted, and an
  // enumeration shows number and text. The number in array[1] counts rows, not the two fields, and
  // each field line repeats its row index.
  instance.print(out, "% ");
  EXPECT_EQ(out.str(),
            "% Template 0-25 instance\n"
            "%   Empty = 0\n"
            "%   Sens = 0.25\n"
            "%   Who = 'ABC'\n"
            "%   Dir = 2, 'z'\n"
            "%   Arr = array[1] {\n"
            "%    [0] x = 1\n"
            "%    [0] y = 2\n"
            "%   }\n");
}

}  // namespace
