// The remote node through the facade, against the project's test node
// started as a child process on a loopback port: the node's record after
// connect, every request of the protocol as it reaches the node, and the
// failures a user meets when a node is slow, damaged, refusing or gone.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "korvanet_api/client_node.h"
#include "korvanet_api/client_node_wrapper.h"
#include "test_node/test_node_process.h"
#include "uni/socket.h"

namespace {

using korvanet_api::KORVANetClientNode;
using korvanet_api::KORVANetClientNodeWrapper;
using korvanet_api_test::TestNode;

// The node's control time-out: a request, a connect and an IP
// configuration each give up after it.
constexpr long kControlTimeoutMs = 5000;
// A blocking connect the kernel gives up on after its six SYN retries
// (1 + 2 + 4 + 8 + 16 + 32 + 64 s).
constexpr long kKernelConnectGiveUpMs = 127000;

struct Connected {
  explicit Connected(const TestNode& testNode)
      : node(std::make_shared<KORVANetClientNode>(7, "127.0.0.1", testNode.port())),
        facade(KORVANetClientNodeWrapper::create(node)) {}
  std::shared_ptr<KORVANetClientNode> node;
  std::shared_ptr<KORVANetClientNodeWrapper> facade;
};

long millisecondsSince(std::chrono::steady_clock::time_point begin) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count());
}

TEST(RemoteNode, ConnectReadsTheNodesRecord) {
  TestNode testNode;
  Connected c(testNode);
  EXPECT_EQ(c.node->getState(), KORVANetClientNode::Starting);
  ASSERT_EQ(c.node->connect(), 0);
  EXPECT_TRUE(c.node->isConnected());
  EXPECT_EQ(c.node->getState(), KORVANetClientNode::Ready);
  EXPECT_EQ(c.node->getName(), "TestNode-7");
  EXPECT_EQ(c.node->getNrBoards(), 2);
  EXPECT_EQ(c.facade->getNrBoards(), 2);
  EXPECT_EQ(c.node->getNrEnclosures(), 1);
  EXPECT_EQ(c.node->getBoardPropertyText(1),
            "<Properties><BoardInfo><BoardName>KORVA-5212</BoardName><SerialNumber>1002</SerialNumber></BoardInfo>"
            "<SystemInfo><EnclosureInfo><EnclosureID>0</EnclosureID></EnclosureInfo><SlotNo>2</SlotNo></SystemInfo>"
            "</Properties>");
  EXPECT_EQ(c.node->getBoardPropertyText(2), "");
  EXPECT_EQ(c.node->getServerVersion(), "3.4.1");
  EXPECT_EQ(c.node->getFirmwareVersion(), "FW 7.2");
  EXPECT_EQ(c.node->getLocalIpAddress(), "127.0.0.1");
  EXPECT_EQ(c.node->getLocalNetMask(), "255.0.0.0");
  EXPECT_EQ(c.node->getIpAddress(), "127.0.0.1");
  EXPECT_EQ(c.node->getNetMask(), "255.0.0.0");
  EXPECT_EQ(c.node->getHwAddress(), "02:00:5e:10:00:07");
  EXPECT_EQ(c.node->isDhcp(), 1);
  EXPECT_EQ(c.node->isSimulated(), 1);
  EXPECT_EQ(c.node->getSyncState(), korvanet_api::KORVANET_SYNC_IN_OUT);
  EXPECT_EQ(testNode.lastRequest(), "0x1110 <Cmd/>");

  c.node->setInUse();
  EXPECT_TRUE(c.node->isInUse());
  c.node->release();
  EXPECT_FALSE(c.node->isInUse());
}

TEST(RemoteNode, NodeHeldByAnotherClientIsOccupied) {
  TestNode testNode({"--held"});
  Connected c(testNode);
  ASSERT_EQ(c.node->connect(), 0);
  EXPECT_EQ(c.node->getState(), KORVANetClientNode::Occupied);
}

