// The enclosure data store over a recording node: the requests in their
// order with their value texts, where a failure stops them and what it
// answers, and the serial number's mirror into board 0's EEPROM.
#include <gtest/gtest.h>

#include "exq/korva_node_util_wrapper.h"
#include "exq/system_tree_item.h"
#include "exq_log.h"
#include "recording_node.h"

namespace exq {
namespace {

using exq_test::Answer;
using exq_test::RecordingNode;
using Lines = std::vector<std::string>;

class EnclosureDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    item.setEncId(1);
    item.setEncType(-1);
    item.setEncVersion(3);
    item.setModelCode(0x1A);
    item.setDisplayName("Front rack");
    item.setSerialNumber("E-1");
    item.setUserData("lab 2");
    item.setOptions({{"Fan/Mode", "fast", 2}, {"Light", "", -1}});
  }
  // Every request of a store of `item`, the mirror left out.
  static Lines storeRequests() {
    return {"set EnclosureId1 EncType 4294967295",
            "set EnclosureId1 EncVersion 3",
            "set EnclosureId1 EncName 0000001A",
            "set EnclosureId1 DisplayName Front rack",
            "set EnclosureId1/Options Clear ",
            "set EnclosureId1/Options Fan/Mode 2",
            "set EnclosureId1/Options Light 4294967295",
            "set EnclosureId1 RegenXML ",
            "setXML EnclosureId1/EncProperties EnclosureInfo/SerialNumber E-1",
            "setXML EnclosureId1/EncProperties EnclosureInfo/UserData lab 2",
            "set EnclosureId1 StoreData "};
  }

  exq_test::ExqLog log;
  std::shared_ptr<RecordingNode> node = std::make_shared<RecordingNode>();
  std::shared_ptr<KorvaNodeUtilWrapper> layer = exq_test::attachedLayer(node);
  EnclosureItem item;
};

TEST_F(EnclosureDataTest, EveryValueInOrderThenTheStore) {
  EXPECT_EQ(layer->storeEnclosureData(item), 1000);
  EXPECT_EQ(node->requests, storeRequests());
}

TEST_F(EnclosureDataTest, WithoutOptionsOnlyTheirClearIsSent) {
  item.setOptions({});
  EXPECT_EQ(layer->storeEnclosureData(item), 1000);
  Lines expected = storeRequests();
  expected.erase(expected.begin() + 5, expected.begin() + 7);
  EXPECT_EQ(node->requests, expected);
}

// An empty text would leave the library's element as it was.
TEST_F(EnclosureDataTest, ErasedUserDataReplacesTheElement) {
  item.setUserData("");
  EXPECT_EQ(layer->storeEnclosureData(item), 1000);
  Lines expected = storeRequests();
  expected[9] = "setXML EnclosureId1/EncProperties/EnclosureInfo UserData <EnclosureInfo><UserData/></EnclosureInfo>";
  EXPECT_EQ(node->requests, expected);
}

TEST_F(EnclosureDataTest, AFailingRequestStopsTheStore) {
  const Lines all = storeRequests();
  // The step that fails, by its place in the list, and the answer.
  const std::pair<std::size_t, std::int32_t> cases[] = {{0, 100003}, {3, -2},     {4, 5},  {7, 100003},
                                                        {8, 700009}, {9, 100003}, {10, 7}, {10, 260108}};
  for (const auto& [step, code] : cases) {
    SCOPED_TRACE(all[step]);
    node->requests.clear();
    node->answers = {{all[step], {code, ""}}};
    EXPECT_EQ(layer->storeEnclosureData(item), code == 260108 ? 260108 : 303);
    EXPECT_EQ(node->requests, Lines(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(step) + 1));
  }
}

TEST_F(EnclosureDataTest, AFailingOptionDoesNotStopTheStore) {
  node->answers = {{"set EnclosureId1/Options Fan/Mode 2", {100003, ""}}};
  EXPECT_EQ(layer->storeEnclosureData(item), 1000);
  EXPECT_EQ(node->requests, storeRequests());
}

struct MirrorCase {
  const char* what;
  std::int32_t modelCode;
  std::string enclosureSerial;
  Answer boardSerial;
  // The first of the three mirror requests fails.
  bool firstFails;
  std::int32_t result;
  Lines mirror;
};

TEST_F(EnclosureDataTest, TheSerialNumberMirrorIntoBoard0) {
  const std::string read = "getXML BoardId0/BaseEEPROM/BoardInfo SerialNumber";
  const Lines three = {read, "setXML BoardId0/BaseEEPROM/BoardInfo SerialNumber E-1", "seti32 0 1025 0",
                       "seti32 0 1056 0"};
  const MirrorCase cases[] = {
      {"same serial", 0x01010440, "E-1", {0, "E-1"}, false, 1000, {read}},
      {"both empty", 0x01010440, "", {0, ""}, false, 1000, {read}},
      {"another serial", 0x40000100, "E-1", {0, "E-0"}, false, 1000, three},
      {"another serial, first request fails", 0x01010440, "E-1", {0, "E-0"}, true, 303, three},
      {"board 0 not readable", 0x01010430, "E-1", {100003, ""}, false, 303, {read}},
      {"not a mirrored model", 0x01010441, "E-1", {0, "E-0"}, false, 1000, {}},
  };
  for (const MirrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    item.setModelCode(c.modelCode);
    item.setSerialNumber(c.enclosureSerial);
    node->requests.clear();
    node->answers = {{read, c.boardSerial}};
    if (c.firstFails) node->answers[three[1]] = {100003, ""};
    EXPECT_EQ(layer->storeEnclosureData(item), c.result);
    const std::size_t stored = storeRequests().size();
    ASSERT_GE(node->requests.size(), stored);
    EXPECT_EQ(Lines(node->requests.begin() + static_cast<std::ptrdiff_t>(stored), node->requests.end()), c.mirror);
  }
}

TEST_F(EnclosureDataTest, ClearingTheStore) {
  item.setEncId(2);
  EXPECT_EQ(layer->clearEnclosureData(item), 1000);
  node->answers = {{"set EnclosureId2 Clear ", {100003, ""}}};
  EXPECT_EQ(layer->clearEnclosureData(item), 303);
  EXPECT_EQ(node->requests, (Lines{"set EnclosureId2 Clear ", "set EnclosureId2 Clear "}));

  node->requests.clear();
  layer->setAttached(false);
  EXPECT_EQ(layer->clearEnclosureData(item), 5000);
  EXPECT_EQ(layer->storeEnclosureData(item), 5000);
  EXPECT_EQ(node->requests, Lines{});
}

}  // namespace
}  // namespace exq
