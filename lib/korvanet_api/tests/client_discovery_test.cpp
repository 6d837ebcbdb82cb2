// The network client against test nodes on loopback addresses (Linux
// answers the whole of 127/8), found through the parameters' address list
// on one base port that the first node picked. Events are read from the
// queue as the main window's event thread reads them: wait, at most 4
// bytes of data, release with 0.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "korvanet_api/client.h"
#include "korvanet_api/client_node.h"
#include "korvanet_api/control_frame.h"
#include "korvanet_api/net_base.h"
#include "node_test_support.h"
#include "test_node/test_node_process.h"
#include "uni/event_queue.h"
#include "uni/socket.h"

namespace {

using korvanet_api::KORVANetClient;
using korvanet_api::KORVANetClientNode;
using korvanet_api::KORVANetClientParameters;
using korvanet_api_test::TestNode;
namespace protocol = korvanet_api::protocol;

struct Event {
  std::int32_t id = 0;
  std::uint32_t node = 0;
  bool hasNode = false;
};

// What the window's event thread does with one event.
std::optional<Event> nextEvent(uni::EventQueue& queue, int timeoutMs) {
  std::int32_t id = 0;
  std::uint32_t length = 0;
  if (queue.waitEvent(id, length, timeoutMs) < 0) return std::nullopt;
  Event event;
  event.id = id;
  if (length > 0) event.hasNode = queue.readEventData(&event.node, sizeof event.node) == 4;
  queue.releaseEvent(0);
  return event;
}

// Reads events until one with the id comes or the time is up.
std::optional<Event> waitFor(uni::EventQueue& queue, std::int32_t id, int timeoutMs,
                             std::vector<Event>* seen = nullptr) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    const auto event = nextEvent(queue, static_cast<int>(std::max<long>(1, left.count())));
    if (!event) break;
    if (seen != nullptr) seen->push_back(*event);
    if (event->id == id) return event;
  }
  return std::nullopt;
}

// A test node on one loopback address with a state file the test writes.
class Node {
 public:
  Node(const std::string& address, int port, std::vector<std::string> extra = {}) {
    char folder[] = "/tmp/korvanet_state_XXXXXX";
    folder_ = mkdtemp(folder) != nullptr ? folder : "/tmp";
    state_ = folder_ + "/state.txt";
    std::ofstream(state_).flush();
    std::vector<std::string> arguments = {"--address", address, "--port", std::to_string(port), "--state", state_};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    process_ = std::make_unique<TestNode>(arguments);
  }
  ~Node() {
    process_.reset();
    std::remove(state_.c_str());
    if (folder_ != "/tmp") ::rmdir(folder_.c_str());
  }
  int port() const { return process_->port(); }
  void setState(const std::string& lines) {
    std::ofstream out(state_ + ".new");
    out << lines;
    out.close();
    std::rename((state_ + ".new").c_str(), state_.c_str());
  }
  void stop() { process_->stop(); }
  // The discovery rounds it heard (with --record-discovery): the client's
  // requests, one frame id a round.
  std::size_t roundsHeard() const {
    std::set<std::string> ids;
    for (const std::string& line : process_->requests())
      if (line.rfind("udp discover ", 0) == 0) ids.insert(line);
    return ids.size();
  }

 private:
  std::string folder_;
  std::string state_;
  std::unique_ptr<TestNode> process_;
};

// A test's first node, at a port the system picks, on which the others and
// the client's base port follow. The client's log server listens on TCP
// port + 2, and a picked port lies among those the system hands to any
// connection: where another program holds port + 2 the client could not
// start, so such a node gives way to another.
std::unique_ptr<Node> firstNode(const std::string& address, std::vector<std::string> extra = {}) {
  for (int attempt = 1;; ++attempt) {
    auto node = std::make_unique<Node>(address, 0, extra);
    uni::TCPSocket probe(uni::socket_flags::kListener);
    probe.setLocalAddress("0.0.0.0", node->port() + 2);
    if (probe.open() == 0 || attempt == 10) return node;
  }
}

