// What the main window asks of its network client: the client's event
// queue, its start and the nodes it knows. The program's client is the
// node library's; the window's tests put a client of scripted events in
// its place through the same construction call.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

namespace uni {
class EventQueue;
}

namespace korvanet_api {
class KORVANetClientNode;
struct KORVANetClientParameters;
}  // namespace korvanet_api

class VxNodeClient {
 public:
  virtual ~VxNodeClient() = default;
  // The queue outlives the client.
  virtual void attachEventQueue(uni::EventQueue* queue) = 0;
  virtual void acceptIdentifications(bool accept) = 0;
  virtual std::int32_t startClient() = 0;
  // Valid until the event thread has read the removal event that follows
  // the node out of the list.
  virtual korvanet_api::KORVANetClientNode* findNode(std::uint32_t id, bool claim) = 0;
  virtual korvanet_api::KORVANetClientNode* getNode(std::uint32_t id) = 0;
  // For holders that outlive the window's events (the system model).
  virtual std::shared_ptr<korvanet_api::KORVANetClientNode> shareNode(std::uint32_t id, bool claim) = 0;
};

using VxNodeClientFactory =
    std::function<std::unique_ptr<VxNodeClient>(const korvanet_api::KORVANetClientParameters& parameters)>;

// The node library's network client with these parameters.
std::unique_ptr<VxNodeClient> makeNetworkClient(const korvanet_api::KORVANetClientParameters& parameters);
