/*
 * Registers property rows that write down every get and set they receive, and provides the fixture
 * that runs the real router over them. All rows share one RecordedRows object: a test presets
 * values and codes in it, runs a configuration call and then reads the recorded calls back. SetUp
 * builds the tables, empties that object and creates the board manager, and only after this can
 * useBoards or useOneItemsBoard fill the boards. TearDown also resets the global board records,
 * because they outlive the manager.
 */
#include "config_rows.h"

#include <gtest/gtest.h>

#include "ApiErrorCodes.h"
#include "BoardDocuments.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "KorvaBoardMgr.h"
#include "KorvaConfig.h"
#include "PropertyTable.h"
#include "boardInfoSystemInfo.h"
#include "default_config_support.h"
#include "korva_core/DriverState.h"
#include "xpugi/serialize.h"

namespace config_test {

// The rows are plain functions without an object of their own, so they reach their data through
// this single instance. References to it stay valid across a reset, which assigns a new content to
// the same object.
RecordedRows& recordedRows() {
  static RecordedRows rows;
  return rows;
}

// The key joins place and item, as in "AI0/Range". An item that was never set gives an empty list,
// so its size can be compared with 0.
std::vector<std::string> RecordedRows::setsOf(const std::string& key) const {
  std::vector<std::string> values;
  for (const RowCall& call : sets) {
    if (call.where + "/" + call.item == key) values.push_back(call.value);
  }
  return values;
}

// Entries look like "AI0/Mode=Voltage" and keep the order of the calls, refused ones included.
std::vector<std::string> RecordedRows::setOrder() const {
  std::vector<std::string> order;
  for (const RowCall& call : sets) order.push_back(call.where + "/" + call.item + "=" + call.value);
  return order;
}

namespace {

// The sub-target as the configuration paths name it: the router hands
// over the keyword without its index.
std::string whereOf(const TargetInfo& subTarget) {
  // Indexed kinds get their number back, so "AI" with number 0 becomes "AI0". An indexed kind
  // missing from this list would give all its channels the same key.
  switch (subTarget.kind) {
    case TargetKind::AI:
    case TargetKind::CNT:
    case TargetKind::ARef:
    case TargetKind::IntSig:
      return subTarget.text + std::to_string(subTarget.nNo);
    default:
      return subTarget.text;
  }
}

// The call is recorded with the text that the caller passed in. A positive code then returns at
// once and leaves that text untouched, while a zero or negative code still delivers the value. An
// unknown key reads as empty with the result 0.
int recordGet(const TargetInfo& target, const TargetInfo& subTarget, const char* item, std::string& value) {
  RecordedRows& rows = recordedRows();
  const std::string key = whereOf(subTarget) + "/" + item;
  rows.gets.push_back({subTarget.kind, target.nNo, whereOf(subTarget), item, value});
  if (const auto code = rows.getCodes.find(key); code != rows.getCodes.end() && code->second > 0) return code->second;
  const auto found = rows.values.find(key);
  value = found == rows.values.end() ? std::string() : found->second;
  const auto code = rows.getCodes.find(key);
  return code == rows.getCodes.end() ? 0 : code->second;
}

// The call is recorded before the code is looked at, so refused sets count as well. A positive
// code stores nothing; a negative one stores the value and is returned all the same.
int recordSet(const TargetInfo& target, const TargetInfo& subTarget, const char* item, const char* value) {
  RecordedRows& rows = recordedRows();
  const std::string key = whereOf(subTarget) + "/" + item;
  rows.sets.push_back({subTarget.kind, target.nNo, whereOf(subTarget), item, value});
  const auto code = rows.setCodes.find(key);
  const int result = code == rows.setCodes.end() ? 0 : code->second;
  if (result > 0) return result;
  const auto stored = rows.stored.find(key);
  // An entry in "stored" wins over the value passed in: with "9 V" stored for AI0/Range, setting
  // "10 V" reads back as "9 V".
  rows.values[key] = stored == rows.stored.end() ? std::string(value) : stored->second;
  // Runs last, so the hook can change other values after this one is in place.
  if (const auto after = rows.afterSet.find(key); after != rows.afterSet.end()) after->second();
  return result;
}

// One row serves every item of the kinds listed, since the recorders receive the item name as an
// argument. A kind left out of the loop gets no recording row here.
void registerRecordingRows(PropertyTableBuilder& tables) {
  static constexpr Fanout kPass{kSelectorPassed, nullptr, kSelectorPassed, nullptr};
  static constexpr PropertyTableEntry kRows[] = {
      {callSpec(&recordSet, kPass), callSpec(&recordGet, kPass), "", kMatchExact, 1},
  };
  for (int32_t kind : {TargetKind::AcqProp, TargetKind::AcqTiming, TargetKind::AcqSystemTime, TargetKind::AI,
                       TargetKind::ARef, TargetKind::CNT, TargetKind::CounterSignalSources, TargetKind::IntSig})
    tables.add(kind, kRows);
}

}  // namespace

void ConfigDocumentTest::SetUp() {
  PlatRootFixture::SetUp();
  buildPropertyTables({registerBoardInfoProperties, registerRecordingRows});
  // The object is static and would otherwise carry values and codes over from the test before.
  recordedRows() = RecordedRows{};
  createBoardMgr();
  setVerbose(false);
}

void ConfigDocumentTest::TearDown() {
  setVerbose(false);
  // The manager goes first because its board objects are bound to the records that are emptied
  // next.
  releaseBoardMgr();
  for (BOARD_PROP& record : g_boardProps) record = BOARD_PROP{};
  g_boardCount = 0;
  PlatRootFixture::TearDown();
}

// Needs the board manager from SetUp. Each board gets a document of its own, so changing one does
// not affect another. If the text does not parse, the assertion leaves only this function, and the
// remaining boards stay without a document.
void ConfigDocumentTest::useBoards(int count, const char* propertyDocument) {
  g_boardCount = count;
  for (int board = 0; board < count; ++board) {
    BOARD_PROP& record = g_boardProps[board];
    record.UpdateState.BoardPresent = 1;
    record.FeatureInfo.Declared.AI = 8;
    record.FeatureInfo.Declared.CNT = 1;
    record.FeatureInfo.Declared.ARef = 1;
    record.FeatureInfo.Board.MaxChannelCountAI = 8;
    record.FeatureInfo.Board.MaxChannelCountCNT = 1;
    record.FeatureInfo.Board.MaxChannelCountARef = 1;
    // The manager made board object `board` bound to this record.
    auto document = std::make_shared<pugi::xml_document>();
    ASSERT_TRUE(document->load_string(propertyDocument));
    getBoardMgr().partAt<BoardDocuments>(board)->setPropertiesXML(document);
    getBoardMgr().partAt<BoardIdentity>(board)->setNames("PXI 4130", "4130_LV");
  }
}

void ConfigDocumentTest::useOneItemsBoard() {
  useBoards(1, kDefaultConfigProperties);
  installRecordingReset();
  // This replaces the whole map, so a test has to add its own values after this call.
  recordedRows().values = {{"AcqProp/SampleRate", "1000 Hz"}, {"AI0/Range", "10 V"}};
}

void ConfigDocumentTest::setVerbose(bool verbose) {
  // The switch lives in the configuration singleton as text and outlasts a test, which is why both
  // SetUp and TearDown turn it off.
  KorvaConfig::getInstance().setValue("xml/configresultdocumentverbose", verbose ? "true" : "false");
}

std::string ConfigDocumentTest::text(const pugi::xml_node& node) { return xpugi::toString(node, false); }

// A missing document gives a marker text, so a failed comparison shows the difference between no
// document and an empty one.
std::string ConfigDocumentTest::text(const pugi::xml_document* document) {
  return document ? xpugi::toString(*document, false) : std::string("<none>");
}

}  // namespace config_test
