// The node facade: the targets it sends, the board range, the log of failed
// channel reads, the facade that holds no node, and the facade over the
// local node on the assembled library.
#include "korvanet_api/client_node_wrapper.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "korvanet_api/korvanet_codes.h"
#include "korvanet_api/local_client_node.h"
#include "node_test_support.h"

namespace korvanet_test {
namespace {

using korvanet_api::KORVANetClientNodeWrapper;

// A node that records the string reads and writes it gets and answers them
// with a set result.
class RecordingNode : public korvanet_api::KORVANetIfClientNode {
 public:
  struct Request {
    std::string target, item, text;
  };
  std::vector<Request> requests;
  int32_t answer = 0;
  bool usable = true;
  int lost = 0;

  std::string getName() const override { return "RecordingNode"; }
  int32_t getParamStruct_Str(const std::string& target, const std::string& item, std::string& text) override {
    requests.push_back({target, item, text});
    if (answer <= 0) text = "answer";
    return answer;
  }
  int32_t setParamStruct_Str(const std::string& target, const std::string& item, const std::string& value) override {
    requests.push_back({target, item, value});
    return answer;
  }
  int32_t getParamXML_Str(const std::string&, const std::string&, std::string&) override { return answer; }
  int32_t setParamXML_Str(const std::string&, const std::string&, const std::string&) override { return answer; }
  int32_t getParam_i32(int32_t, int32_t, int32_t&) override { return answer; }
  int32_t setParam_i32(int32_t, int32_t, int32_t) override { return answer; }
  int32_t getNrBoards() override { return 2; }
  std::string getErrorText(int32_t code) override { return "TEXT_OF (" + std::to_string(code) + ")"; }
  bool isConnectionUsable() override { return usable; }
  void connectionLost() override { ++lost; }
  int32_t restartServerSL() override { return answer; }
  int32_t restartSystemSL() override { return answer; }
  int32_t getDateTimeSL(std::string&) override { return answer; }
  int32_t setDateTimeSL(const std::string&) override { return answer; }
  int32_t setIPConfigSL(int32_t, const std::string&, const std::string&) override { return answer; }
};

class WrapperTest : public ::testing::Test {
 protected:
  std::shared_ptr<RecordingNode> node = std::make_shared<RecordingNode>();
  std::shared_ptr<KORVANetClientNodeWrapper> wrapper = KORVANetClientNodeWrapper::create(node);
};

TEST_F(WrapperTest, BuildsTheTargetsOfBoardsChannelsAndEnclosures) {
  const struct {
    const char* name;
    std::function<int32_t(KORVANetClientNodeWrapper&, std::string&)> call;
    const char* target;
    const char* item;
    const char* input;  // what the node got as the text's input
  } cases[] = {
      {"board", [](auto& w, auto& t) { return w.getBoardString(1, "", "key", t); }, "BoardID1", "key", ""},
      {"board sub-target", [](auto& w, auto& t) { return w.getBoardString(0, "AIAll", "x", t); }, "BoardID0/AIAll", "x",
       ""},
      {"negative board", [](auto& w, auto& t) { return w.getBoardString(-1, "", "key", t); }, "BoardID4294967295",
       "key", ""},
      {"channel", [](auto& w, auto& t) { return w.getChannelString(0, "AI", 3, "TedsReadExChain", t); }, "BoardID0/AI3",
       "TedsReadExChain", "prior"},
      {"enclosure", [](auto& w, auto& t) { return w.getEnclosureString(0, "", "enclosureproperties", t); },
       "EnclosureId0", "enclosureproperties", ""},
      {"enclosure sub-target", [](auto& w, auto& t) { return w.getEnclosureString(1, "Slot2", "name", t); },
       "EnclosureId1/Slot2", "name", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    node->requests.clear();
    std::string text = "prior";
    EXPECT_EQ(c.call(*wrapper, text), 0);
    ASSERT_EQ(node->requests.size(), 1u);
    EXPECT_EQ(node->requests[0].target, c.target);
    EXPECT_EQ(node->requests[0].item, c.item);
    EXPECT_EQ(node->requests[0].text, c.input);
    EXPECT_EQ(text, "answer");
  }
}

TEST_F(WrapperTest, SetBoardStringSendsNothingForABoardTheNodeDoesNotHave) {
  for (int32_t board : {2, -1, 1000}) {
    SCOPED_TRACE(board);
    EXPECT_EQ(wrapper->setBoardString(board, "", "item", "value"), korvanet_api::kRequestFailed);
  }
  EXPECT_TRUE(node->requests.empty());
  EXPECT_EQ(wrapper->setBoardString(1, "AcqProp", "item", "value"), 0);
  ASSERT_EQ(node->requests.size(), 1u);
  EXPECT_EQ(node->requests[0].target, "BoardID1/AcqProp");
  EXPECT_EQ(node->requests[0].text, "value");
}

TEST_F(WrapperTest, AFailedChannelReadIsLoggedByItsKind) {
  const struct {
    int32_t answer;
    std::vector<LogLine> expected;
  } cases[] = {
      {0, {}},
      {100008,
       {{UniLogSeverityLevel::fatal, "API Error #100008 TEXT_OF (100008)"},
        {UniLogSeverityLevel::error, "getParamStruct_Str(BoardID0/AI3, item) failed with code 100008."}}},
      {-5, {{UniLogSeverityLevel::warning, "API Warning #-5 TEXT_OF (-5)"}}},
      {-200001, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    KorvanetLog log;
    node->answer = c.answer;
    std::string text = "in";
    EXPECT_EQ(wrapper->getChannelString(0, "AI", 3, "item", text), c.answer);
    const std::vector<LogLine> lines = log.lines();
    ASSERT_EQ(lines.size(), c.expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].severity, c.expected[i].severity);
      EXPECT_EQ(lines[i].message, c.expected[i].message);
    }
  }
}

TEST_F(WrapperTest, ANodeThatLostItsConnectionIsDroppedAfterAFailedChannelRead) {
  node->answer = korvanet_api::kNotConnected;
  std::string text;
  EXPECT_EQ(wrapper->getChannelString(0, "AI", 0, "item", text), korvanet_api::kNotConnected);
  EXPECT_EQ(node->lost, 0) << "a usable connection was given up";
  EXPECT_EQ(wrapper->getNrBoards(), 2);

  node->usable = false;
  for (int32_t answer : {korvanet_api::kRequestFailed, korvanet_api::kRefused}) {
    SCOPED_TRACE(answer);
    auto other = KORVANetClientNodeWrapper::create(node);
    node->answer = answer;
    EXPECT_EQ(other->getChannelString(0, "AI", 0, "item", text), answer);
    EXPECT_EQ(other->getNrBoards(), 0);
  }
  EXPECT_EQ(node->lost, 2);
  // Another failure says nothing about the connection.
  node->answer = 100008;
  EXPECT_EQ(wrapper->getChannelString(0, "AI", 0, "item", text), 100008);
  EXPECT_EQ(node->lost, 2);
}

TEST(WrapperWithoutNode, EveryMethodLogsItsNameAndAnswersNotConnectedUntouched) {
  KorvanetLog log;
  auto wrapper = KORVANetClientNodeWrapper::create(nullptr);
  std::string text = "kept";
  int32_t value = 5;
  const struct {
    const char* name;
    std::function<int32_t()> call;
  } methods[] = {
      {"getBoardString", [&] { return wrapper->getBoardString(0, "", "key", text); }},
      {"setBoardString", [&] { return wrapper->setBoardString(0, "", "key", "v"); }},
      {"getChannelString", [&] { return wrapper->getChannelString(0, "AI", 0, "item", text); }},
      {"getEnclosureString", [&] { return wrapper->getEnclosureString(0, "", "item", text); }},
      {"getParamStruct_Str", [&] { return wrapper->getParamStruct_Str("t", "i", text); }},
      {"setParamStruct_Str", [&] { return wrapper->setParamStruct_Str("t", "i", "v"); }},
      {"getParamXML_Str", [&] { return wrapper->getParamXML_Str("t", "i", text); }},
      {"setParamXML_Str", [&] { return wrapper->setParamXML_Str("t", "i", "v"); }},
      {"getParam_i32", [&] { return wrapper->getParam_i32(0, CMD_ACQ_STATE, value); }},
      {"setParam_i32", [&] { return wrapper->setParam_i32(0, CMD_OPEN_BOARD_ALL, 0); }},
      {"restartServerSL", [&] { return wrapper->restartServerSL(); }},
      {"restartSystemSL", [&] { return wrapper->restartSystemSL(); }},
      {"getDateTimeSL", [&] { return wrapper->getDateTimeSL(text); }},
      {"setDateTimeSL", [&] { return wrapper->setDateTimeSL("2026-12-28T10:00:00Z"); }},
      {"setIPConfigSL", [&] { return wrapper->setIPConfigSL(0, "10.0.0.2", "255.255.255.0"); }},
  };
  for (const auto& method : methods) {
    SCOPED_TRACE(method.name);
    EXPECT_EQ(method.call(), korvanet_api::kNotConnected);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(value, 5);
    EXPECT_EQ(
        log.find(UniLogSeverityLevel::fatal, std::string("korvanet_api::KORVANetClientNodeWrapper::") + method.name)
            .size(),
        1u);
  }
  EXPECT_EQ(wrapper->getNrBoards(), 0);
  EXPECT_EQ(log.find(UniLogSeverityLevel::fatal, "korvanet_api::KORVANetClientNodeWrapper::getNrBoards").size(), 1u);
}

TEST_F(DeviceLibraryTest, TheFacadeReachesTheSimulatedBoardsThroughTheLocalNode) {
  auto node = std::make_shared<korvanet_api::KORVANetLocalClientNode>(0, 0);
  ASSERT_EQ(node->loadLibrary(), 6);
  int32_t boards = 0;
  ASSERT_EQ(node->initDriver(boards), 0);
  auto wrapper = KORVANetClientNodeWrapper::create(node);
  EXPECT_EQ(wrapper->getNrBoards(), 2);

  std::string key;
  ASSERT_EQ(wrapper->getBoardString(1, "", "key", key), 0);
  EXPECT_NE(key.find("BaseVersion=\"01100\""), std::string::npos) << key;
  EXPECT_NE(key.find("FeatureSet=\"00010000\""), std::string::npos) << key;
  ASSERT_EQ(wrapper->getBoardString(0, "", "key", key), 0);
  EXPECT_NE(key.find("BaseVersion=\"01000\""), std::string::npos) << key;

  std::string enclosure;
  ASSERT_EQ(wrapper->getEnclosureString(0, "", "enclosureproperties", enclosure), 0);
  EXPECT_NE(enclosure.find("<EnclosureInfo"), std::string::npos) << enclosure;

  KorvanetLog log;
  std::string text;
  const int32_t result = wrapper->getChannelString(0, "AI", 3, "NoSuchItem", text);
  ASSERT_GT(result, 0);
  const std::string code = std::to_string(result);
  const std::string errorText = node->getErrorText(result);
  EXPECT_FALSE(errorText.empty());
  EXPECT_EQ(log.find(UniLogSeverityLevel::fatal, "API Error #" + code + " " + errorText).size(), 1u);
  EXPECT_EQ(log.find(UniLogSeverityLevel::error,
                     "getParamStruct_Str(BoardID0/AI3, NoSuchItem) failed with code " + code + ".")
                .size(),
            1u);

  EXPECT_EQ(wrapper->restartServerSL(), 0);
  EXPECT_EQ(wrapper->restartSystemSL(), 0);
  EXPECT_EQ(wrapper->setDateTimeSL("2026-12-28T10:00:00Z"), 0);
  EXPECT_EQ(wrapper->setIPConfigSL(0, "10.0.0.2", "255.255.255.0"), 0);
  std::string dateTime = "stale";
  EXPECT_EQ(wrapper->getDateTimeSL(dateTime), 0);
  EXPECT_EQ(dateTime, "");
  node->deInitDriver();
}

}  // namespace
}  // namespace korvanet_test