KORVANetClientParameters parametersFor(int port, std::vector<std::string> addresses, std::int32_t mode = 3) {
  std::vector<uni::IpAddress> list;
  for (const std::string& address : addresses) list.emplace_back(address);
  return {1, static_cast<std::uint32_t>(port), list, 1, 0, 0, {}, 3, mode, 0, 0};
}

struct Started {
  Started(int port, std::vector<std::string> addresses, std::int32_t mode = 3, bool accept = true)
      : client(parametersFor(port, std::move(addresses), mode)) {
    client.attachEventQueue(&queue);
    client.acceptIdentifications(accept);
    result = client.startClient();
  }
  uni::EventQueue queue;
  KORVANetClient client;
  std::int32_t result = -1;
};

// The node's own answer to a discovery request, read past the client.
std::optional<korvanet_api::NetBase> askNode(const std::string& address, int port) {
  uni::UDPSocket socket(uni::socket_flags::kReceiver | uni::socket_flags::kSender);
  socket.setLocalAddress("127.0.0.1", 0);
  socket.setRemoteAddress(address, port);
  socket.setReceiveTimeout(2000);
  if (socket.open() != 0) return std::nullopt;
  const auto request = protocol::encodeFrame({0x1234, protocol::command::kDiscover, ""});
  socket.send(request.data(), static_cast<int>(request.size()));
  std::vector<std::uint8_t> datagram(65536);
  std::string from;
  int fromPort = 0;
  const int got = socket.receiveFrom(datagram.data(), static_cast<int>(datagram.size()), from, fromPort, true);
  protocol::Frame frame;
  korvanet_api::NetBase base;
  if (got <= 0 || protocol::decodeFrame(datagram.data(), static_cast<std::size_t>(got), frame) != 0 ||
      !korvanet_api::parseNetBase(frame.payload.data(), frame.payload.size(), base))
    return std::nullopt;
  return base;
}

TEST(ClientDiscovery, TwoNodesAreAddedFollowedByTheEndOfTheFirstScan) {
  const std::unique_ptr<Node> first = firstNode("127.0.0.1");
  ASSERT_GT(first->port(), 0);
  Node second("127.0.0.2", first->port());
  ASSERT_GT(second.port(), 0);
  second.setState("Name -\n");
  Started s(first->port(), {"127.0.0.1", "127.0.0.2"});
  ASSERT_EQ(s.result, 0);

  std::vector<Event> events;
  ASSERT_TRUE(waitFor(s.queue, KORVANetClient::EVENT_LOCNODE_SCAN_FINISHED, 2500, &events));
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].id, KORVANetClient::EVENT_ADDED);
  EXPECT_EQ(events[1].id, KORVANetClient::EVENT_ADDED);
  ASSERT_TRUE(events[0].hasNode && events[1].hasNode);
  EXPECT_NE(events[0].node, events[1].node);
  EXPECT_FALSE(events[2].hasNode);

  for (const Event& event : {events[0], events[1]}) {
    KORVANetClientNode* node = s.client.getNode(event.node);
    ASSERT_NE(node, nullptr);
    const bool isFirst = node->getIpAddress() == "127.0.0.1";
    EXPECT_EQ(node->getIpAddress(), isFirst ? "127.0.0.1" : "127.0.0.2");
    EXPECT_EQ(node->getName(), isFirst ? "TestNode-7" : "[RemoteNode]");
    EXPECT_EQ(node->isSimulated(), 1);
    EXPECT_EQ(node->getState(), KORVANetClientNode::Ready);
    EXPECT_EQ(node->getSyncState(), korvanet_api::KORVANET_SYNC_IN_OUT);
    EXPECT_FALSE(node->isConnected());
  }
  EXPECT_EQ(s.client.getNode(events[0].node + events[1].node + 100), nullptr);
  // The first scan ends once only.
  EXPECT_FALSE(waitFor(s.queue, KORVANetClient::EVENT_LOCNODE_SCAN_FINISHED, 1500));
}

