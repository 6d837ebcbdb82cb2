// The built-in board variables: the rules of the rows that compute their
// text, and the "Board" element of a board object with a fake enclosure.
#include <gtest/gtest.h>

#include <memory>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>

#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardProp.h"
#include "BuiltInVariables.h"
#include "KorvaBoardMgr.h"
#include "KorvaEnclosureMgr.h"
#include "ListingMerge.h"
#include "config_rows.h"
#include "korva_core/Seams.h"

namespace config_test {
namespace {

namespace bv = builtin_variables;

// The serial is judged only for sources 1, 3 and 4; sources 0 and 2 answer "NA" whatever it holds,
// and 5 answers an empty text. Within the judged kinds the rule differs: source 1 refuses an empty
// serial and lower-case hex digits, while 3 accepts the empty one and 4 the lower-case one.
// "12345678" is refused for all three. Changing one kind's rule must therefore not touch its
// neighbours.
TEST(BuiltInVariableRules, TheHeaderCheckFollowsTheSourceKind) {
  const struct {
    int source;
    const char* serial;
    const char* status;
  } cases[] = {
      {1, "00AF12C3", "OK"},    {1, "", "ERROR"},         {1, "12345678", "ERROR"}, {1, "00af12c3", "ERROR"},
      {3, "12345678", "ERROR"}, {4, "12345678", "ERROR"}, {4, "00af12c3", "OK"},    {3, "", "OK"},
      {0, "00AF12C3", "NA"},    {2, "00AF12C3", "NA"},    {5, "00AF12C3", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(bv::headerStatus(c.source, c.serial), c.status) << c.source << " " << c.serial;
}

// A capacity of 0 answers "NA", so no division by zero takes place. The percentage is cut to a
// whole number: 512 of 8192 is 6.25 and reads "6 %". In the first large case 16 bits would keep
// 34464 of 100000 and 3392 of 200000, which is where the 1016 comes from; in the second both
// counts would become 0.
TEST(BuiltInVariableRules, TheUsageIsTakenFromTheFullByteCounts) {
  const struct {
    std::uint64_t used, capacity;
    const char* text;
  } cases[] = {
      {0, 0, "NA"},
      {512, 8192, "6 %"},
      {0, 8192, "0 %"},
      {8192, 8192, "100 %"},
      // 16-bit counts would make these 1016 % and 0 %.
      {100000, 200000, "50 %"},
      {65536, 131072, "50 %"},
  };
  for (const auto& c : cases) EXPECT_EQ(bv::usageText(c.used, c.capacity), c.text) << c.used << "/" << c.capacity;
}

// For archetypes 13, 14 and 15 the slot passed in is ignored: 13 answers "-1", the other two "0".
// Only these three show a segment, and a negative one such as -7 becomes "-1"; the other
// archetypes answer "-1" even when 4 is passed.
TEST(BuiltInVariableRules, TheSlotAndSegmentOfChassisControllersAreTheirOwn) {
  const struct {
    int archetype;
    std::int32_t slot, chassis, offset, segment;
    const char* slotText;
    const char* segmentText;
  } cases[] = {
      {13, 3, 0, 1, 4, "-1", "4"},      {14, 3, 0, 1, 4, "0", "4"},   {15, 3, 0, 1, -7, "0", "-1"},
      {1, -3, 0, 1, 4, "1001", "-1"},   {1, 5, -1, 10, 4, "5", "-1"}, {1, 5, 0, 10, 4, "15", "-1"},
      {12, -3, -1, 7, 4, "1007", "-1"},
  };
  // For the ordinary archetypes the offset counts only with a known chassis: slot 5 and offset 10
  // give 15 in chassis 0, but 5 in chassis -1. The slot -3 is replaced by 1000 plus the offset,
  // and there the chassis does not matter: offset 7 gives 1007 with chassis -1.
  for (const auto& c : cases) {
    EXPECT_EQ(bv::slotNumber(c.archetype, c.slot, c.chassis, c.offset), c.slotText) << c.archetype << " " << c.slot;
    EXPECT_EQ(bv::segmentNumber(c.archetype, c.segment), c.segmentText) << c.archetype;
  }
}

// Runs the builder on one present board with an enclosure manager and a key node that supplies the
// names. The tests change the global board record or the EEPROM document and then build the
// element anew, so each build shows the state at that moment.
class BuiltInVariables : public ConfigDocumentTest {
 protected:
  void SetUp() override {
    ConfigDocumentTest::SetUp();
    useBoards(1, "<BoardProperties/>");
    // The builder throws without an enclosure manager, so one has to exist before a test builds
    // the element.
    createEnclosureMgr();
    // The nodes handed to the builder are only handles into this document, which is why it is a
    // member and lives as long as the test.
    ASSERT_TRUE(
        key.load_string("<KEY BaseModel='02000001'><DisplayName>KORVA-4130-LV</DisplayName><InternalId>"
                        "<InternalName>korva-4130-lv</InternalName><Archetype>KBT_AI</Archetype>"
                        "</InternalId></KEY>"));
    BOARD_PROP& record = g_boardProps[0];
    // Chassis -1 keeps the slot offset out of the result, so slot 5 is shown as "5" until a test
    // sets another chassis.
    record.SystemInfo.ChassisNo = -1;
    record.SystemInfo.SlotNo = 5;
    record.TypeInfo.BaseFWRevision = 0x1A2B;
  }
  void TearDown() override {
    korva_seams::appendBuiltInVariables.clear();
    // One test releases the manager itself, hence the check before releasing it here.
    if (enclosureMgrExists()) releaseEnclosureMgr();
    ConfigDocumentTest::TearDown();
  }
  // Gives board 0 a base EEPROM document that holds nothing but the serial number. The source goes
  // in beside the document and decides the status rows, so the same serial can be tested under
  // several sources.
  static void baseEEProm(std::int32_t source, const char* serial) {
    auto document = std::make_shared<pugi::xml_document>();
    document->append_child("BaseEEProm").append_child("BoardInfo").append_child("SerialNumber").text() = serial;
    getBoardMgr().part<BoardFacetAccess>(0)->setBaseE2PromXML(document, source);
  }
  // Builds the whole element in a document of its own for each call, so an earlier snapshot cannot
  // leak into the answer. The text is copied into the returned string before that document is
  // destroyed. A row that does not exist gives an empty text, not a failure.
  std::string row(const char* name) {
    pugi::xml_document document;
    const pugi::xml_node board = AppendBuiltInBoardVariables(document.append_child("__API"), 0, key.first_child());
    return board.child_value(name);
  }
  pugi::xml_document key;
};

// Checks the element without any EEPROM document set, so the EEPROM rows show their fallback
// texts. The order of the names is part of the expectation: a row added, removed or moved in the
// builder needs the same change in this list.
TEST_F(BuiltInVariables, TheBoardElementHoldsTheRowsInTheirOrder) {
  pugi::xml_document document;
  const pugi::xml_node board = AppendBuiltInBoardVariables(document.append_child("__API"), 0, key.first_child());
  EXPECT_EQ(board, document.child("__API").child("Board"));
  EXPECT_STREQ(board.attribute("board_id").value(), "0");
  const char* const order[] = {"BoardID",
                               "BoardName",
                               "InternalBoardName",
                               "BoardFWRevision",
                               "MCUFWRevision",
                               "MCUMACAddress",
                               "MaxAoTotalAbritaryWaveformListLength",
                               "MaxAoSinglePatternAbritaryWaveformListLength",
                               "ConFWRevision",
                               "BoardPXISlotNo",
                               "BoardInternalSegmentNo",
                               "BoardChassisNo",
                               "BoardPCIDeviceID",
                               "BoardPCIBusNo",
                               "BoardPCIDevNo",
                               "BaseE2PromStatus",
                               "BaseE2PromHeaderStatus",
                               "BaseE2PromHeaderSerialNo",
                               "BaseE2PromAutoBackupFile",
                               "BaseE2PromE2PromUsage",
                               "BaseE2PromFormatVersion",
                               "ConE2PromStatus",
                               "ConE2PromHeaderStatus",
                               "ConE2PromHeaderSerialNo",
                               "ConE2PromAutoBackupFile",
                               "ConE2PromE2PromUsage",
                               "ConE2PromFormatVersion",
                               "BaseClock",
                               "CanTransceiverInfo"};
  pugi::xml_node child = board.first_child();
  for (const char* name : order) {
    // This must stop the test when rows run out, because the following checks would then only
    // repeat the same failure for each remaining name.
    ASSERT_TRUE(child) << name;
    EXPECT_STREQ(child.name(), name);
    child = child.next_sibling();
  }
  // After the last expected name no sibling may be left, so a surplus row at the end is noticed
  // too.
  EXPECT_FALSE(child) << child.name();
  // Two number formats are easy to break here. The firmware revision 0x1A2B is padded to eight
  // upper-case hex digits, and the chassis number -1 is printed as an unsigned 32-bit value,
  // 4294967295.
  const struct {
    const char* row;
    const char* text;
  } values[] = {
      {"BoardName", "KORVA-4130-LV"},
      {"BoardFWRevision", "00001A2B"},
      {"MCUMACAddress", "00:00:00:00:00:00"},
      {"ConFWRevision", "00000000"},
      {"BoardPXISlotNo", "5"},
      {"BoardInternalSegmentNo", "-1"},
      {"BoardChassisNo", "4294967295"},
      {"BoardPCIDeviceID", "Currently not available within API"},
      {"BaseE2PromHeaderSerialNo", "ERROR"},
      {"BaseE2PromAutoBackupFile", "ERROR_BASEEEPROM_NO_BACKUP_FILE"},
      {"BaseE2PromE2PromUsage", "NA"},
      {"BaseE2PromFormatVersion", "0"},
      {"ConE2PromStatus", "NA"},
      {"ConE2PromE2PromUsage", "NA"},
      {"ConE2PromFormatVersion", "NA"},
  };
  for (const auto& v : values) EXPECT_STREQ(board.child_value(v.row), v.text) << v.row;
  // Both elements carry one child for each of the channels CANFD0 to CANFD3; only their presence
  // is checked, not their content.
  for (const char* can : {"BaseClock", "CanTransceiverInfo"})
    for (int channel = 0; channel < 4; ++channel)
      EXPECT_TRUE(board.child(can).child(("CANFD" + std::to_string(channel)).c_str())) << can << channel;
}

// Source 1 puts the error prefix before both names and sets the status to "ERROR", even when the
// serial passes. The header status is separate: with source 1 and "00AF12C3" it is "OK" beside the
// status "ERROR", and with source 3 and "12345678" it is the other way round.
TEST_F(BuiltInVariables, ASafeDefaultBaseEEPromMarksTheNames) {
  const struct {
    std::int32_t source;
    const char* serial;
    const char* name;
    const char* status;
    const char* header;
  } cases[] = {
      {1, "00AF12C3", "[E2PROM-ERROR]KORVA-4130-LV", "ERROR", "OK"},
      {1, "00af12c3", "[E2PROM-ERROR]KORVA-4130-LV", "ERROR", "ERROR"},
      {3, "12345678", "KORVA-4130-LV", "OK", "ERROR"},
      {4, "00AF12C3", "KORVA-4130-LV", "OK", "OK"},
  };
  for (const auto& c : cases) {
    baseEEProm(c.source, c.serial);
    EXPECT_EQ(row("BoardName"), c.name) << c.source;
    const std::string prefix = c.source == 1 ? "[E2PROM-ERROR]" : "";
    EXPECT_EQ(row("InternalBoardName"), prefix + "korva-4130-lv") << c.source;
    EXPECT_EQ(row("BaseE2PromStatus"), c.status) << c.source;
    EXPECT_EQ(row("BaseE2PromHeaderStatus"), c.header) << c.source << " " << c.serial;
    EXPECT_EQ(row("BaseE2PromHeaderSerialNo"), c.serial);
  }
}

// The chassis number has to be 0 here, and the enclosure count has to be set before enclosure 0 is
// accessed. Slot -3 with the offset 1 then gives 1000 + 1, so "1001".
TEST_F(BuiltInVariables, TheEnclosureGivesTheSlotOffset) {
  g_boardProps[0].SystemInfo.ChassisNo = 0;
  getEnclosureMgr().setEnclosureCount(1);
  getEnclosureMgr().getEnclosure(0).SlotNoOffset = 1;
  g_boardProps[0].SystemInfo.SlotNo = -3;
  EXPECT_EQ(row("BoardPXISlotNo"), "1001");
  EXPECT_EQ(row("BoardChassisNo"), "0");
}

// A missing manager is reported by an exception and not by a row with an error text.
TEST_F(BuiltInVariables, WithoutEnclosureManagerTheBuildFails) {
  releaseEnclosureMgr();
  pugi::xml_document document;
  EXPECT_THROW(AppendBuiltInBoardVariables(document.append_child("__API"), 0, key.first_child()), std::runtime_error);
}

TEST_F(BuiltInVariables, BuildingTwiceKeepsTheFirstSnapshot) {
  // The seam passes the board first and the parent second, while the builder takes them the other
  // way round. The 0 returned reports success to the caller.
  korva_seams::appendBuiltInVariables.refill([](int board, pugi::xml_node parent, const pugi::xml_node& node) {
    AppendBuiltInBoardVariables(parent, board, node);
    return 0;
  });
  initBuiltInVariables(0, key.first_child());
  // The slot changes between the two calls, so a rebuilt element would show "9" and an appended
  // one would raise the count of "Board" elements to two. The checks below rule out both.
  g_boardProps[0].SystemInfo.SlotNo = 9;
  initBuiltInVariables(0, key.first_child());
  const auto variables = getBoardMgr().part<BoardDocuments>(0)->getBuiltInVariablesXMLShared();
  ASSERT_TRUE(variables);
  const pugi::xml_node root = variables->child("__API");
  EXPECT_STREQ(root.child("Board").child_value("BoardPXISlotNo"), "5");
  EXPECT_EQ(std::distance(root.children("Board").begin(), root.children("Board").end()), 1);
}

}  // namespace
}  // namespace config_test
