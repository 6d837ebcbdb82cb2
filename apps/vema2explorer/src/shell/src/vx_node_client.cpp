// The node library's network client behind the window's client interface.
#include "shell/vx_node_client.h"

#include "korvanet_api/client.h"
#include "korvanet_api/client_node.h"

namespace {

// Passes each call straight on to the library's client and adds no state or checks of its own, so
// results and failures are the library's.
class NetworkClient : public VxNodeClient {
 public:
  explicit NetworkClient(const korvanet_api::KORVANetClientParameters& parameters) : client_(parameters) {}

  void attachEventQueue(uni::EventQueue* queue) override { client_.attachEventQueue(queue); }
  void acceptIdentifications(bool accept) override { client_.acceptIdentifications(accept); }
  std::int32_t startClient() override { return client_.startClient(); }
  korvanet_api::KORVANetClientNode* findNode(std::uint32_t id, bool claim) override {
    return client_.findNode(id, claim);
  }
  korvanet_api::KORVANetClientNode* getNode(std::uint32_t id) override { return client_.getNode(id); }
  // Unlike findNode and getNode, which answer bare pointers, this hands the caller a share in the
  // node's ownership.
  std::shared_ptr<korvanet_api::KORVANetClientNode> shareNode(std::uint32_t id, bool claim) override {
    return client_.shareNode(id, claim);
  }

 private:
  // Held by value: the library's client lives exactly as long as this wrapper.
  korvanet_api::KORVANetClient client_;
};

}  // namespace

// The only way to get a NetworkClient, whose type is hidden in this source; callers see just the
// interface.
std::unique_ptr<VxNodeClient> makeNetworkClient(const korvanet_api::KORVANetClientParameters& parameters) {
  return std::make_unique<NetworkClient>(parameters);
}
