// The project's loopback test node: it speaks the node protocol of
// docs/korvanet-protocol.md on 127.0.0.1 from a small in-memory model (two
// boards, one enclosure, a name, versions, a date) and, on request, answers
// late, with a wrong digest, cut off mid-frame or with an announced payload
// of a gigabyte. It prints "PORT <n>" once it listens and writes every
// request it receives to the record file as "0x<command> <payload>".
//
//   korvanet_test_node --record FILE [--port N] [--address A] [--refuse-renames]
//                      [--held] [--deaf] [--document-bytes N] [--state FILE]
//                      [--announce] [--forge-address A] [--answer-settings N]
//                      [--listed [--unlisted-board N]] [--late-gate FILE]
//                      [--record-discovery]
//
// --address is its loopback address (127.0.0.1 by default). It answers
// discovery requests on UDP at its port with its NetBase; the --state file,
// read at every request, overrides lines "SyncState N", "State N",
// "Name X" ("-" for none) and "Silent 1" (no answer). --announce sends one announcement (0x1002) to
// the group at start and to every address that asked; --forge-address
// names another address in its NetBase than its own; --flood N answers
// every request with N announcements whose State changes each time.
//
// --answer-settings N answers the IP configuration and the date setting
// with result N (a node refusing them); a refused date is not taken.
//
// --listed makes its enclosure a KORVA-Rack-8 of the installed listing with
// its two boards in slots 2 and 3, each answering its "key" with a KEY of
// the listing (otherwise "value of key", as any unknown item);
// --unlisted-board N leaves board N (0 or 1) a KORVA-5212 the listing does
// not know, which answers its "key" as any unknown item.
//
// --record-discovery records each discovery request it receives as
// "udp discover <frame id>" (a client sends one a round).
//
// --document-bytes pads board 0's property document to about N bytes (a
// comment inside it), so that a benchmark reads as much as from a library.
//
// On UDP at the same port it takes the IP configuration sent to the group
// 224.1.1.1 when it names its hardware address, and answers the sender
// (recorded as "udp 0x13bb <payload>"); --deaf leaves the group unanswered.
//
// Enclosure 0 ("EnclosureId0") answers its "enclosureproperties" and "key"
// with documents that describe the enclosure it announces.
//
// Structure-string reads of these items do the odd things: "echo" answers
// the value it got, "late" answers after 6 s, "corrupt" answers with one
// digest byte changed, "cut" sends half of its answer and closes, "huge"
// announces a 1 GiB payload, "close" closes without an answer. With
// --late-gate, "late" answers once FILE exists instead (at most a minute).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "korvanet_api/control_frame.h"
#include "uni/micro_time.h"
#include "uni/socket.h"

