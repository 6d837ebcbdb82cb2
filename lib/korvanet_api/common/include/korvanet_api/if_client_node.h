// The operations every node offers the explorer, whether the device library
// on this computer or a networked node: string and XML properties, numeric
// commands, the board count and the node's system requests. Results are the
// device library's codes, passed on unchanged, or the node library's own
// (korvanet_codes.h). A read writes its out text only when the result is 0
// or negative.
#pragma once
#include <cstdint>
#include <string>

namespace korvanet_api {

class KORVANetIfClientNode {
 public:
  virtual ~KORVANetIfClientNode() = default;

  virtual std::string getName() const = 0;

  // The text goes in as the input of the query and comes back as its answer.
  virtual std::int32_t getParamStruct_Str(const std::string& target, const std::string& item, std::string& text) = 0;
  virtual std::int32_t setParamStruct_Str(const std::string& target, const std::string& item,
                                          const std::string& value) = 0;
  virtual std::int32_t getParamXML_Str(const std::string& target, const std::string& item, std::string& text) = 0;
  virtual std::int32_t setParamXML_Str(const std::string& target, const std::string& item,
                                       const std::string& value) = 0;
  virtual std::int32_t getParam_i32(std::int32_t board, std::int32_t command, std::int32_t& value) = 0;
  virtual std::int32_t setParam_i32(std::int32_t board, std::int32_t command, std::int32_t value) = 0;

  // The number of boards the node has (never negative).
  virtual std::int32_t getNrBoards() = 0;

  // The text the node gives for one of its result codes.
  virtual std::string getErrorText(std::int32_t code) = 0;

  // Whether requests can still reach the node; a node asked after a failed
  // request that says no is told so through connectionLost.
  virtual bool isConnectionUsable() = 0;
  virtual void connectionLost() = 0;

  virtual std::int32_t restartServerSL() = 0;
  virtual std::int32_t restartSystemSL() = 0;
  virtual std::int32_t getDateTimeSL(std::string& dateTime) = 0;
  // dateTime: ISO 8601 in UTC.
  virtual std::int32_t setDateTimeSL(const std::string& dateTime) = 0;
  virtual std::int32_t setIPConfigSL(std::int32_t mode, const std::string& address, const std::string& netmask) = 0;
};

}  // namespace korvanet_api
