// The network client: one discovery thread sends a request round every
// second and reads the answers and announcements in between; the node list
// and its events are kept under one lock. Events of a node are gathered
// during a round and at most one per node is posted at the round's end, so
// a node that announces itself in a loop cannot grow the window's queue.
#include "korvanet_api/client.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <map>
#include <mutex>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>

#include "korvanet_api/client_node.h"
#include "korvanet_api/control_frame.h"
#include "korvanet_api/korvanet_codes.h"
#include "korvanet_api/korvanet_logger.h"
#include "korvanet_api/net_base.h"
#include "uni/event_queue.h"
#include "uni/micro_time.h"
#include "uni/net_if_monitor.h"
#include "uni/random.h"
#include "uni/socket.h"
#include "uni/thread.h"

namespace korvanet_api {
namespace {

constexpr std::uint64_t kRoundMicroseconds = 1000000;
// A node that answered none of this many rounds is gone.
constexpr std::uint64_t kSilentRounds = 3;
constexpr int kIdentifyAnswers = 1;
constexpr int kIdentifyAnnouncements = 2;
constexpr int kLogPortOffset = 2;
// A log frame that started must be whole within this time.
constexpr std::uint64_t kLogFrameMicroseconds = 2000000;

}  // namespace

struct KORVANetClient::Impl {
  struct Entry {
    std::shared_ptr<KORVANetClientNode> node;
    std::string key;
    std::uint64_t lastRound = 0;
    // Pending events, posted at the end of a round, one per round.
    std::int32_t pendingFirst = 0;
    bool pendingSync = false;
    bool pendingState = false;
    bool pendingTainted = false;
  };

  // Removed nodes wait here until the removal event has been read.
  struct Retired {
    std::shared_ptr<KORVANetClientNode> node;
    std::uint64_t round = 0;
  };

  class Discovery : public uni::Thread {
   public:
    explicit Discovery(Impl& impl) : uni::Thread("KORVANetDiscovery", true), impl_(impl) {}
    ~Discovery() override { stop(); }

   protected:
    void run() override { impl_.discover(*this); }

   private:
    Impl& impl_;
  };

  class LogServer : public uni::Thread {
   public:
    explicit LogServer(Impl& impl) : uni::Thread("KORVANetLogServer", true), impl_(impl) {}
    ~LogServer() override { stop(); }

   protected:
    void run() override { impl_.serveLogs(*this); }

   private:
    Impl& impl_;
  };

  // Marks the interface list stale when an address comes, goes or
  // changes, so that discovery follows a cable plugged in later.
  struct InterfaceWatch : uni::IfNetIfNotifications {
    void notifyNetIfChange(std::uint32_t, int) override { changed.store(true); }
    std::atomic<bool> changed{true};
  };

  explicit Impl(KORVANetClientParameters p) : parameters(std::move(p)) {
    basePort = parameters.basePort == 0 ? protocol::kDefaultBasePort : static_cast<int>(parameters.basePort);
    std::uint64_t now = 0;
    uni::microTimeInit(now);
  }

  void post(std::int32_t event, const std::uint32_t* id) {
    uni::EventQueue* target = queue.load();
    if (target == nullptr) return;
    target->postEvent(event, id, id != nullptr ? sizeof *id : 0);
  }

  std::int32_t openSockets();
  void discover(uni::Thread& thread);
  void sendRound();
  void send(const std::vector<std::uint8_t>& bytes, const std::vector<std::string>& targets);
  void take(const std::uint8_t* bytes, int size, const std::string& from);
  void endRound();
  bool isKnownAddress(const std::string& address);
  void serveLogs(uni::Thread& thread);
  // False when the connection is to be closed.
  bool readLog(uni::TCPSocket& connection);

  KORVANetClientParameters parameters;
  int basePort = protocol::kDefaultBasePort;
  std::atomic<uni::EventQueue*> queue{nullptr};
  std::atomic<bool> accept{false};