TEST(ClientDiscovery, ChangesOfANodeAndItsSilencePostTheirEvents) {
  const std::unique_ptr<Node> first = firstNode("127.0.0.1", {"--record-discovery"});
  Node second("127.0.0.2", first->port());
  Started s(first->port(), {"127.0.0.1", "127.0.0.2", "127.0.0.3"});
  ASSERT_EQ(s.result, 0);
  // Each event is due within a round or two of a second: the waits allow a
  // loaded machine far more, and end at the event.
  constexpr int kEventDue = 10000;
  // A node that answered none of this many rounds is gone.
  constexpr std::size_t kSilentRounds = 3;
  std::vector<Event> events;
  ASSERT_TRUE(waitFor(s.queue, KORVANetClient::EVENT_LOCNODE_SCAN_FINISHED, kEventDue, &events));
  std::uint32_t id = 0;
  for (const Event& e : events)
    if (e.hasNode && s.client.getNode(e.node) != nullptr && s.client.getNode(e.node)->getIpAddress() == "127.0.0.2")
      id = e.node;
  ASSERT_NE(id, 0u);

  second.setState("SyncState 1\n");
  auto event = waitFor(s.queue, KORVANetClient::EVENT_SYNC_CHANGED, kEventDue);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->node, id);
  EXPECT_EQ(s.client.getNode(id)->getSyncState(), korvanet_api::KORVANET_SYNC_OUT);

  second.setState("SyncState 1\nState 3\n");
  event = waitFor(s.queue, KORVANetClient::EVENT_STATE_CHANGED, kEventDue);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->node, id);
  EXPECT_EQ(s.client.getNode(id)->getState(), KORVANetClientNode::Occupied);

  // A pointer the window holds outlives the removal until the window has
  // read the removal event (the sanitizer sees a use after free).
  // The silent node is removed after its rounds without an answer, counted
  // in the client's rounds the first node heard meanwhile, not in time:
  // the round in progress, the silent ones, and the one that follows the
  // removal at once.
  KORVANetClientNode* held = s.client.findNode(id, false);
  const std::size_t heard = first->roundsHeard();
  const auto silent = std::chrono::steady_clock::now();
  second.stop();
  while (s.client.getNode(id) != nullptr && first->roundsHeard() <= heard + kSilentRounds + 2 &&
         std::chrono::steady_clock::now() - silent < 3 * std::chrono::milliseconds(kEventDue))
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(s.client.getNode(id), nullptr);
  EXPECT_LE(first->roundsHeard() - heard, kSilentRounds + 2);
  EXPECT_EQ(held->getIpAddress(), "127.0.0.2");
  event = waitFor(s.queue, KORVANetClient::EVENT_REMOVED, kEventDue);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->node, id);

  Node third("127.0.0.3", first->port());
  event = waitFor(s.queue, KORVANetClient::EVENT_ADDED, kEventDue);
  ASSERT_TRUE(event);
  ASSERT_NE(s.client.getNode(event->node), nullptr);
  EXPECT_EQ(s.client.getNode(event->node)->getIpAddress(), "127.0.0.3");
}

TEST(ClientDiscovery, WithoutNetworkDiscoveryTheAddressListIsStillAsked) {
  const std::unique_ptr<Node> node = firstNode("127.0.0.1");
  KORVANetClientParameters parameters = parametersFor(node->port(), {"127.0.0.1"});
  parameters.discoveryEnabled = 0;
  uni::EventQueue queue;
  KORVANetClient client(parameters);
  client.attachEventQueue(&queue);
  client.acceptIdentifications();
  ASSERT_EQ(client.startClient(), 0);
  EXPECT_EQ(client.startClient(), 0);
  const auto added = waitFor(queue, KORVANetClient::EVENT_ADDED, 2500);
  ASSERT_TRUE(added);
  EXPECT_EQ(client.getNode(added->node)->getIpAddress(), "127.0.0.1");
}

