// A node that writes down every request it is sent, one line each, and
// answers from a table keyed by the same line; a request without an entry
// answers 0 and leaves its text. getNrBoards answers `boards`.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "exq/korva_node_util_wrapper.h"
#include "korvanet_api/if_client_node.h"

namespace exq_test {

struct Answer {
  std::int32_t result = 0;
  std::string text;
};

class RecordingNode : public korvanet_api::KORVANetIfClientNode {
 public:
  // Lines: "get <target> <item>", "set <target> <item> <value>", "getXML ...",
  // "setXML ...", "geti32 <board> <command>", "seti32 <board> <command>
  // <value>", "restartServer", "restartSystem", "getDateTime",
  // "setDateTime <text>", "setIPConfig <mode> <address> <netmask>".
  std::vector<std::string> requests;
  // Answers by request line (getNrBoards is not recorded).
  std::map<std::string, Answer> answers;
  std::int32_t boards = 4;

  std::string getName() const override { return "recording"; }
  std::int32_t getParamStruct_Str(const std::string& target, const std::string& item, std::string& text) override {
    return answer("get " + target + " " + item, &text);
  }
  std::int32_t setParamStruct_Str(const std::string& target, const std::string& item,
                                  const std::string& value) override {
    return answer("set " + target + " " + item + " " + value, nullptr);
  }
  std::int32_t getParamXML_Str(const std::string& target, const std::string& item, std::string& text) override {
    return answer("getXML " + target + " " + item, &text);
  }
  std::int32_t setParamXML_Str(const std::string& target, const std::string& item, const std::string& value) override {
    return answer("setXML " + target + " " + item + " " + value, nullptr);
  }
  std::int32_t getParam_i32(std::int32_t board, std::int32_t command, std::int32_t& value) override {
    std::string text;
    const std::int32_t result = answer("geti32 " + std::to_string(board) + " " + std::to_string(command), &text);
    if (!text.empty()) value = std::stoi(text);
    return result;
  }
  std::int32_t setParam_i32(std::int32_t board, std::int32_t command, std::int32_t value) override {
    return answer("seti32 " + std::to_string(board) + " " + std::to_string(command) + " " + std::to_string(value),
                  nullptr);
  }
  std::int32_t getNrBoards() override { return boards; }
  std::string getErrorText(std::int32_t) override { return {}; }
  bool isConnectionUsable() override { return true; }
  void connectionLost() override {}
  std::int32_t restartServerSL() override { return answer("restartServer", nullptr); }
  std::int32_t restartSystemSL() override { return answer("restartSystem", nullptr); }
  std::int32_t getDateTimeSL(std::string& dateTime) override { return answer("getDateTime", &dateTime); }
  std::int32_t setDateTimeSL(const std::string& dateTime) override {
    return answer("setDateTime " + dateTime, nullptr);
  }
  std::int32_t setIPConfigSL(std::int32_t mode, const std::string& address, const std::string& netmask) override {
    return answer("setIPConfig " + std::to_string(mode) + " " + address + " " + netmask, nullptr);
  }

 private:
  std::int32_t answer(std::string line, std::string* text) {
    const auto entry = answers.find(line);
    requests.push_back(std::move(line));
    if (entry == answers.end()) return 0;
    if (text && !entry->second.text.empty()) *text = entry->second.text;
    return entry->second.result;
  }
};

// A command layer bound to `node` and attached.
inline std::shared_ptr<exq::KorvaNodeUtilWrapper> attachedLayer(const std::shared_ptr<RecordingNode>& node) {
  auto layer = exq::KorvaNodeUtilWrapper::create();
  layer->attachNode(node);
  layer->setAttached(true);
  return layer;
}

}  // namespace exq_test
