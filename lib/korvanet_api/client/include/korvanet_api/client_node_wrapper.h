// The node facade: every request of the explorer leaves through it to the
// node it holds, the local node or a remote one. It builds the board,
// channel and enclosure targets and logs failed channel reads on the
// "KORVANET" channel. A facade without a node (made without one, or whose
// node lost its connection) logs the method's name at fatal and answers
// 700002 (kNotConnected), its out-parameters untouched. It has no lock of
// its own: the node serialises what needs it.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "korvanet_api/if_client_node.h"

namespace korvanet_api {

class KORVANetClientNodeWrapper {
 public:
  // The facade and its node in one shared allocation.
  static std::shared_ptr<KORVANetClientNodeWrapper> create(std::shared_ptr<KORVANetIfClientNode> node);
  explicit KORVANetClientNodeWrapper(std::shared_ptr<KORVANetIfClientNode> node);

  // Targets "BoardID<board>" and "BoardID<board>/<subTarget>", the board as
  // an unsigned decimal number; the out text is emptied first.
  std::int32_t getBoardString(std::int32_t board, const std::string& subTarget, const std::string& item,
                              std::string& text);
  // 700009 (kRequestFailed) without a request for a board the node does
  // not have (a negative board included).
  std::int32_t setBoardString(std::int32_t board, const std::string& subTarget, const std::string& item,
                              const std::string& value);
  // Target "BoardID<board>/<kind><channel>"; the text goes in as the
  // query's input.
  std::int32_t getChannelString(std::int32_t board, const std::string& kind, std::int32_t channel,
                                const std::string& item, std::string& text);
  // Targets "EnclosureId<enclosure>" and "EnclosureId<enclosure>/<subTarget>";
  // the out text is emptied first.
  std::int32_t getEnclosureString(std::int32_t enclosure, const std::string& subTarget, const std::string& item,
                                  std::string& text);

  std::int32_t getParamStruct_Str(const std::string& target, const std::string& item, std::string& text);
  std::int32_t setParamStruct_Str(const std::string& target, const std::string& item, const std::string& value);
  std::int32_t getParamXML_Str(const std::string& target, const std::string& item, std::string& text);
  std::int32_t setParamXML_Str(const std::string& target, const std::string& item, const std::string& value);
  std::int32_t getParam_i32(std::int32_t board, std::int32_t command, std::int32_t& value);
  std::int32_t setParam_i32(std::int32_t board, std::int32_t command, std::int32_t value);
  // The node's board count; 0 without a node (a count, not a result).
  std::int32_t getNrBoards();
  std::int32_t restartServerSL();
  std::int32_t restartSystemSL();
  std::int32_t getDateTimeSL(std::string& dateTime);
  std::int32_t setDateTimeSL(const std::string& dateTime);
  std::int32_t setIPConfigSL(std::int32_t mode, const std::string& address, const std::string& netmask);

 private:
  // The node while the facade has one; logs `method` at fatal when not.
  KORVANetIfClientNode* node(const char* method);

  std::shared_ptr<KORVANetIfClientNode> node_;
  // Set when made with a node; cleared for good when the node says its
  // connection is gone.
  std::atomic<bool> hasNode_;
};

}  // namespace korvanet_api