TEST(RemoteNode, RequestsReachTheNodeAsTheProtocolSays) {
  TestNode testNode;
  Connected c(testNode);
  ASSERT_EQ(c.node->connect(), 0);

  std::string text = "stale";
  EXPECT_EQ(c.facade->getBoardString(0, "", "boardproperties", text), 0);
  EXPECT_EQ(text,
            "<Properties><BoardInfo><BoardName>KORVA-4312</BoardName><SerialNumber>1001</SerialNumber></BoardInfo>"
            "<SystemInfo><EnclosureInfo><EnclosureID>0</EnclosureID></EnclosureInfo><SlotNo>1</SlotNo></SystemInfo>"
            "</Properties>");

  struct Case {
    const char* name;
    std::function<std::int32_t()> call;
    const char* reached;
  } const cases[] = {
      {"board string write", [&] { return c.facade->setBoardString(0, "", "x", "v"); },
       "0x1102 <Cmd><Target>BoardID0</Target><Item>x</Item><Value>v</Value></Cmd>"},
      {"open all boards", [&] { return c.facade->setParam_i32(0, 0x0450, 0); },
       "0x1106 <Cmd><Board>0</Board><Code>1104</Code><Value>0</Value></Cmd>"},
      {"xml write", [&] { return c.facade->setParamXML_Str("BoardID1/AI0", "Range", "<R/>"); },
       "0x1104 <Cmd><Target>BoardID1/AI0</Target><Item>Range</Item><Value>&lt;R/&gt;</Value></Cmd>"},
      {"date and time", [&] { return c.facade->setDateTimeSL("2026-12-28T08:15:00Z"); },
       "0x1501 <Cmd><DateTime>2026-12-28T08:15:00Z</DateTime></Cmd>"},
      {"ip configuration", [&] { return c.facade->setIPConfigSL(1, "10.1.2.3", "255.255.0.0"); },
       "0x13bb <Cmd><IPConfig><hw-addr>02:00:5e:10:00:07</hw-addr><mode>1</mode><address>10.1.2.3</address>"
       "<netmask>255.255.0.0</netmask></IPConfig></Cmd>"},
      {"server restart", [&] { return c.facade->restartServerSL(); }, "0x13b0 <Cmd/>"},
      {"reboot", [&] { return c.facade->restartSystemSL(); }, "0x13b1 <Cmd/>"},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(row.call(), 0) << row.name;
    EXPECT_EQ(testNode.lastRequest(), row.reached) << row.name;
  }

  std::int32_t value = 0;
  EXPECT_EQ(c.facade->getParam_i32(1, 0x0700, value), 0);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(c.facade->setParam_i32(1, 0x0700, -17), 0);
  EXPECT_EQ(c.facade->getParam_i32(1, 0x0700, value), 0);
  EXPECT_EQ(value, -17);
  EXPECT_EQ(testNode.lastRequest(), "0x1105 <Cmd><Board>1</Board><Code>1792</Code></Cmd>");

  std::string xml = "in";
  EXPECT_EQ(c.facade->getParamXML_Str("BoardID0", "Model", xml), 0);
  EXPECT_EQ(xml, "<Xml>Model</Xml>");

  std::string dateTime;
  EXPECT_EQ(c.facade->getDateTimeSL(dateTime), 0);
  EXPECT_EQ(dateTime, "2026-12-28T08:15:00Z");
  EXPECT_EQ(testNode.lastRequest(), "0x1500 <Cmd/>");

  // The caller's text goes along as the read's initial value; a 263-byte
  // one makes frames of the digest's odd padding lengths both ways.
  std::string echoed(263, 'e');
  const std::string sent = echoed;
  EXPECT_EQ(c.facade->getParamStruct_Str("BoardID0", "echo", echoed), 0);
  EXPECT_EQ(echoed, sent);

  EXPECT_EQ(c.node->setName("Bench-3"), 0);
  EXPECT_EQ(c.node->getName(), "Bench-3");
  EXPECT_EQ(testNode.lastRequest(), "0x1120 <Cmd><Name>Bench-3</Name></Cmd>");
}

TEST(RemoteNode, IpConfigurationOfANodeNotConnectedGoesToTheGroup) {
  struct Case {
    std::vector<std::string> options;
    std::int32_t expected;
  } const cases[] = {{{}, 0}, {{"--deaf"}, 700009}};
  for (const Case& row : cases) {
    TestNode testNode(row.options);
    Connected c(testNode);
    // Connected once, so the node's hardware address is known.
    ASSERT_EQ(c.node->connect(), 0);
    c.node->disconnect();
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(c.facade->setIPConfigSL(0, "192.168.7.7", "255.255.255.0"), row.expected);
    if (row.expected != 0) {
      EXPECT_GE(millisecondsSince(begin), kControlTimeoutMs - 100);
    }
    const auto requests = testNode.requests();
    EXPECT_NE(std::find(requests.begin(), requests.end(),
                        "udp 0x13bb <Cmd><IPConfig><hw-addr>02:00:5e:10:00:07</hw-addr><mode>0</mode>"
                        "<address>192.168.7.7</address><netmask>255.255.255.0</netmask></IPConfig></Cmd>"),
              requests.end());
  }
}

TEST(RemoteNode, RenameRefusedByTheNode) {
  TestNode testNode({"--refuse-renames"});
  Connected c(testNode);
  ASSERT_EQ(c.node->connect(), 0);
  EXPECT_EQ(c.node->setName("Other"), 700021);
  EXPECT_EQ(c.node->getName(), "TestNode-7");
  EXPECT_TRUE(c.node->isConnected());
}