TEST(ClientDiscovery, AnOccupiedLogPortFailsTheStart) {
  const std::unique_ptr<Node> node = firstNode("127.0.0.1");
  uni::TCPSocket occupant(uni::socket_flags::kListener);
  occupant.setLocalAddress("0.0.0.0", node->port() + 2);
  ASSERT_EQ(occupant.open(), 0);
  Started s(node->port(), {"127.0.0.1"});
  EXPECT_EQ(s.result, 700016);
  EXPECT_FALSE(waitFor(s.queue, KORVANetClient::EVENT_ADDED, 1500));
}

TEST(ClientDiscovery, ClaimClearsTheAvailabilityAndReleaseSetsItAgain) {
  const std::unique_ptr<Node> first = firstNode("127.0.0.1");
  Started s(first->port(), {"127.0.0.1"});
  const auto added = waitFor(s.queue, KORVANetClient::EVENT_ADDED, 2500);
  ASSERT_TRUE(added);
  KORVANetClientNode* node = s.client.findNode(added->node, false);
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->release());
  EXPECT_EQ(s.client.findNode(added->node, true), node);
  EXPECT_FALSE(node->release());
  EXPECT_TRUE(node->release());
  s.client.findNode(added->node, true);
  s.client.findNode(added->node, false);
  EXPECT_FALSE(node->release());
}

TEST(ClientDiscovery, ADiscoveredNodeConnectsOnItsControlPortAndIsRenamed) {
  const std::unique_ptr<Node> first = firstNode("127.0.0.1");
  Node refusing("127.0.0.2", first->port(), {"--refuse-renames"});
  Started s(first->port(), {"127.0.0.1", "127.0.0.2"});
  std::vector<Event> events;
  ASSERT_TRUE(waitFor(s.queue, KORVANetClient::EVENT_LOCNODE_SCAN_FINISHED, 2500, &events));
  ASSERT_EQ(events.size(), 3u);
  KORVANetClientNode* node = s.client.getNode(events[0].node);
  KORVANetClientNode* other = s.client.getNode(events[1].node);
  ASSERT_TRUE(node && other);
  if (node->getIpAddress() != "127.0.0.1") std::swap(node, other);

  EXPECT_EQ(node->setName("early"), 700002);
  ASSERT_EQ(node->connect(), 0);
  EXPECT_TRUE(node->isConnected());
  EXPECT_EQ(node->setName("lab-7"), 0);
  const auto told = askNode("127.0.0.1", first->port());
  ASSERT_TRUE(told);
  EXPECT_EQ(told->name, "lab-7");
  // The next round tells the same name: nothing changed for the list.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  EXPECT_EQ(node->getName(), "lab-7");
  node->disconnect();
  EXPECT_FALSE(node->isConnected());

  ASSERT_EQ(other->connect(), 0);
  EXPECT_EQ(other->setName("lab-8"), 700021);
  EXPECT_EQ(other->getName(), "TestNode-7");
}

// A holder that shares a node (the system model's command layer) keeps it
// past its removal and past the window's reading of that event, and finds
// it closed: the list dropped it, though the node itself still answers.
TEST(ClientDiscovery, ASharedNodeOutlivesItsRemovalDisconnected) {
  const std::unique_ptr<Node> first = firstNode("127.0.0.1");
  Node quiet("127.0.0.2", first->port());
  Started s(first->port(), {"127.0.0.1", "127.0.0.2"});
  std::vector<Event> events;
  ASSERT_TRUE(waitFor(s.queue, KORVANetClient::EVENT_LOCNODE_SCAN_FINISHED, 2500, &events));
  std::shared_ptr<KORVANetClientNode> shared;
  for (const Event& e : events) {
    auto node = e.hasNode ? s.client.shareNode(e.node, false) : nullptr;
    if (node && node->getIpAddress() == "127.0.0.2") shared = node;
  }
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(s.client.shareNode(shared->getNodeId() + 100, false), nullptr);
  const std::uint32_t id = static_cast<std::uint32_t>(shared->getNodeId());
  EXPECT_EQ(s.client.shareNode(id, true).get(), shared.get());
  EXPECT_TRUE(shared->isInUse());
  ASSERT_EQ(shared->connect(), 0);
  std::string text;
  ASSERT_EQ(shared->getParamStruct_Str("System", "echo", text), 0);

  quiet.setState("Silent 1\n");
  ASSERT_TRUE(waitFor(s.queue, KORVANetClient::EVENT_REMOVED, 6000));
  EXPECT_EQ(s.client.getNode(id), nullptr);
  // Two more rounds: the list has let go of the node it retired.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_EQ(shared->getIpAddress(), "127.0.0.2");
  EXPECT_FALSE(shared->isConnected());
  EXPECT_EQ(shared->getParamStruct_Str("System", "echo", text), 700002);
}

