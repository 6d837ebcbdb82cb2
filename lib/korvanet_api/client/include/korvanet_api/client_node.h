// A networked measurement node: every request is one frame over the node's
// control connection (docs/korvanet-protocol.md), answered by a frame of
// the same id and command; the node's self-description is read once after
// connect and kept. Requests are serialised: one is in flight at a time.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "korvanet_api/if_client_node.h"
#include "korvanet_api/net_base.h"
#include "korvanet_api/sync_state.h"

namespace uni {
class TCPSocket;
}

namespace korvanet_api {

class KORVANetClientNode : public KORVANetIfClientNode {
 public:
  // The node's scan state, as its self-description names it.
  enum State : std::int32_t { Starting = 1, Occupied = 3, Ready = 5 };

  // Aimed at a node without discovery.
  KORVANetClientNode(std::int32_t nodeId, std::string address, int controlPort);
  ~KORVANetClientNode() override;

  // Opens the control connection (giving up after 5 s: 700008) and reads
  // the node's information. A connect failure -n answers 700000 + n.
  std::int32_t connect();
  bool isConnected() const;
  void disconnect();
  void setInUse() { inUse_.store(true); }
  // Makes the node available again; answers whether it already was.
  bool release() { return !inUse_.exchange(false); }
  bool isInUse() const { return inUse_.load(); }
  // Takes what a discovery datagram said about the node; answers which of
  // its parts changed.
  NetBaseChanges applyNetBase(const NetBase& base);
  // Whether an answer failed its digest check since the last call: the
  // connection carried damaged or forged frames.
  bool takeTainted() { return tainted_.exchange(false); }

  std::int32_t getNodeId() const { return nodeId_; }
  std::int32_t getNrEnclosures() const;
  std::int32_t isSimulated() const;
  std::int32_t isDhcp() const;
  std::string getIpAddress() const;
  std::string getNetMask() const;
  std::string getHwAddress() const;
  // Renames the node; 700021 when the node refuses.
  std::int32_t setName(const std::string& name);
  std::int32_t getState() const { return state_.load(); }
  KORVANetSyncState getSyncState() const;
  std::string getFirmwareVersion() const;
  std::string getServerVersion() const;
  // Empty for an index that is not below the board count.
  std::string getBoardPropertyText(std::uint32_t board) const;
  // This computer's address towards the node, and its mask.
  std::string getLocalIpAddress() const;
  std::string getLocalNetMask() const;

  // "[RemoteNode]" while the node has told no name.
  std::string getName() const override;
  std::int32_t getParamStruct_Str(const std::string& target, const std::string& item, std::string& text) override;
  std::int32_t setParamStruct_Str(const std::string& target, const std::string& item,
                                  const std::string& value) override;
  std::int32_t getParamXML_Str(const std::string& target, const std::string& item, std::string& text) override;
  std::int32_t setParamXML_Str(const std::string& target, const std::string& item, const std::string& value) override;
  std::int32_t getParam_i32(std::int32_t board, std::int32_t command, std::int32_t& value) override;
  std::int32_t setParam_i32(std::int32_t board, std::int32_t command, std::int32_t value) override;
  std::int32_t getNrBoards() override;
  std::string getErrorText(std::int32_t code) override;
  bool isConnectionUsable() override { return isConnected(); }
  void connectionLost() override { disconnect(); }
  std::int32_t restartServerSL() override;
  std::int32_t restartSystemSL() override;
  std::int32_t getDateTimeSL(std::string& dateTime) override;
  std::int32_t setDateTimeSL(const std::string& dateTime) override;
  // A node that is not connected gets it by multicast; 0 only when it
  // answered within the control time-out, else 700009.
  std::int32_t setIPConfigSL(std::int32_t mode, const std::string& address, const std::string& netmask) override;

 private:
  struct Record;
  struct Answer;

  // Sends one request and waits for its answer; the answer's Result or a
  // transport code.
  std::int32_t request(std::uint16_t command, std::string payload, Answer& answer);
  std::int32_t readNodeInformation();
  std::int32_t multicastIpConfig(const std::string& payload);
  // Runs read on the record under its lock and answers what it answers.
  template <typename Read>
  auto readRecord(Read read) const {
    std::lock_guard<std::mutex> lock(recordLock_);
    return read(*record_);
  }

  const std::int32_t nodeId_;
  const std::string address_;
  const int controlPort_;
  // One request at a time; guards socket_ use.
  std::mutex requestLock_;
  std::unique_ptr<uni::TCPSocket> socket_;
  std::atomic<bool> connected_{false};
  std::atomic<bool> inUse_{false};
  std::atomic<bool> tainted_{false};
  std::atomic<std::int32_t> state_{Starting};
  // Guards record_, which readers copy from.
  mutable std::mutex recordLock_;
  std::unique_ptr<Record> record_;
};

}  // namespace korvanet_api
