// The device library on this computer as a node: every request calls the
// bound entry point directly (device_api.h). Results of the library pass
// unchanged; the node answers 2 (kNotBound) itself when the entry point is
// not bound and 772 (kUnknownCommand) for a command word whose code the
// library does not serve (isDeviceCommandCode).
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "korvanet_api/if_client_node.h"

namespace korvanet_api {

class KORVANetLocalClientNode : public KORVANetIfClientNode {
 public:
  // The system model makes its local node with (0, 0); the second value
  // is kept for the shape the remote node shares and means nothing here.
  KORVANetLocalClientNode(std::int32_t nodeId, std::int32_t reserved);

  std::int32_t getNodeId() const { return nodeId_; }

  // Binds "vmpxi_api_x64.dll" (once per process) and answers its interface
  // level, 0 when it is not bound.
  std::int32_t loadLibrary();
  // Starts the driver in the simulation mode it is set to; while the
  // hardware is in use by another program (1) it tries again after a
  // second, three attempts in all. boardCount: the boards found, negative
  // when they are simulated; 0 unless the start succeeded.
  std::int32_t initDriver(std::int32_t& boardCount);
  // Stops the driver when the library is bound; always 0.
  std::int32_t deInitDriver();

  std::string getName() const override;
  // The first read starts with a 64-byte answer buffer (at least the input
  // text); a longer answer is read again with the length the library
  // reports, and later reads start with the buffer the longest answer so
  // far needed (up to 4 MiB). The XML read shares the buffer.
  std::int32_t getParamStruct_Str(const std::string& target, const std::string& item, std::string& text) override;
  std::int32_t setParamStruct_Str(const std::string& target, const std::string& item,
                                  const std::string& value) override;
  std::int32_t getParamXML_Str(const std::string& target, const std::string& item, std::string& text) override;
  std::int32_t setParamXML_Str(const std::string& target, const std::string& item, const std::string& value) override;
  std::int32_t getParam_i32(std::int32_t board, std::int32_t command, std::int32_t& value) override;
  std::int32_t setParam_i32(std::int32_t board, std::int32_t command, std::int32_t value) override;
  // The boards the last successful initDriver found (without the sign that
  // marks simulated boards).
  std::int32_t getNrBoards() override;
  std::string getErrorText(std::int32_t code) override;
  // The library is always reachable.
  bool isConnectionUsable() override;
  void connectionLost() override;

  // A local node has no server or system of its own to manage: these do
  // nothing and answer 0 (the date text comes back empty).
  std::int32_t restartServerSL() override;
  std::int32_t restartSystemSL() override;
  std::int32_t getDateTimeSL(std::string& dateTime) override;
  std::int32_t setDateTimeSL(const std::string& dateTime) override;
  std::int32_t setIPConfigSL(std::int32_t mode, const std::string& address, const std::string& netmask) override;

 private:
  std::int32_t nodeId_;
  // Written by the start and stop, read from any thread.
  std::atomic<std::int32_t> boardCount_{0};
  // Guards answerBuffer_: the answer buffer of the string and XML reads,
  // kept between them (readText in local_client_node.cpp).
  std::mutex answerLock_;
  std::vector<char> answerBuffer_;
};

// True for a command word whose code the device library serves: a CMD_ code
// of vmpxi_api_codes.h or one it serves without a name, with an argument in
// the high 16 bits only where the code takes one.
bool isDeviceCommandCode(std::int32_t command);

}  // namespace korvanet_api