TEST(ClientDiscovery, IdentificationsAreTakenOnlyOfTheKindsLetIn) {
  struct Case {
    const char* name;
    bool accept;
    std::int32_t mode;
    bool announcing;
    std::int32_t expected;  // 0: no node
  };
  const Case cases[] = {
      {"not accepting", false, 3, false, 0},
      {"mode none", true, 0, false, 0},
      {"answers let in", true, 1, false, KORVANetClient::EVENT_ADDED},
      {"answers kept out", true, 2, false, 0},
      {"announcements let in", true, 2, true, KORVANetClient::EVENT_DISCOVERED},
      {"announcements kept out", true, 1, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> extra;
    if (c.announcing) extra.push_back("--announce");
    const std::unique_ptr<Node> node = firstNode("127.0.0.1", extra);
    Started s(node->port(), {"127.0.0.1"}, c.mode, c.accept);
    std::vector<Event> events;
    ASSERT_TRUE(waitFor(s.queue, KORVANetClient::EVENT_LOCNODE_SCAN_FINISHED, 2500, &events));
    if (c.expected == 0) {
      EXPECT_EQ(events.size(), 1u);
      continue;
    }
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].id, c.expected);
    EXPECT_NE(s.client.getNode(events[0].node), nullptr);
  }
}

TEST(ClientDiscovery, AnAnswerNamingAnotherAddressThanItsSenderAddsNoNode) {
  const std::unique_ptr<Node> forger = firstNode("127.0.0.1", {"--forge-address", "10.0.0.9"});
  Started s(forger->port(), {"127.0.0.1"});
  std::vector<Event> events;
  ASSERT_TRUE(waitFor(s.queue, KORVANetClient::EVENT_LOCNODE_SCAN_FINISHED, 2500, &events));
  EXPECT_EQ(events.size(), 1u);
  EXPECT_FALSE(waitFor(s.queue, KORVANetClient::EVENT_ADDED, 1200));
}

TEST(ClientDiscovery, ADamagedAnswerOnTheControlConnectionTaintsTheNode) {
  const std::unique_ptr<Node> node = firstNode("127.0.0.1");
  Started s(node->port(), {"127.0.0.1"});
  const auto added = waitFor(s.queue, KORVANetClient::EVENT_ADDED, 2500);
  ASSERT_TRUE(added);
  KORVANetClientNode* found = s.client.findNode(added->node, true);
  ASSERT_EQ(found->connect(), 0);
  std::string text;
  EXPECT_EQ(found->getParamStruct_Str("BoardID0", "corrupt", text), 700019);
  const auto tainted = waitFor(s.queue, KORVANetClient::EVENT_TAINTED, 2500);
  ASSERT_TRUE(tainted);
  EXPECT_EQ(tainted->node, added->node);
  // Once per damage.
  EXPECT_FALSE(waitFor(s.queue, KORVANetClient::EVENT_TAINTED, 1500));
}