namespace {

namespace protocol = korvanet_api::protocol;
namespace command = korvanet_api::protocol::command;

struct Options {
  std::string record;
  int port = 0;
  bool refuseRenames = false;
  int settingsAnswer = 0;
  bool held = false;
  bool deaf = false;
  std::size_t documentBytes = 0;
  std::string address = "127.0.0.1";
  std::string stateFile;
  bool announce = false;
  std::string forgeAddress;
  int flood = 0;
  // Its enclosure and boards are of the installed listing (a KORVA-Rack-8
  // with two boards in slots 2 and 3) and each board answers its "key", as a
  // node's device library does.
  bool listed = false;
  // With `listed`, the board that is none of the listing's; -1 for none.
  int unlistedBoard = -1;
  // "late" answers once this file exists rather than after 6 s.
  std::string lateGate;
  bool recordDiscovery = false;
};

constexpr const char* kHwAddress = "02:00:5e:10:00:07";

// Guards the record file, written by the control and the group thread.
std::mutex recordLock;
// Guards the model, renamed by the control thread and told by discovery.
std::mutex modelLock;
std::ofstream record;

void note(const std::string& line) {
  std::lock_guard<std::mutex> lock(recordLock);
  record << line << std::endl;
}

std::string boardProperties(const char* name, int serial, int slot) {
  return std::string("<Properties><BoardInfo><BoardName>") + name + "</BoardName><SerialNumber>" +
         std::to_string(serial) +
         "</SerialNumber></BoardInfo><SystemInfo><EnclosureInfo><EnclosureID>0</EnclosureID></EnclosureInfo><SlotNo>" +
         std::to_string(slot) + "</SlotNo></SystemInfo></Properties>";
}

// The listing's enclosure and the listing keys of the two boards, for
// --listed.
constexpr const char* kListedEnclosureProperties =
    "<Properties><EnclosureInfo><Name>KORVA-Rack-8</Name><SerialNumber>E-501</SerialNumber>"
    "<UserSlotCnt>8</UserSlotCnt></EnclosureInfo></Properties>";
constexpr const char* kListedEnclosureKey = "<KEY EncName=\"01000080\"/>";
constexpr const char* kListedBoardKeys[] = {
    "<KEY BaseModel=\"02000001\" BaseVersion=\"01000\" ConModel=\"FFFFFFFF\" FeatureSet=\"00000000\"/>",
    "<KEY BaseModel=\"02000001\" BaseVersion=\"01100\" ConModel=\"FFFFFFFF\" FeatureSet=\"00010000\"/>"};

struct Model {
  std::string name = "TestNode-7";
  std::string dateTime = "2026-12-27T21:30:00Z";
  // As a device library describes its boards: the name, the serial number
  // and the place in the node's enclosure.
  std::vector<std::string> boards = {boardProperties("KORVA-4312", 1001, 1), boardProperties("KORVA-5212", 1002, 2)};
  std::map<std::pair<int, int>, int> integers;
};

constexpr const char* kEnclosureProperties =
    "<Properties><EnclosureInfo><Name>Rack</Name><SerialNumber>E-500</SerialNumber>"
    "<UserSlotCnt>2</UserSlotCnt></EnclosureInfo></Properties>";
constexpr const char* kEnclosureKey = "<KEY EncName=\"01FFFFF0\"/>";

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

std::string answer(int result, const char* valueName = nullptr, const std::string& value = "") {
  // A document goes as CDATA, which neither side escapes; a text that
  // would end the section goes as character data. The CDATA answer is
  // written straight (the same text the document tree would give), so that
  // a long document is copied once, not into a tree and out again.
  if (valueName != nullptr && value.find('<') != std::string::npos && value.find("]]>") == std::string::npos) {
    const std::string name = valueName;
    std::string text = "<Rsp><Result>" + std::to_string(result) + "</Result><" + name + "><![CDATA[";
    text.reserve(text.size() + value.size() + 16 + name.size());
    text += value;
    text += "]]></" + name + "></Rsp>";
    return text;
  }
  pugi::xml_document document;
  pugi::xml_node rsp = document.append_child("Rsp");
  rsp.append_child("Result").text().set(result);
  if (valueName != nullptr) rsp.append_child(valueName).text().set(value.c_str());
  return toXml(document);
}

// Lines "key value" of the state file; empty when there is none.
std::map<std::string, std::string> readState(const Options& options) {
  std::map<std::string, std::string> state;
  if (options.stateFile.empty()) return state;
  std::ifstream in(options.stateFile);
  for (std::string key, value; in >> key >> value;) state[key] = value;
  return state;
}

std::string hwAddress(const Options& options) {
  // One hardware address per loopback address, so that two nodes differ.
  return std::string(kHwAddress).substr(0, 15) + options.address.substr(options.address.rfind('.') + 1);
}

void appendNetBase(pugi::xml_node parent, const Model& model, const Options& options,
                   std::map<std::string, std::string> state) {
  pugi::xml_node base = parent.append_child("NetBase");
  const auto value = [&](const char* key, const std::string& fallback) {
    const auto found = state.find(key);
    return found == state.end() ? fallback : found->second;
  };
  const std::pair<const char*, std::string> fields[] = {
      {"Name", value("Name", model.name) == "-" ? std::string() : value("Name", model.name)},
      {"HwAddr", options.address == "127.0.0.1" ? std::string(kHwAddress) : hwAddress(options)},
      {"Address", options.forgeAddress.empty() ? options.address : options.forgeAddress},
      {"NetMask", "255.0.0.0"},
      {"Dhcp", "1"},
      {"Simulated", "1"},
      {"State", value("State", options.held ? "3" : "5")},
      {"SyncState", value("SyncState", "2")}};
  for (const auto& [name, value] : fields) base.append_child(name).text().set(value.c_str());
  pugi::xml_node versions = base.append_child("Versions");
  versions.append_attribute("Server") = "3.4.1";
  versions.append_attribute("Api") = "2.0.0";
  versions.append_attribute("Driver") = "1.9.3";
  versions.append_attribute("Firmware") = "FW 7.2";
  versions.append_attribute("ControlPort") = options.port;
  versions.append_attribute("BoardCount") = static_cast<unsigned>(model.boards.size());
  pugi::xml_node enclosure = base.append_child("Enclosures").append_child("Enclosure");
  enclosure.append_attribute("Serial") = "E-500";
  enclosure.append_attribute("Name") = "Rack";
  enclosure.append_attribute("Slots") = 2;
  for (std::size_t i = 0; i < model.boards.size(); ++i) {
    pugi::xml_node slot = enclosure.append_child("Slot");
    slot.append_attribute("Board") = static_cast<unsigned>(i);
    slot.append_attribute("Serial") = static_cast<unsigned>(1001 + i);
  }
}

std::string nodeInformation(const Model& model, const Options& options) {
  pugi::xml_document document;
  pugi::xml_node rsp = document.append_child("Rsp");
  rsp.append_child("Result").text().set(0);
  appendNetBase(rsp, model, options, readState(options));
  pugi::xml_node boards = rsp.append_child("Boards");
  for (std::size_t i = 0; i < model.boards.size(); ++i) {
    pugi::xml_node board = boards.append_child("Board");
    board.append_attribute("Index") = static_cast<unsigned>(i);
    board.append_child(pugi::node_cdata).set_value(model.boards[i].c_str());
  }
  return toXml(document);
}

bool sendBytes(uni::TCPSocket& socket, const std::vector<std::uint8_t>& bytes, std::size_t count) {
  return socket.send(bytes.data(), static_cast<int>(count)) == static_cast<int>(count);
}

// Answers one request; false when the connection is to end.
bool serve(uni::TCPSocket& socket, const protocol::Frame& request, Model& model, const Options& options) {
  pugi::xml_document document;
  document.load_buffer(request.payload.data(), request.payload.size());
  const pugi::xml_node cmd = document.child("Cmd");
  std::string payload;
  std::string item = cmd.child_value("Item");
  switch (request.command) {
    case command::kNodeInfo:
      payload = nodeInformation(model, options);
      break;
    case command::kStructRead: {
      const std::string target = cmd.child_value("Target");
      if (item == "boardproperties" && target.rfind("BoardID", 0) == 0) {
        const std::size_t board = std::stoul(target.substr(7));
        payload = board < model.boards.size() ? answer(0, "Value", model.boards[board]) : answer(5);
      } else if (options.listed && item == "key" && target.rfind("BoardID", 0) == 0 &&
                 std::stoul(target.substr(7)) != static_cast<std::size_t>(options.unlistedBoard)) {
        const std::size_t board = std::stoul(target.substr(7));
        payload = board < std::size(kListedBoardKeys) ? answer(0, "Value", kListedBoardKeys[board]) : answer(5);
      } else if (target == "EnclosureId0" && (item == "enclosureproperties" || item == "key")) {
        if (options.listed)
          payload = answer(0, "Value", item == "key" ? kListedEnclosureKey : kListedEnclosureProperties);
        else
          payload = answer(0, "Value", item == "key" ? kEnclosureKey : kEnclosureProperties);
      } else {
        payload = answer(0, "Value", item == "echo" ? cmd.child_value("Value") : "value of " + item);
      }
      break;
    }
    case command::kXmlRead:
      payload = answer(0, "Value", "<Xml>" + item + "</Xml>");
      break;
    case command::kStructWrite:
    case command::kXmlWrite:
    case command::kRestartServer:
    case command::kReboot:
      payload = answer(0);
      break;
    case command::kIpConfig:
      payload = answer(options.settingsAnswer);
      break;
    case command::kIntRead: {
      const auto found = model.integers.find({std::atoi(cmd.child_value("Board")), std::atoi(cmd.child_value("Code"))});
      payload = answer(0, "Value", std::to_string(found == model.integers.end() ? 42 : found->second));
      break;
    }
    case command::kIntWrite:
      model.integers[{std::atoi(cmd.child_value("Board")), std::atoi(cmd.child_value("Code"))}] =
          std::atoi(cmd.child_value("Value"));
      payload = answer(0);
      break;
    case command::kRename:
      if (options.refuseRenames) {
        payload = answer(700021);
      } else {
        model.name = cmd.child_value("Name");
        payload = answer(0);
      }
      break;
    case command::kGetDateTime:
      payload = answer(0, "DateTime", model.dateTime);
      break;
    case command::kSetDateTime:
      if (options.settingsAnswer == 0) model.dateTime = cmd.child_value("DateTime");
      payload = answer(options.settingsAnswer);
      break;
    default:
      payload = answer(700020);
      item.clear();
  }
  if (request.command != command::kStructRead) item.clear();
  if (item == "close") return false;
  if (item == "late") {
    if (options.lateGate.empty()) {
      std::this_thread::sleep_for(std::chrono::seconds(6));
    } else {
      // Held until the test lets it go, at most a minute.
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
      while (!std::ifstream(options.lateGate) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  protocol::Frame reply{request.frameId, static_cast<std::uint16_t>(request.command | protocol::kAnswer),
                        std::move(payload)};
  if (item != "corrupt" && item != "huge" && item != "cut") return protocol::writeFrame(socket, reply) == 0;
  std::vector<std::uint8_t> bytes = protocol::encodeFrame(reply);
  if (item == "corrupt") bytes.back() ^= 0x01;
  if (item == "huge") {
    const std::uint32_t gigabyte = 1u << 30;
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<std::uint8_t>(gigabyte >> (8 * i));
    return sendBytes(socket, bytes, protocol::kHeaderSize + 16);
  }
  if (item == "cut") {
    sendBytes(socket, bytes, bytes.size() / 2);
    return false;
  }
  return sendBytes(socket, bytes, bytes.size());
}

void serveGroup(uni::UDPSocket& group, const Options& options) {
  std::vector<std::uint8_t> datagram(65536);
  for (;;) {
    std::string from;
    int port = 0;
    const int got = group.receiveFrom(datagram.data(), static_cast<int>(datagram.size()), from, port, true);
    protocol::Frame request;
    if (got <= 0 || protocol::decodeFrame(datagram.data(), static_cast<std::size_t>(got), request) != 0) continue;
    note("udp 0x" +
         [&] {
           std::ostringstream hex;
           hex << std::hex << request.command;
           return hex.str();
         }() +
         " " + request.payload);
    pugi::xml_document document;
    document.load_buffer(request.payload.data(), request.payload.size());
    const std::string target = document.child("Cmd").child("IPConfig").child_value("hw-addr");
    if (options.deaf || request.command != command::kIpConfig || target != kHwAddress) continue;
    uni::UDPSocket sender(0x0020);
    sender.setRemoteAddress(from, port);
    const auto bytes = protocol::encodeFrame(
        {request.frameId, static_cast<std::uint16_t>(request.command | protocol::kAnswer), answer(0)});
    if (sender.open() == 0) sender.send(bytes.data(), static_cast<int>(bytes.size()));
  }
}

std::vector<std::uint8_t> discoveryFrame(std::uint16_t frameId, std::uint16_t command, const Model& model,
                                         const Options& options, std::map<std::string, std::string> state) {
  pugi::xml_document document;
  {
    std::lock_guard<std::mutex> lock(modelLock);
    appendNetBase(document, model, options, std::move(state));
  }
  return protocol::encodeFrame({frameId, command, toXml(document)});
}

// Answers discovery requests on the node's own address, as long as the
// state file does not silence it.
void serveDiscovery(uni::UDPSocket& socket, const Model& model, const Options& options) {
  const std::uint16_t announce = command::kAnnounce;
  if (options.announce) {
    socket.setRemoteAddress(protocol::kConfigGroup, options.port);
    const auto bytes = discoveryFrame(0, announce, model, options, readState(options));
    socket.send(bytes.data(), static_cast<int>(bytes.size()));
  }
  std::vector<std::uint8_t> datagram(65536);
  for (;;) {
    std::string from;
    int port = 0;
    const int got = socket.receiveFrom(datagram.data(), static_cast<int>(datagram.size()), from, port, true);
    protocol::Frame request;
    if (got <= 0 || protocol::decodeFrame(datagram.data(), static_cast<std::size_t>(got), request) != 0 ||
        request.command != command::kDiscover)
      continue;
    if (options.recordDiscovery) note("udp discover " + std::to_string(request.frameId));
    auto state = readState(options);
    if (state["Silent"] == "1") continue;
    socket.setRemoteAddress(from, port);
    for (int i = 0; i < options.flood; ++i) {
      state["State"] = i % 2 == 0 ? "3" : "5";
      const auto bytes = discoveryFrame(0, announce, model, options, state);
      socket.send(bytes.data(), static_cast<int>(bytes.size()));
    }
    if (options.flood > 0) continue;
    const std::uint16_t reply = options.announce ? announce : command::kDiscover | protocol::kAnswer;
    const auto bytes = discoveryFrame(options.announce ? 0 : request.frameId, reply, model, options, state);
    socket.send(bytes.data(), static_cast<int>(bytes.size()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--record" && i + 1 < argc) {
      options.record = argv[++i];
    } else if (argument == "--port" && i + 1 < argc) {
      options.port = std::atoi(argv[++i]);
    } else if (argument == "--answer-settings" && i + 1 < argc) {
      options.settingsAnswer = std::atoi(argv[++i]);
    } else if (argument == "--refuse-renames") {
      options.refuseRenames = true;
    } else if (argument == "--held") {
      options.held = true;
    } else if (argument == "--deaf") {
      options.deaf = true;
    } else if (argument == "--address" && i + 1 < argc) {
      options.address = argv[++i];
    } else if (argument == "--state" && i + 1 < argc) {
      options.stateFile = argv[++i];
    } else if (argument == "--forge-address" && i + 1 < argc) {
      options.forgeAddress = argv[++i];
    } else if (argument == "--flood" && i + 1 < argc) {
      options.flood = std::atoi(argv[++i]);
    } else if (argument == "--listed") {
      options.listed = true;
    } else if (argument == "--unlisted-board" && i + 1 < argc) {
      options.unlistedBoard = std::atoi(argv[++i]);
    } else if (argument == "--record-discovery") {
      options.recordDiscovery = true;
    } else if (argument == "--late-gate" && i + 1 < argc) {
      options.lateGate = argv[++i];
    } else if (argument == "--announce") {
      options.announce = true;
    } else if (argument == "--document-bytes" && i + 1 < argc) {
      options.documentBytes = static_cast<std::size_t>(std::atol(argv[++i]));
    } else {
      std::fprintf(stderr, "korvanet_test_node: unknown argument %s\n", argument.c_str());
      return 2;
    }
  }
  uni::TCPSocket listener(0x0140);
  listener.setLocalAddress(options.address, options.port);
  if (listener.open() != 0) {
    std::fprintf(stderr, "korvanet_test_node: cannot listen on port %d\n", options.port);
    return 1;
  }
  options.port = listener.getLocalPort();
  // Bound before the port is told, so that the first request is answered.
  static uni::UDPSocket discovery(0x0130);
  discovery.setLocalAddress(options.address, options.port);
  if (discovery.open() != 0) {
    std::fprintf(stderr, "korvanet_test_node: cannot answer discovery on port %d\n", options.port);
    return 1;
  }
  // The group is joined before the port is told too: a client that sends
  // the IP configuration at once must find a member.
  static uni::UDPSocket group(0x0110);
  group.setLocalAddress(options.address, options.port);
  group.setRemoteAddress(protocol::kConfigGroup, options.port);
  if (group.open() != 0) {
    std::fprintf(stderr, "korvanet_test_node: cannot join the group\n");
    return 1;
  }
  record.open(options.record, std::ios::app);
  std::printf("PORT %d\n", options.port);
  std::fflush(stdout);
  std::thread(serveGroup, std::ref(group), options).detach();
  static Model model;
  if (options.listed)
    model.boards = {boardProperties("KORVA-4130-LV", 1001, 2), boardProperties("KORVA-4130-LV", 1002, 3)};
  if (options.listed && options.unlistedBoard >= 0 && options.unlistedBoard < 2)
    model.boards[static_cast<std::size_t>(options.unlistedBoard)] =
        boardProperties("KORVA-5212", 1002, options.unlistedBoard + 2);
  std::string& first = model.boards[0];
  if (options.documentBytes > first.size() + 7)
    first.insert(first.size() - std::strlen("</Properties>"),
                 "<!--" + std::string(options.documentBytes - first.size() - 7, 'p') + "-->");
  std::thread(serveDiscovery, std::ref(discovery), std::cref(model), options).detach();
  std::uint64_t now = 0;
  uni::microTimeInit(now);
  for (;;) {
    uni::TCPSocket connection;
    connection.setReceiveTimeout(100);
    if (connection.accept(&listener) != 0) continue;
    for (;;) {
      protocol::Frame request;
      std::uint64_t deadline = 0;
      uni::microTime(deadline);
      deadline += 3600ull * 1000000;
      if (protocol::readFrame(connection, request, deadline).code != 0) break;
      std::ostringstream line;
      line << "0x" << std::hex << request.command << " " << request.payload;
      note(line.str());
      std::unique_lock<std::mutex> lock(modelLock);
      if (!serve(connection, request, model, options)) break;
    }
  }
}