TEST(RemoteNode, DamagedAnswersEndTheConnection) {
  struct Case {
    const char* item;
    std::int32_t expected;
  } const cases[] = {{"corrupt", 700019}, {"huge", 700015}, {"cut", 700002}, {"close", 700002}};
  TestNode testNode;
  for (const Case& row : cases) {
    SCOPED_TRACE(row.item);
    Connected c(testNode);
    ASSERT_EQ(c.node->connect(), 0);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    std::string text;
    EXPECT_EQ(c.node->getParamStruct_Str("BoardID0", row.item, text), row.expected);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes";
    EXPECT_FALSE(c.node->isConnected());
    EXPECT_EQ(c.node->getParamStruct_Str("BoardID0", "x", text), 700002);
  }
}

TEST(RemoteNode, LateAnswerTimesOutAndTheNextRequestGetsItsOwnAnswer) {
  // The node holds its answer until the gate file exists: the request
  // times out while it is held, so it did not wait for the answer.
  const std::filesystem::path gate =
      std::filesystem::temp_directory_path() / ("korvanet-late-gate-" + std::to_string(::getpid()));
  std::filesystem::remove(gate);
  TestNode testNode({"--late-gate", gate.string()});
  Connected c(testNode);
  ASSERT_EQ(c.node->connect(), 0);
  std::string text;
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(c.node->getParamStruct_Str("BoardID0", "late", text), 700009);
  EXPECT_GE(millisecondsSince(begin), kControlTimeoutMs - 100);
  // Let go, the late answer arrives before the next one and is dropped for
  // its frame id.
  std::ofstream(gate).put('1');
  text.clear();
  EXPECT_EQ(c.node->getParamStruct_Str("BoardID0", "after", text), 0);
  EXPECT_EQ(text, "value of after");
  std::filesystem::remove(gate);
}

TEST(RemoteNode, ConnectFailures) {
  int port = 0;
  {
    TestNode gone;
    port = gone.port();
  }
  KORVANetClientNode node(3, "127.0.0.1", port);
  // Refused at once: not after the connect's limit.
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(node.connect(), 700016);
  EXPECT_LT(millisecondsSince(begin), kControlTimeoutMs / 2);
  EXPECT_FALSE(node.isConnected());
  std::string text;
  EXPECT_EQ(node.getParamStruct_Str("BoardID0", "x", text), 700002);

  KORVANetClientNode badAddress(4, "node-4.local", 9237);
  EXPECT_EQ(badAddress.connect(), 700005);
}

TEST(RemoteNode, ConnectToAPeerThatNeverAnswersGivesUp) {
  // A listener that accepts nothing: once its queue is full the kernel
  // drops further connection requests unanswered, as a blackhole does.
  uni::TCPSocket listener(0x0140);
  listener.setLocalAddress("127.0.0.1", 0);
  ASSERT_EQ(listener.open(), 0);
  std::vector<std::unique_ptr<uni::TCPSocket>> queued;
  const timeval brief{0, 300000};
  for (int i = 0; i < 8; ++i) {
    auto socket = std::make_unique<uni::TCPSocket>(0x0030);
    socket->setRemoteAddress("127.0.0.1", listener.getLocalPort());
    if (socket->connect(&brief) != 0) break;
    queued.push_back(std::move(socket));
  }
  ASSERT_LT(queued.size(), 8u) << "the listener's queue never filled";
  KORVANetClientNode node(5, "127.0.0.1", listener.getLocalPort());
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(node.connect(), 700008);
  EXPECT_GE(millisecondsSince(begin), kControlTimeoutMs - 100);
  // Its own limit, not the kernel's give-up on an unanswered connection.
  EXPECT_LT(millisecondsSince(begin), kKernelConnectGiveUpMs / 2);
  EXPECT_FALSE(node.isConnected());
}

TEST(RemoteNode, FacadeDropsANodeWhoseConnectionIsGone) {
  auto testNode = std::make_unique<TestNode>();
  Connected c(*testNode);
  ASSERT_EQ(c.node->connect(), 0);
  testNode->stop();
  std::string text;
  EXPECT_EQ(c.facade->getChannelString(0, "AI", 0, "Range", text), 700002);
  // Without its node the facade answers as made without one: no boards.
  EXPECT_EQ(c.facade->getNrBoards(), 0);
  EXPECT_EQ(c.node->getNrBoards(), 2);
  EXPECT_EQ(c.facade->getBoardString(0, "", "boardproperties", text), 700002);
}

}  // namespace
