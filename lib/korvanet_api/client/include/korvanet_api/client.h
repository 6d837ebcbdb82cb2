// The explorer's network client: it finds the measurement nodes on its
// networks by UDP discovery (docs/korvanet-protocol.md), keeps them in a
// node list under one lock and tells the main window about them through
// the window's event queue. Node ids come from a pool and go back to it
// when a node is removed.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "uni/network_interfaces.h"

namespace uni {
class EventQueue;
}

namespace korvanet_api {

class KORVANetClientNode;

// The client's construction record; the main window starts from these
// defaults. It stays an aggregate in this order.
struct KORVANetClientParameters {
  // Discovery of the local networks: requests go out every second to the
  // broadcast address of each interface and to the group 224.1.1.1. The
  // address list below is asked every second in any case.
  std::int32_t discoveryEnabled = 1;
  // The base port B of discovery (UDP B), of the nodes' control ports and of
  // the log server (TCP B + 2); 0 means 9237.
  std::uint32_t basePort = 0;
  // Unicast discovery targets besides the broadcasts: nodes behind routers
  // and nodes on loopback. Only the address text is used.
  std::vector<uni::IpAddress> addresses;
  // The log server listens on TCP B + 2.
  std::int32_t logServerEnabled = 1;
  // Unused: kept so that the record fills as the window fills it.
  std::int32_t unusedFlag = 0;
  // Unused.
  std::uint8_t unusedByte = 0;
  // Unused; the client never calls it.
  void (*callback)(void*) = nullptr;
  // Passed on to discovery; nothing in it depends on the value yet.
  std::int32_t discoveryMode = 3;
  // Which identifications make list entries: 0 none, 1 answers to the
  // client's requests, 2 announcements nodes send unasked, 3 both.
  std::int32_t identificationMode = 3;
  // Unused.
  std::uint8_t unusedByte2 = 0;
  // Unused.
  std::uint64_t unusedValue = 0;
};

class KORVANetClient {
 public:
  // Event ids posted to the attached queue; node events carry the node id
  // as 4 bytes in host order.
  enum Event : std::int32_t {
    EVENT_NOP = 0,
    EVENT_ADDED = 1,
    EVENT_REMOVED = 2,
    EVENT_TAINTED = 3,
    EVENT_SYNC_CHANGED = 4,
    EVENT_DISCOVERED = 5,
    EVENT_STATE_CHANGED = 6,
    EVENT_LOG_MSG = 16,
    EVENT_LOCNODE_SCAN_FINISHED = 32,
  };

  explicit KORVANetClient(KORVANetClientParameters parameters);
  // Stops and joins the client's threads, then frees the nodes.
  ~KORVANetClient();
  KORVANetClient(const KORVANetClient&) = delete;
  KORVANetClient& operator=(const KORVANetClient&) = delete;

  // The queue must outlive the client.
  void attachEventQueue(uni::EventQueue* queue);
  // Identifications make list entries only while this is set (initially
  // not).
  void acceptIdentifications(bool accept = true);
  // Starts the log server (when the parameters enable it) and discovery;
  // 0, or the code of the socket that could not open.
  std::int32_t startClient();

  // The node stays valid until the event thread has read the removal event
  // that follows it out of the list. With claim set the node's
  // availability flag is cleared.
  KORVANetClientNode* findNode(std::uint32_t id, bool claim);
  KORVANetClientNode* getNode(std::uint32_t id);
  // The node under shared ownership, for holders that outlive the window's
  // events (the system model's command layer): it lives until the last
  // holder lets go. A node that leaves the list is disconnected, so that
  // its requests then answer 700002. Null for an id not in the list.
  std::shared_ptr<KORVANetClientNode> shareNode(std::uint32_t id, bool claim);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace korvanet_api
