// The window tests' network client: it posts the events a test names into
// the window's queue, about nodes of the node library's own class whose
// self-description the test sets as discovery sets it.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "korvanet_api/client_node.h"
#include "korvanet_api/net_base.h"
#include "shell/vx_node_client.h"
#include "uni/event_queue.h"

namespace shell_test {

using korvanet_api::KORVANetClientNode;

// A node of the node library's class whose name the script may also set
// empty (the class itself names an unnamed node "[RemoteNode]").
class ScriptedNode : public KORVANetClientNode {
 public:
  ScriptedNode(std::uint32_t id, int controlPort)
      : KORVANetClientNode(static_cast<std::int32_t>(id), "127.0.0.1", controlPort) {}
  void setNameOverride(std::string name) {
    std::lock_guard<std::mutex> lock(lock_);
    override_ = true;
    name_ = std::move(name);
  }
  std::string getName() const override {
    {
      std::lock_guard<std::mutex> lock(lock_);
      if (override_) return name_;
    }
    return KORVANetClientNode::getName();
  }

 private:
  mutable std::mutex lock_;
  bool override_ = false;
  std::string name_;
};

struct NodeLook {
  std::string name = "Lab";
  std::int32_t state = KORVANetClientNode::Ready;
  std::int32_t sync = 0;
  bool simulated = false;
  bool emptyName = false;
};

// The window's client: its nodes are set by the test, its events posted
// when the test says so. The window's thread reads the nodes while the
// test changes them.
class ScriptedClient : public VxNodeClient {
 public:
  void attachEventQueue(uni::EventQueue* queue) override { queue_ = queue; }
  void acceptIdentifications(bool) override {}
  std::int32_t startClient() override {
    started = true;
    return 0;
  }
  KORVANetClientNode* findNode(std::uint32_t id, bool claim) override {
    std::lock_guard<std::mutex> lock(lock_);
    const auto found = nodes_.find(id);
    if (found == nodes_.end()) return nullptr;
    if (claim) found->second->setInUse();
    return found->second.get();
  }
  KORVANetClientNode* getNode(std::uint32_t id) override { return findNode(id, false); }
  std::shared_ptr<KORVANetClientNode> shareNode(std::uint32_t id, bool claim) override {
    std::lock_guard<std::mutex> lock(lock_);
    const auto found = nodes_.find(id);
    if (found == nodes_.end()) return nullptr;
    if (claim) found->second->setInUse();
    return found->second;
  }

  // The node as discovery would describe it; its control connection goes
  // to `port` (0: nothing answers).
  void setNode(std::uint32_t id, const NodeLook& look, int port = 0) {
    std::shared_ptr<ScriptedNode> node;
    {
      std::lock_guard<std::mutex> lock(lock_);
      auto& held = nodes_[id];
      if (!held) held = std::make_shared<ScriptedNode>(id, port);
      node = held;
    }
    korvanet_api::NetBase base;
    base.name = look.name;
    base.address = "127.0.0.1";
    base.netMask = "255.0.0.0";
    base.state = look.state;
    base.syncState = look.sync;
    base.simulated = look.simulated ? 1 : 0;
    base.controlPort = port;
    node->applyNetBase(base);
    if (look.emptyName) node->setNameOverride("");
  }
  void dropNode(std::uint32_t id) {
    std::lock_guard<std::mutex> lock(lock_);
    nodes_.erase(id);
  }
  void post(std::int32_t event, std::uint32_t id) { queue_->postEvent(event, &id, sizeof id); }
  void postWithoutNode(std::int32_t event) { queue_->postEvent(event, nullptr, 0); }

  std::atomic<bool> started{false};

  // From then until the client goes, its own thread posts the events of
  // node 7 in a loop, as a busy network does.
  void keepPosting(std::vector<std::int32_t> events) {
    poster_ = std::thread([this, events] {
      while (!stopPosting_) {
        for (std::int32_t event : events) post(event, 7);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  }
  // As the node library's client does: its threads end before it goes.
  ~ScriptedClient() override {
    stopPosting_ = true;
    if (poster_.joinable()) poster_.join();
  }

 private:
  std::atomic<bool> stopPosting_{false};
  std::thread poster_;
  uni::EventQueue* queue_ = nullptr;
  std::mutex lock_;
  std::map<std::uint32_t, std::shared_ptr<ScriptedNode>> nodes_;
};

}  // namespace shell_test
