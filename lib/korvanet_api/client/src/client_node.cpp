// The remote node: its request/answer step over the control connection and
// its record of what the node said about itself.
#include "korvanet_api/client_node.h"

#include <pugixml.hpp>
#include <sstream>

#include "korvanet_api/control_frame.h"
#include "korvanet_api/korvanet_codes.h"
#include "korvanet_api/korvanet_logger.h"
#include "uni/micro_time.h"
#include "uni/network_interfaces.h"
#include "uni/random.h"
#include "uni/socket.h"

namespace korvanet_api {
namespace {

constexpr int kControlTimeoutMs = 5000;
// How often a waiting receive looks at its deadline.
constexpr int kReceiveSliceMs = 100;
constexpr std::int32_t kTimedOut = interfaceCode(uni::Failure::Error);
constexpr std::int32_t kDamaged = interfaceCode(uni::Failure::Checksum);

// Straight into the text, without a stream's copy of it.
struct TextWriter : pugi::xml_writer {
  std::string text;
  void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
};

std::string toXml(const pugi::xml_document& document) {
  TextWriter out;
  document.save(out, "", pugi::format_raw | pugi::format_no_declaration);
  return std::move(out.text);
}

// <Cmd> with one child per (name, value) pair, in order.
std::string command(std::initializer_list<std::pair<const char*, std::string>> children) {
  pugi::xml_document document;
  pugi::xml_node root = document.append_child("Cmd");
  for (const auto& [name, value] : children) root.append_child(name).text().set(value.c_str());
  return toXml(document);
}

}  // namespace

struct KORVANetClientNode::Record {
  // What the node last said about itself, by discovery or on connect.
  NetBase base;
  std::int32_t enclosures = 0;
  std::vector<std::string> boards;
  std::string localAddress;
  std::string localNetMask;
};

struct KORVANetClientNode::Answer {
  // The answer's bytes, parsed in place: the document points into them.
  std::string bytes;
  pugi::xml_document document;
  pugi::xml_node rsp() const { return document.child("Rsp"); }
};

KORVANetClientNode::KORVANetClientNode(std::int32_t nodeId, std::string address, int controlPort)
    : nodeId_(nodeId),
      address_(std::move(address)),
      controlPort_(controlPort),
      socket_(std::make_unique<uni::TCPSocket>(0x0830)),
      record_(std::make_unique<Record>()) {
  std::uint64_t now = 0;
  uni::microTimeInit(now);
  record_->base.address = address_;
}

KORVANetClientNode::~KORVANetClientNode() { disconnect(); }

std::int32_t KORVANetClientNode::connect() {
  std::unique_lock<std::mutex> lock(requestLock_);
  state_.store(Starting);
  socket_->setRemoteAddress(address_, controlPort_);
  socket_->setReceiveTimeout(kReceiveSliceMs);
  socket_->setSendTimeout(kControlTimeoutMs);
  const timeval limit{kControlTimeoutMs / 1000, 0};
  const int result = socket_->connect(&limit);
  if (result != 0) {
    UNI_LOG(KORVANET, error) << "Connect to node " << address_ << ":" << controlPort_ << " failed with code "
                             << uni::toInterfaceCode(result);
    return uni::toInterfaceCode(result);
  }
  connected_.store(true);
  {
    std::lock_guard<std::mutex> recordLock(recordLock_);
    record_->localAddress = socket_->getAddressString();
    record_->localNetMask.clear();
    for (const uni::IpAddress& local : uni::getLocalIpAddresses())
      if (local.address() == record_->localAddress) record_->localNetMask = local.netmaskString();
  }
  lock.unlock();
  const std::int32_t information = readNodeInformation();
  if (information != 0) disconnect();
  return information;
}

bool KORVANetClientNode::isConnected() const { return connected_.load(); }

void KORVANetClientNode::disconnect() {
  std::lock_guard<std::mutex> lock(requestLock_);
  socket_->closeSocket();
  connected_.store(false);
}

std::int32_t KORVANetClientNode::request(std::uint16_t command, std::string payload, Answer& answer) {
  std::lock_guard<std::mutex> lock(requestLock_);
  if (!connected_.load()) return kNotConnected;
  protocol::Frame frame;
  frame.frameId = static_cast<std::uint16_t>(uni::random32());
  frame.command = command;
  frame.payload = std::move(payload);
  const auto lose = [this](std::int32_t code) {
    socket_->closeSocket();
    connected_.store(false);
    return code;
  };
  if (protocol::writeFrame(*socket_, frame) != 0) return lose(kNotConnected);
  std::uint64_t now = 0;
  const std::uint64_t deadline = uni::microTime(now) + kControlTimeoutMs * 1000ull;
  for (;;) {
    protocol::Frame reply;
    const protocol::ReadResult read = protocol::readFrame(*socket_, reply, deadline);
    if (read.code == kTimedOut && !read.midFrame) return kTimedOut;
    if (read.code == kDamaged) tainted_.store(true);
    if (read.code != 0) {
      UNI_LOG(KORVANET, error) << "Control connection to " << address_ << " closed: code " << read.code << " "
                               << uni::interfaceCodeName(read.code);
      return lose(read.code);
    }
    if (reply.frameId != frame.frameId || reply.command != (command | protocol::kAnswer)) {
      UNI_LOG(KORVANET, warning) << "Dropped frame " << reply.frameId << " command 0x" << std::hex << reply.command
                                 << " while waiting for 0x" << (command | protocol::kAnswer);
      continue;
    }
    answer.bytes = std::move(reply.payload);
    if (!answer.document.load_buffer_inplace(answer.bytes.data(), answer.bytes.size()) ||
        !answer.rsp().child("Result")) {
      UNI_LOG(KORVANET, error) << "Answer to 0x" << std::hex << command << " is no Rsp document with a Result";
      answer.document.reset();
      return interfaceCode(uni::Failure::Format);
    }
    return toInt(answer.rsp().child_value("Result"));
  }
}

std::int32_t KORVANetClientNode::readNodeInformation() {
  Answer answer;
  const std::int32_t result = request(protocol::command::kNodeInfo, command({}), answer);
  if (result != 0) return result;
  const pugi::xml_node rsp = answer.rsp();
  const pugi::xml_node base = rsp.child("NetBase");
  if (!base) return interfaceCode(uni::Failure::Format);
  std::lock_guard<std::mutex> lock(recordLock_);
  Record& record = *record_;
  const std::string address = record.base.address;
  readNetBase(base, record.base);
  if (record.base.address.empty()) record.base.address = address;
  record.enclosures = 0;
  for (pugi::xml_node e = base.child("Enclosures").child("Enclosure"); e; e = e.next_sibling("Enclosure"))
    ++record.enclosures;
  record.boards.clear();
  for (pugi::xml_node b = rsp.child("Boards").child("Board"); b; b = b.next_sibling("Board")) {
    const unsigned index = b.attribute("Index").as_uint(~0u);
    if (index > 1024) continue;
    if (record.boards.size() <= index) record.boards.resize(index + 1);
    record.boards[index] = b.text().get();
  }
  state_.store(record.base.state == Occupied ? Occupied : Ready);
  return 0;
}

std::string KORVANetClientNode::getName() const {
  return readRecord([&](const Record& r) { return r.base.name.empty() ? std::string("[RemoteNode]") : r.base.name; });
}

NetBaseChanges KORVANetClientNode::applyNetBase(const NetBase& base) {
  std::lock_guard<std::mutex> lock(recordLock_);
  NetBase& known = record_->base;
  const std::int32_t state = base.state == Occupied || base.state == Ready ? base.state : Starting;
  NetBaseChanges changes;
  changes.syncState = known.syncState != base.syncState;
  changes.state = state_.load() != state || known.name != base.name || known.versions != base.versions;
  known = base;
  state_.store(state);
  return changes;
}

std::int32_t KORVANetClientNode::getNrEnclosures() const {
  return readRecord([&](const Record& r) { return r.enclosures; });
}
std::int32_t KORVANetClientNode::isSimulated() const {
  return readRecord([&](const Record& r) { return r.base.simulated; });
}
std::int32_t KORVANetClientNode::isDhcp() const {
  return readRecord([&](const Record& r) { return r.base.dhcp; });
}
std::string KORVANetClientNode::getIpAddress() const {
  return readRecord([&](const Record& r) { return r.base.address; });
}
std::string KORVANetClientNode::getNetMask() const {
  return readRecord([&](const Record& r) { return r.base.netMask; });
}
std::string KORVANetClientNode::getHwAddress() const {
  return readRecord([&](const Record& r) { return r.base.hwAddress; });
}
KORVANetSyncState KORVANetClientNode::getSyncState() const {
  return readRecord([&](const Record& r) { return static_cast<KORVANetSyncState>(r.base.syncState); });
}
std::string KORVANetClientNode::getFirmwareVersion() const {
  return readRecord([&](const Record& r) { return r.base.firmwareVersion; });
}
std::string KORVANetClientNode::getServerVersion() const {
  return readRecord([&](const Record& r) { return r.base.serverVersion; });
}
std::string KORVANetClientNode::getBoardPropertyText(std::uint32_t board) const {
  return readRecord([&](const Record& r) { return board < r.boards.size() ? r.boards[board] : std::string(); });
}
std::string KORVANetClientNode::getLocalIpAddress() const {
  return readRecord([&](const Record& r) { return r.localAddress; });
}
std::string KORVANetClientNode::getLocalNetMask() const {
  return readRecord([&](const Record& r) { return r.localNetMask; });
}
std::int32_t KORVANetClientNode::getNrBoards() {
  return readRecord([&](const Record& r) { return static_cast<std::int32_t>(r.boards.size()); });
}

std::string KORVANetClientNode::getErrorText(std::int32_t code) {
  return code >= uni::kUniInterfaceBase ? uni::interfaceCodeName(code) : std::string();
}

std::int32_t KORVANetClientNode::setName(const std::string& name) {
  Answer answer;
  const std::int32_t result = request(protocol::command::kRename, command({{"Name", name}}), answer);
  if (result == 0) {
    std::lock_guard<std::mutex> lock(recordLock_);
    record_->base.name = name;
  }
  return result;
}

std::int32_t KORVANetClientNode::getParamStruct_Str(const std::string& target, const std::string& item,
                                                    std::string& text) {
  Answer answer;
  const std::int32_t result =
      request(protocol::command::kStructRead, command({{"Target", target}, {"Item", item}, {"Value", text}}), answer);
  if (result <= 0 && answer.rsp()) text = answer.rsp().child_value("Value");
  return result;
}

std::int32_t KORVANetClientNode::setParamStruct_Str(const std::string& target, const std::string& item,
                                                    const std::string& value) {
  Answer answer;
  return request(protocol::command::kStructWrite, command({{"Target", target}, {"Item", item}, {"Value", value}}),
                 answer);
}

std::int32_t KORVANetClientNode::getParamXML_Str(const std::string& target, const std::string& item,
                                                 std::string& text) {
  Answer answer;
  const std::int32_t result =
      request(protocol::command::kXmlRead, command({{"Target", target}, {"Item", item}, {"Value", text}}), answer);
  if (result <= 0 && answer.rsp()) text = answer.rsp().child_value("Value");
  return result;
}

std::int32_t KORVANetClientNode::setParamXML_Str(const std::string& target, const std::string& item,
                                                 const std::string& value) {
  Answer answer;
  return request(protocol::command::kXmlWrite, command({{"Target", target}, {"Item", item}, {"Value", value}}), answer);
}

std::int32_t KORVANetClientNode::getParam_i32(std::int32_t board, std::int32_t code, std::int32_t& value) {
  Answer answer;
  const std::int32_t result = request(
      protocol::command::kIntRead, command({{"Board", std::to_string(board)}, {"Code", std::to_string(code)}}), answer);
  if (result <= 0 && answer.rsp()) value = toInt(answer.rsp().child_value("Value"));
  return result;
}

std::int32_t KORVANetClientNode::setParam_i32(std::int32_t board, std::int32_t code, std::int32_t value) {
  Answer answer;
  return request(
      protocol::command::kIntWrite,
      command({{"Board", std::to_string(board)}, {"Code", std::to_string(code)}, {"Value", std::to_string(value)}}),
      answer);
}

std::int32_t KORVANetClientNode::restartServerSL() {
  Answer answer;
  return request(protocol::command::kRestartServer, command({}), answer);
}

std::int32_t KORVANetClientNode::restartSystemSL() {
  Answer answer;
  return request(protocol::command::kReboot, command({}), answer);
}

std::int32_t KORVANetClientNode::getDateTimeSL(std::string& dateTime) {
  Answer answer;
  const std::int32_t result = request(protocol::command::kGetDateTime, command({}), answer);
  if (result == 0) dateTime = answer.rsp().child_value("DateTime");
  return result;
}

std::int32_t KORVANetClientNode::setDateTimeSL(const std::string& dateTime) {
  pugi::xml_document document;
  document.append_child("Cmd").append_child("DateTime").text().set(dateTime.c_str());
  Answer answer;
  return request(protocol::command::kSetDateTime, toXml(document), answer);
}

std::int32_t KORVANetClientNode::setIPConfigSL(std::int32_t mode, const std::string& address,
                                               const std::string& netmask) {
  pugi::xml_document document;
  pugi::xml_node config = document.append_child("Cmd").append_child("IPConfig");
  const std::string hwAddress = getHwAddress();
  if (!hwAddress.empty()) config.append_child("hw-addr").text().set(hwAddress.c_str());
  config.append_child("mode").text().set(std::to_string(mode).c_str());
  config.append_child("address").text().set(address.c_str());
  config.append_child("netmask").text().set(netmask.c_str());
  Answer answer;
  if (isConnected()) return request(protocol::command::kIpConfig, toXml(document), answer);
  return multicastIpConfig(toXml(document));
}

std::int32_t KORVANetClientNode::multicastIpConfig(const std::string& payload) {
  // A node whose address is wrong for this network is reached by the group
  // on every local interface; only the node with the hardware address
  // takes it, and answers the sender directly.
  protocol::Frame frame;
  frame.frameId = static_cast<std::uint16_t>(uni::random32());
  frame.command = protocol::command::kIpConfig;
  frame.payload = payload;
  const std::vector<std::uint8_t> bytes = protocol::encodeFrame(frame);
  std::vector<std::unique_ptr<uni::UDPSocket>> senders;
  uni::SocketSet set;
  for (const uni::IpAddress& local : uni::getLocalIpAddresses()) {
    auto sender = std::make_unique<uni::UDPSocket>(0x0420);
    sender->setLocalAddress(local.address(), 0);
    sender->setRemoteAddress(protocol::kConfigGroup, controlPort_);
    if (sender->open() != 0 || sender->send(bytes.data(), static_cast<int>(bytes.size())) <= 0) {
      UNI_LOG(KORVANET, warning) << "IP configuration not sent from " << local.address();
      continue;
    }
    set.add(sender.get());
    senders.push_back(std::move(sender));
  }
  std::uint64_t now = 0;
  const std::uint64_t deadline = uni::microTime(now) + kControlTimeoutMs * 1000ull;
  std::vector<std::uint8_t> datagram(65536);
  while (!senders.empty() && uni::microTime(now) < deadline) {
    const std::uint64_t left = deadline - now;
    const timeval limit{static_cast<time_t>(left / 1000000), static_cast<suseconds_t>(left % 1000000)};
    uni::Socket* ready = nullptr;
    if (set.wait(&ready, &limit) != 0) break;
    std::string from;
    int port = 0;
    const int got = ready->receiveFrom(datagram.data(), static_cast<int>(datagram.size()), from, port, true);
    protocol::Frame reply;
    if (got <= 0 || protocol::decodeFrame(datagram.data(), static_cast<std::size_t>(got), reply) != 0 ||
        reply.frameId != frame.frameId || reply.command != (frame.command | protocol::kAnswer))
      continue;
    Answer answer;
    if (!answer.document.load_buffer(reply.payload.data(), reply.payload.size()) || !answer.rsp().child("Result"))
      continue;
    return toInt(answer.rsp().child_value("Result"));
  }
  UNI_LOG(KORVANET, error) << "No node answered the IP configuration for " << getHwAddress();
  return kTimedOut;
}

}  // namespace korvanet_api
