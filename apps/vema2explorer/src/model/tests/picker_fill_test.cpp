// The pickers built from the board and enclosure key-to-name listings: which
// models are offered under which names, the filter texts beside them, and
// the lists left alone on bad input.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "exq/listing_readers.h"
#include "exq/model_pickers.h"
#include "xpugi/serialize.h"

namespace exq::picker_fill {
namespace {

using Names = std::vector<std::string>;

Names names(const ModelPickerList& list) {
  Names out;
  for (std::int64_t i = 0; i < list.size(); ++i) out.push_back(list.at(i)->name());
  return out;
}

std::string listing(const std::string& keys) { return "<Key2Name>" + keys + "</Key2Name>"; }

struct BoardCase {
  const char* what;
  std::string keys;
  Names pickers;
  Names filters;
};

void PrintTo(const BoardCase& c, std::ostream* out) { *out << c.what; }

class BoardPickers : public ::testing::TestWithParam<BoardCase> {};

TEST_P(BoardPickers, OfferTheListedModels) {
  ModelPickerList pickers;
  Names filters = {"stale"};
  ASSERT_EQ(fillBoardPickers(&pickers, &filters, listing(GetParam().keys)), 0);
  EXPECT_EQ(names(pickers), GetParam().pickers);
  EXPECT_EQ(filters, GetParam().filters);
}

std::string key(const std::string& attributes, const std::string& children) {
  return "<KEY" + attributes + ">" + children + "</KEY>";
}
std::string board(const std::string& type, const std::string& display, const std::string& attributes = "") {
  return key(attributes,
             "<FamilyName>F</FamilyName><Type>" + type + "</Type><DisplayName>" + display + "</DisplayName>");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoardPickers,
    ::testing::Values(
        BoardCase{"OneDisplayNameInARowIsOnePicker", board("B", "Same") + board("C", "Same"), {"Same"}, {"All", "B"}},
        BoardCase{"AnotherNameBetweenGivesTwo",
                  board("B", "Same") + board("C", "Other") + board("D", "Same"),
                  {"Other", "Same", "Same"},
                  {"All", "B", "C", "D"}},
        BoardCase{"HiddenByFalseOrZeroInAnyCase",
                  board("A", "Upper", " Visible='FALSE'") + board("A", "Zero", " Visible='0'") +
                      board("A", "Mixed", " Visible='fAlSe'") + board("A", "No", " Visible='no'") +
                      board("A", "Zeros", " Visible='00'"),
                  {"No", "Zeros"},
                  {"All", "A"}},
        BoardCase{"ConnectorVariantsAreNoModels",
                  key("", "<FamilyName>F</FamilyName><Type>T</Type><ConBv>XTEY</ConBv>") +
                      key("", "<FamilyName>F</FamilyName><Type>U</Type><ConBv>NoConnectorPanel</ConBv>") +
                      key("", "<FamilyName>F</FamilyName><Type>V</Type><ConBv>te</ConBv>"),
                  {"F-V-te"},
                  {"All", "V"}},
        BoardCase{"NamesWithoutDisplayName",
                  key("", "<FamilyName>F</FamilyName><Type>T</Type>") + key("", "<FamilyName> G </FamilyName>") +
                      key("", "<Type>T</Type><DisplayName>NoFamily</DisplayName>") +
                      key("", "<FamilyName/><DisplayName>EmptyFamily</DisplayName>"),
                  {"F-T", "G"},
                  {"All", "T", ""}},
        BoardCase{"FiltersInFirstSeenOrder",
                  board("B", "1") + board("A", "2") + board("B", "3"),
                  {"1", "2", "3"},
                  {"All", "B", "A"}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(BoardPickerFill, APickerHoldsACopyOfItsListingEntry) {
  ModelPickerList pickers;
  Names filters;
  const std::string entry =
      "<KEY BaseModel=\"02000001\"><FamilyName>F</FamilyName><Type>T</Type><ConBv>A1</ConBv><NumSlots>2</NumSlots>"
      "</KEY>";
  ASSERT_EQ(fillBoardPickers(&pickers, &filters, listing(entry)), 0);
  ASSERT_EQ(pickers.size(), 1);
  const auto* picker = dynamic_cast<const BoardListItem*>(pickers.at(0));
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->name(), "F-T-A1");
  EXPECT_EQ(picker->familyName, "F");
  EXPECT_EQ(picker->type, "T");
  EXPECT_EQ(picker->connectorVariant, "A1");
  EXPECT_EQ(xpugi::toString(picker->description()->document_element(), false), entry);
  EXPECT_EQ(readSlotWidth(xpugi::toString(picker->description()->document_element(), false)), 2);
}

TEST(BoardPickerFill, BadInputLeavesTheListsAsTheyWere) {
  ModelPickerList pickers;
  pickers.insertSorted(std::make_unique<BoardListItem>("Kept", nullptr));
  Names filters = {"kept"};
  EXPECT_EQ(fillBoardPickers(&pickers, &filters, ""), kNoPickerInput);
  EXPECT_EQ(fillBoardPickers(nullptr, &filters, listing("")), kNoPickerInput);
  EXPECT_EQ(fillBoardPickers(&pickers, nullptr, listing("")), kNoPickerInput);
  EXPECT_EQ(filters, Names{"kept"});
  // A text that does not parse still resets the filters.
  EXPECT_EQ(fillBoardPickers(&pickers, &filters, "<Key2Name><KEY>"), kNotXml);
  EXPECT_EQ(filters, Names{"All"});
  EXPECT_EQ(names(pickers), Names{"Kept"});
}

TEST(EnclosurePickerFill, OffersEveryEnclosureButTheFalseOnesWithTheirSlots) {
  ModelPickerList pickers;
  Names filters;
  const auto document = parseXmlDocument(
      listing("<KEY Visible='0'><Name>Rack 8</Name><UserSlotCnt> 8 </UserSlotCnt><SlotNoOffset>3</SlotNoOffset></KEY>"
              "<KEY Visible='False'><Name>Hidden</Name></KEY>"
              "<KEY><Name>Rack 18</Name><UserSlotCnt>18 slots</UserSlotCnt></KEY>"
              "<KEY><Name>Box</Name></KEY>"));
  ASSERT_EQ(fillEnclosurePickers(&pickers, &filters, document), 0);
  EXPECT_EQ(names(pickers), (Names{"Box", "Rack 8", "Rack 18"}));
  EXPECT_EQ(filters, (Names{"All", "8", "18 slots", "0"}));
  const struct {
    std::int64_t position;
    std::int32_t slots;
    std::int32_t offset;
  } expected[] = {{0, 0, 0}, {1, 8, 3}, {2, 18, 0}};
  for (const auto& e : expected) {
    const auto* picker = dynamic_cast<const EnclosureListItem*>(pickers.at(e.position));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->slotCount, e.slots) << picker->name();
    EXPECT_EQ(picker->slotOffset, e.offset) << picker->name();
    EXPECT_STREQ(picker->description()->document_element().name(), "KEY");
  }
}

TEST(EnclosurePickerFill, WithoutADocumentNothingChanges) {
  ModelPickerList pickers;
  pickers.insertSorted(std::make_unique<EnclosureListItem>("Kept", nullptr));
  Names filters = {"kept"};
  EXPECT_EQ(fillEnclosurePickers(&pickers, &filters, nullptr), kNoEnclosureListing);
  EXPECT_EQ(names(pickers), Names{"Kept"});
  EXPECT_EQ(filters, Names{"kept"});
}

}  // namespace
}  // namespace exq::picker_fill