TEST(ClientDiscovery, ANodeAnnouncingInALoopPostsOneEventPerRound) {
  const std::unique_ptr<Node> node = firstNode("127.0.0.1", {"--flood", "200"});
  Started s(node->port(), {"127.0.0.1"});
  std::vector<Event> events;
  // The first round only has to come: the flooding node, under the
  // sanitizers on two busy cores, took more than 2.5 s to send it.
  ASSERT_TRUE(waitFor(s.queue, KORVANetClient::EVENT_DISCOVERED, 10000, &events));
  const auto begin = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(3000));
  // A later round may come as late as the first: it is waited for.
  constexpr auto kRoundTimeout = std::chrono::seconds(10);
  while (s.queue.queuedEvents() == 0 && std::chrono::steady_clock::now() - begin < kRoundTimeout)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::size_t queued = s.queue.queuedEvents();
  const double rounds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() + 1;
  // 200 changes a round reach the list; the queue grows by one a round.
  EXPECT_GE(queued, 1u) << "no round in " << kRoundTimeout.count() << " s";
  EXPECT_LE(static_cast<double>(queued), rounds + 1);
  while (auto event = nextEvent(s.queue, 0)) {
    if (event->id != KORVANetClient::EVENT_LOCNODE_SCAN_FINISHED) {
      EXPECT_EQ(event->id, KORVANetClient::EVENT_STATE_CHANGED);
    }
  }
}

// A TCP connection to the client's log server from one loopback address,
// as a node opens it; -1 when it could not connect.
int connectFrom(const std::string& local, int port) {
  const int handle = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  ::inet_pton(AF_INET, local.c_str(), &address.sin_addr);
  if (::bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(handle);
    return -1;
  }
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  if (::connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(handle);
    return -1;
  }
  return handle;
}

// Whether the peer closed the connection within the time.
bool closedByPeer(int handle, int timeoutMs) {
  pollfd entry{handle, POLLIN, 0};
  if (::poll(&entry, 1, timeoutMs) <= 0) return false;
  char byte = 0;
  return ::recv(handle, &byte, 1, 0) == 0;
}

TEST(ClientLogServer, KnownNodesLogThroughTheClientAndOthersAreClosed) {
  const std::unique_ptr<Node> node = firstNode("127.0.0.2");
  ASSERT_GT(node->port(), 0);
  korvanet_test::KorvanetLog log;
  Started s(node->port(), {"127.0.0.2"});
  ASSERT_EQ(s.result, 0);
  ASSERT_TRUE(waitFor(s.queue, KORVANetClient::EVENT_ADDED, 2500));

  const int stranger = connectFrom("127.0.0.9", node->port() + 2);
  ASSERT_GE(stranger, 0);
  EXPECT_TRUE(closedByPeer(stranger, 2000));
  ::close(stranger);

  const int known = connectFrom("127.0.0.2", node->port() + 2);
  ASSERT_GE(known, 0);
  const struct {
    const char* payload;
    std::uint16_t command;
  } frames[] = {
      {"<Log Severity=\"warning\">fan stopped</Log>", protocol::command::kLog},
      {"<Other/>", protocol::command::kLog},
      {"<Log Severity=\"error\">not a log frame</Log>", protocol::command::kNodeInfo},
      {"<Log Severity=\"error\">board 1 lost</Log>", protocol::command::kLog},
  };
  for (const auto& frame : frames) {
    const auto bytes = protocol::encodeFrame({1, frame.command, frame.payload});
    ASSERT_EQ(::send(known, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  }
  ASSERT_TRUE(waitFor(s.queue, KORVANetClient::EVENT_LOG_MSG, 2000));
  ASSERT_TRUE(waitFor(s.queue, KORVANetClient::EVENT_LOG_MSG, 2000));
  EXPECT_FALSE(waitFor(s.queue, KORVANetClient::EVENT_LOG_MSG, 300));
  EXPECT_EQ(log.find(UniLogSeverityLevel::warning, "[127.0.0.2] fan stopped").size(), 1u);
  EXPECT_EQ(log.find(UniLogSeverityLevel::error, "[127.0.0.2] board 1 lost").size(), 1u);
  EXPECT_TRUE(log.find(UniLogSeverityLevel::error, "not a log frame").empty());

  // A damaged frame ends the connection: its framing is lost.
  auto damaged = protocol::encodeFrame({2, protocol::command::kLog, "<Log Severity=\"info\">x</Log>"});
  damaged.back() ^= 1;
  ASSERT_EQ(::send(known, damaged.data(), damaged.size(), 0), static_cast<ssize_t>(damaged.size()));
  EXPECT_TRUE(closedByPeer(known, 2000));
  ::close(known);
}

}  // namespace