  std::mutex listLock;
  std::map<std::uint32_t, Entry> nodes;
  std::vector<Retired> retired;
  uni::IdPool ids;
  std::uint64_t round = 0;
  // Frame ids of this and the previous round's requests.
  std::uint16_t requestIds[2] = {0, 0};

  uni::UDPSocket requests{uni::socket_flags::kReceiver | uni::socket_flags::kSender | uni::socket_flags::kBroadcast};
  uni::UDPSocket announcements{uni::socket_flags::kReceiver | uni::socket_flags::kReuseAddress};
  bool listening = false;
  bool started = false;
  std::shared_ptr<InterfaceWatch> watch = std::make_shared<InterfaceWatch>();
  uni::NetIfMonitor monitor;
  // Read on the discovery thread only.
  uni::IpAddressList interfaces;
  uni::TCPSocket logListener{uni::socket_flags::kListener | uni::socket_flags::kReuseAddress};
  std::unique_ptr<Discovery> discovery;
  std::unique_ptr<LogServer> logServer;
};

std::int32_t KORVANetClient::Impl::openSockets() {
  requests.setLocalAddress("0.0.0.0", 0);
  if (const int result = requests.open(); result != 0) {
    UNI_LOG(KORVANET, error) << "Discovery socket not opened: code " << uni::toInterfaceCode(result);
    return uni::toInterfaceCode(result);
  }
  announcements.setLocalAddress("0.0.0.0", basePort);
  announcements.setRemoteAddress(protocol::kConfigGroup, basePort);
  listening = announcements.open() == 0;
  monitor.setReceiver(watch);
  try {
    monitor.start();
  } catch (const std::runtime_error& refused) {
    UNI_LOG(KORVANET, warning) << refused.what() << " Discovery reads the interfaces every round.";
  }
  if (!listening) UNI_LOG(KORVANET, warning) << "Node announcements on UDP port " << basePort << " cannot be heard";
  return 0;
}

void KORVANetClient::Impl::sendRound() {
  protocol::Frame frame;
  frame.frameId = static_cast<std::uint16_t>(uni::random32());
  frame.command = protocol::command::kDiscover;
  requestIds[1] = requestIds[0];
  requestIds[0] = frame.frameId;
  const std::vector<std::uint8_t> bytes = protocol::encodeFrame(frame);
  std::vector<std::string> targets;
  for (const uni::IpAddress& address : parameters.addresses)
    if (!address.isEmpty()) targets.push_back(address.address());
  if (parameters.discoveryEnabled == 0) {
    send(bytes, targets);
    return;
  }
  // Without the monitor the list is read every round.
  if (watch->changed.exchange(false) || !monitor.isRegistered()) {
    interfaces = uni::getLocalIpAddresses();
    UNI_LOG(KORVANET, debug) << "Discovery on " << uni::ipAddressListToString(interfaces);
  }
  send(bytes, targets);
  // Loopback carries no broadcast; the address list reaches nodes there.
  // The broadcast leaves by its subnet's interface; the group request is
  // sent out of each interface in turn.
  for (const uni::IpAddress& local : interfaces) {
    const std::uint32_t value = uni::inetAddr(local.address());
    if (local.netmask() == 0 || local.address().rfind("127.", 0) == 0) continue;
    in_addr out{};
    out.s_addr = value;
    if (::setsockopt(requests.handle(), IPPROTO_IP, IP_MULTICAST_IF, &out, sizeof out) != 0)
      UNI_LOG(KORVANET, debug) << "No group requests from " << local.address();
    send(bytes, {uni::ipToString(value | ~local.netmask()), protocol::kConfigGroup});
  }
}

void KORVANetClient::Impl::send(const std::vector<std::uint8_t>& bytes, const std::vector<std::string>& targets) {
  for (const std::string& target : targets) {
    requests.setRemoteAddress(target, basePort);
    if (requests.send(bytes.data(), static_cast<int>(bytes.size())) <= 0)
      UNI_LOG(KORVANET, debug) << "Discovery request to " << target << " not sent";
  }
}

void KORVANetClient::Impl::take(const std::uint8_t* bytes, int size, const std::string& from) {
  protocol::Frame frame;
  if (const std::int32_t code = protocol::decodeFrame(bytes, static_cast<std::size_t>(size), frame); code != 0) {
    UNI_LOG(KORVANET, warning) << "Dropped a discovery datagram from " << from << ": " << uni::interfaceCodeName(code);
    return;
  }
  const bool answer = frame.command == (protocol::command::kDiscover | protocol::kAnswer);
  const bool announcement = frame.command == protocol::command::kAnnounce;
  if (!answer && !announcement) return;
  if (answer && frame.frameId != requestIds[0] && frame.frameId != requestIds[1]) {
    UNI_LOG(KORVANET, warning) << "Dropped a discovery answer from " << from << " to no request of this client";
    return;
  }
  NetBase base;
  if (!parseNetBase(frame.payload.data(), frame.payload.size(), base)) {
    UNI_LOG(KORVANET, warning) << "Dropped a discovery datagram from " << from << " without a NetBase";
    return;
  }
  // A datagram naming another host than its sender could point a node's
  // control connection anywhere.
  if (base.address != from) {
    UNI_LOG(KORVANET, warning) << "Dropped a discovery datagram from " << from << " naming the address "
                               << base.address;
    return;
  }
  if (!accept.load()) return;
  const int kind = answer ? kIdentifyAnswers : kIdentifyAnnouncements;
  if ((parameters.identificationMode & kind) == 0) return;
  if (base.controlPort == 0) base.controlPort = basePort;
  const std::string key =
      base.hwAddress.empty() ? base.address + ":" + std::to_string(base.controlPort) : base.hwAddress;

  std::lock_guard<std::mutex> lock(listLock);
  auto found = std::find_if(nodes.begin(), nodes.end(), [&](const auto& item) { return item.second.key == key; });
  if (found == nodes.end()) {
    const std::uint32_t id = ids.acquire();
    Entry entry;
    entry.node = std::make_shared<KORVANetClientNode>(static_cast<std::int32_t>(id), base.address, base.controlPort);
    entry.node->applyNetBase(base);
    entry.key = key;
    entry.lastRound = round;
    entry.pendingFirst = answer ? EVENT_ADDED : EVENT_DISCOVERED;
    nodes.emplace(id, std::move(entry));
    UNI_LOG(KORVANET, info) << "Node " << id << " found at " << base.address << " (" << key << ")";
    return;
  }
  Entry& entry = found->second;
  entry.lastRound = round;
  const NetBaseChanges changes = entry.node->applyNetBase(base);
  entry.pendingSync = entry.pendingSync || changes.syncState;
  entry.pendingState = entry.pendingState || changes.state;
}

void KORVANetClient::Impl::endRound() {
  std::vector<std::pair<std::int32_t, std::uint32_t>> events;
  // Freed after the lock: a node's end waits for its request in flight.
  std::vector<Retired> freed;
  // Disconnected after the lock for the same reason: a holder that shares
  // the node finds it closed rather than talking to a node the list dropped.
  std::vector<std::shared_ptr<KORVANetClientNode>> dropped;
  {
    std::lock_guard<std::mutex> lock(listLock);
    uni::EventQueue* target = queue.load();
    // The event thread has read every event posted before the last round:
    // the removals among them are read too.
    const bool drained = target == nullptr || target->queuedEvents() == 0;
    const auto kept = std::partition(retired.begin(), retired.end(),
                                     [&](const Retired& r) { return !drained || r.round + 1 >= round; });
    std::move(kept, retired.end(), std::back_inserter(freed));
    retired.erase(kept, retired.end());
    for (auto it = nodes.begin(); it != nodes.end();) {
      Entry& entry = it->second;
      const std::uint32_t id = it->first;
      if (round >= entry.lastRound + kSilentRounds) {
        UNI_LOG(KORVANET, info) << "Node " << id << " (" << entry.key << ") is silent and removed";
        retired.push_back({entry.node, round});
        dropped.push_back(entry.node);
        ids.release(id);
        events.emplace_back(EVENT_REMOVED, id);
        it = nodes.erase(it);
        continue;
      }
      entry.pendingTainted = entry.node->takeTainted() || entry.pendingTainted;
      if (entry.pendingFirst != 0) {
        events.emplace_back(entry.pendingFirst, id);
        entry.pendingFirst = 0;
        entry.pendingSync = entry.pendingState = false;
      } else if (entry.pendingTainted) {
        events.emplace_back(EVENT_TAINTED, id);
        entry.pendingTainted = false;
      } else if (entry.pendingSync) {
        events.emplace_back(EVENT_SYNC_CHANGED, id);
        entry.pendingSync = false;
      } else if (entry.pendingState) {
        events.emplace_back(EVENT_STATE_CHANGED, id);
        entry.pendingState = false;
      }
      ++it;
    }
  }
  for (const std::shared_ptr<KORVANetClientNode>& node : dropped) node->disconnect();
  for (const auto& [event, id] : events) post(event, &id);
}

void KORVANetClient::Impl::discover(uni::Thread& thread) {
  uni::SocketSet set;
  set.add(&requests);
  if (listening) set.add(&announcements);
  std::vector<std::uint8_t> datagram(65536);
  std::uint64_t now = 0;
  std::uint64_t roundEnd = uni::microTime(now);
  while (thread.state() != uni::Thread::Stopping) {
    uni::microTime(now);
    if (now >= roundEnd) {
      if (roundEnd != 0 && round > 0) endRound();
      if (round == 1) post(EVENT_LOCNODE_SCAN_FINISHED, nullptr);
      ++round;
      sendRound();
      roundEnd = now + kRoundMicroseconds;
    }
    // Short waits, so that a stop is seen soon.
    const std::uint64_t left = std::min<std::uint64_t>(roundEnd - now, 100000);
    const timeval limit{0, static_cast<suseconds_t>(left)};
    uni::Socket* ready = nullptr;
    if (set.wait(&ready, &limit) != 0 || ready == nullptr) continue;
    std::string from;
    int port = 0;
    const int got = ready->receiveFrom(datagram.data(), static_cast<int>(datagram.size()), from, port, true);
    if (got > 0) take(datagram.data(), got, from);
  }
}

bool KORVANetClient::Impl::isKnownAddress(const std::string& address) {
  std::lock_guard<std::mutex> lock(listLock);
  return std::any_of(nodes.begin(), nodes.end(),
                     [&](const auto& item) { return item.second.node->getIpAddress() == address; });
}

bool KORVANetClient::Impl::readLog(uni::TCPSocket& connection) {
  std::uint64_t now = 0;
  protocol::Frame frame;
  const protocol::ReadResult read = protocol::readFrame(connection, frame, uni::microTime(now) + kLogFrameMicroseconds);
  const std::string peer = connection.getRemoteAddressString();
  if (read.code != 0) {
    if (read.code != kNotConnected)
      UNI_LOG(KORVANET, warning) << "Log connection from " << peer << " closed: " << uni::interfaceCodeName(read.code);
    return false;
  }
  if (frame.command != protocol::command::kLog) {
    UNI_LOG(KORVANET, warning) << "Dropped frame 0x" << std::hex << frame.command << " on the log connection from "
                               << peer;
    return true;
  }
  pugi::xml_document document;
  const pugi::xml_node log =
      document.load_buffer(frame.payload.data(), frame.payload.size()) ? document.child("Log") : pugi::xml_node();
  if (!log) {
    UNI_LOG(KORVANET, warning) << "Dropped a log frame from " << peer << " that is no Log document";
    return true;
  }
  BOOST_LOG_SEV(unilogger_KORVANET::get(), uni::log::severityFromName(log.attribute("Severity").value()))
      << "[" << peer << "] " << log.text().get();
  post(EVENT_LOG_MSG, nullptr);
  return true;
}

void KORVANetClient::Impl::serveLogs(uni::Thread& thread) {
  std::vector<std::unique_ptr<uni::TCPSocket>> connections;
  while (thread.state() != uni::Thread::Stopping) {
    uni::SocketSet set;
    set.add(&logListener);
    for (const auto& connection : connections) set.add(connection.get());
    const timeval limit{0, 100000};
    uni::Socket* ready = nullptr;
    if (set.wait(&ready, &limit) != 0 || ready == nullptr) continue;
    if (ready == &logListener) {
      auto connection = std::make_unique<uni::TCPSocket>();
      if (connection->accept(&logListener) != 0) continue;
      const std::string peer = connection->getRemoteAddressString();
      // Only nodes of the list may write into the explorer's log.
      if (!isKnownAddress(peer) || connections.size() >= uni::SocketSet::kMaxHandles - 1) {
        UNI_LOG(KORVANET, warning) << "Log connection from " << peer << " refused: no known node";
        continue;
      }
      connection->setReceiveTimeout(100);
      connections.push_back(std::move(connection));
      continue;
    }
    for (auto it = connections.begin(); it != connections.end(); ++it)
      if (it->get() == ready) {
        if (!readLog(**it)) connections.erase(it);
        break;
      }
  }
}

KORVANetClient::KORVANetClient(KORVANetClientParameters parameters)
    : impl_(std::make_unique<Impl>(std::move(parameters))) {}

KORVANetClient::~KORVANetClient() {
  impl_->logServer.reset();
  impl_->discovery.reset();
}

void KORVANetClient::attachEventQueue(uni::EventQueue* queue) { impl_->queue.store(queue); }

void KORVANetClient::acceptIdentifications(bool accept) { impl_->accept.store(accept); }

std::int32_t KORVANetClient::startClient() {
  if (impl_->started) return 0;
  if (impl_->parameters.logServerEnabled != 0) {
    impl_->logListener.setLocalAddress("0.0.0.0", impl_->basePort + kLogPortOffset);
    if (const int result = impl_->logListener.open(); result != 0) {
      UNI_LOG(KORVANET, error) << "Log server not listening on TCP port " << impl_->basePort + kLogPortOffset
                               << ": code " << uni::toInterfaceCode(result);
      return uni::toInterfaceCode(result);
    }
  }
  if (const std::int32_t result = impl_->openSockets(); result != 0) return result;
  impl_->started = true;
  if (impl_->parameters.logServerEnabled != 0) {
    impl_->logServer = std::make_unique<Impl::LogServer>(*impl_);
    impl_->logServer->start();
  }
  impl_->discovery = std::make_unique<Impl::Discovery>(*impl_);
  impl_->discovery->start();
  return 0;
}

KORVANetClientNode* KORVANetClient::findNode(std::uint32_t id, bool claim) {
  std::lock_guard<std::mutex> lock(impl_->listLock);
  const auto found = impl_->nodes.find(id);
  if (found == impl_->nodes.end()) return nullptr;
  if (claim) found->second.node->setInUse();
  return found->second.node.get();
}

KORVANetClientNode* KORVANetClient::getNode(std::uint32_t id) { return findNode(id, false); }

std::shared_ptr<KORVANetClientNode> KORVANetClient::shareNode(std::uint32_t id, bool claim) {
  std::lock_guard<std::mutex> lock(impl_->listLock);
  const auto found = impl_->nodes.find(id);
  if (found == impl_->nodes.end()) return nullptr;
  if (claim) found->second.node->setInUse();
  return found->second.node;
}

}  // namespace korvanet_api
