// The relay module over stand-in relay libraries put where "Pilpxi.dll" is
// found: none, one that lacks an entry point, and one whose scenario
// gives cards, a failing count or no card.
#include "korva_cal/pickering_pil.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "node_test_support.h"

namespace korva_cal_test {
namespace {
namespace fs = std::filesystem;
using pickering_pil::PickeringPilInterface;

// Expected both when no library is found and when one lacks an entry point: the two cases are
// reported alike.
const char* const kMissing = "Pickering PIL: driver not found (Pilpxi.dll not installed) - Pickering commands disabled";

class RelayTest : public korvanet_test::NodeTest {
 protected:
  void SetUp() override {
    NodeTest::SetUp();
    ::setenv("KORVA_FAKE_PIL_LOG", (root() / "pil_calls.txt").c_str(), 1);
    ::setenv("KORVA_FAKE_PIL_SCENARIO", "cards", 1);
  }
  void TearDown() override {
    // The error code overload keeps a missing link from throwing, as in a test that installed
    // nothing; the link must go so that the next test starts without a library.
    std::error_code ec;
    fs::remove(installed(), ec);
    NodeTest::TearDown();
  }
  static fs::path installed() { return fs::path(korvanet_test::privateLibraryFolder()) / "libPilpxi.so"; }
  // Creating the link throws if one is already there, so a test can install only once before
  // TearDown removes it.
  static void install(const char* standIn) { fs::create_symlink(fs::path(KORVA_CAL_STAND_INS) / standIn, installed()); }
  std::vector<std::string> calls() const {
    // If no call was logged the file does not exist, the stream fails to open and the list stays
    // empty.
    std::ifstream in(root() / "pil_calls.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

// Every operation fails with the information text.
void expectEveryOperationFailsWith(const PickeringPilInterface& relay, const std::string& text) {
  // The text is cleared between the operations, so that each one has to write it itself and cannot
  // pass on what the previous one left.
  bool state = false;
  std::string error;
  EXPECT_FALSE(relay.interlockState(1, 1, state, error));
  EXPECT_EQ(error, text);
  error.clear();
  EXPECT_FALSE(relay.viewBit(1, 1, 2, state, error));
  EXPECT_EQ(error, text);
  error.clear();
  EXPECT_FALSE(relay.opBit(1, 1, 2, true, error));
  EXPECT_EQ(error, text);
}

TEST_F(RelayTest, WithoutTheLibraryOrWithAnEntryPointMissingRelayCommandsAreDisabled) {
  // The case without a library must come first, since the link made for the second case stays
  // until TearDown.
  for (const char* standIn : {"", "libkorva_cal_fake_pilpxi_partial.so"}) {
    SCOPED_TRACE(standIn);
    if (*standIn) install(standIn);
    {
      PickeringPilInterface relay;
      relay.init();
      EXPECT_EQ(relay.infoText(), kMissing);
      expectEveryOperationFailsWith(relay, kMissing);
    }
    // Checked after the relay object is gone, so its destructor must not have called into the
    // library either.
    EXPECT_TRUE(calls().empty()) << "nothing is called through a library that did not bind whole";
  }
}

TEST_F(RelayTest, BeforeInitEveryOperationFails) {
  // A complete library is in place, so the failures can only come from the init() that was not
  // called.
  install("libkorva_cal_fake_pilpxi.so");
  PickeringPilInterface relay;
  EXPECT_EQ(relay.infoText(), "Pickering PIL: not initialized");
  expectEveryOperationFailsWith(relay, "Pickering PIL: not initialized");
}

TEST_F(RelayTest, TheInformationTextFollowsTheCardSearch) {
  install("libkorva_cal_fake_pilpxi.so");
  // The identification is 16 characters of type and serial number, then "fake" padded with spaces
  // to 58, 74 in all; the information text is expected to keep the first 72, which drops two of
  // the spaces.
  const std::string id1 = "40-160-001,1001," + std::string(58 - 4, ' ').insert(0, "fake");
  const std::string id2 = "40-160-001,1002," + std::string(58 - 4, ' ').insert(0, "fake");
  const struct {
    const char* scenario;
    std::string text;
  } cases[] = {
      {"cards", "Pickering PIL: driver found (v412), 2 card(s) found [Card 1: " + id1.substr(0, 72) +
                    " @ Bus 7/Slot 2] [Card 2: " + id2.substr(0, 72) + " @ Bus 7/Slot 9]"},
      {"count_fails", "Pickering PIL: driver found (v412), no card detected (fake relay error 5)"},
      {"none", "Pickering PIL: driver found (v412), no card detected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    ::setenv("KORVA_FAKE_PIL_SCENARIO", c.scenario, 1);
    // A new object per scenario makes the card search run again under the variable just set.
    PickeringPilInterface relay;
    relay.init();
    EXPECT_EQ(relay.infoText(), c.text);
  }
}

TEST_F(RelayTest, OperationsReachCardSubUnitAndBitAsGivenAndDestructionClosesTheCards) {
  install("libkorva_cal_fake_pilpxi.so");
  {
    // The inner scope destroys the relay before the log is read, otherwise the closing call would
    // be missing from it.
    PickeringPilInterface relay;
    relay.init();
    bool state = false;
    std::string error;
    // Bit 5 reads as set and bit 4 as clear, so a bit number shifted by one on the way would show
    // in the state as well as in the log.
    EXPECT_TRUE(relay.viewBit(2, 1, 5, state, error));
    EXPECT_TRUE(state);
    EXPECT_TRUE(relay.viewBit(2, 1, 4, state, error));
    EXPECT_FALSE(state);
    EXPECT_TRUE(relay.opBit(2, 1, 4, true, error));
    EXPECT_TRUE(relay.opBit(2, 1, 4, false, error));
    EXPECT_TRUE(relay.interlockState(1, 1, state, error));
    EXPECT_TRUE(state);
    // The text was never cleared up to here, so this covers all the successful operations above.
    EXPECT_TRUE(error.empty());
    EXPECT_FALSE(relay.opBit(1, 1, 3, true, error));
    EXPECT_EQ(error, "fake relay error 6");
    error.clear();
    EXPECT_FALSE(relay.viewBit(1, 1, 3, state, error));
    EXPECT_EQ(error, "fake relay error 6");
  }
  // Calls with other prefixes, such as those of the card search, are left out; what remains is
  // compared whole and in order, so a repeated or missing call fails too.
  std::vector<std::string> operations;
  for (const std::string& call : calls())
    if (call.rfind("PIL_OpBit", 0) == 0 || call.rfind("PIL_ViewBit", 0) == 0 || call.rfind("PIL_Get", 0) == 0 ||
        call.rfind("PIL_Close", 0) == 0)
      operations.push_back(call);
  // The last number of PIL_OpBit is the requested state, 1 for true and 0 for false. The refused
  // operations on card 1 are listed as well, since their error comes from the library and not from
  // a check before it.
  EXPECT_EQ(operations, (std::vector<std::string>{"PIL_ViewBit 2 1 5", "PIL_ViewBit 2 1 4", "PIL_OpBit 2 1 4 1",
                                                  "PIL_OpBit 2 1 4 0", "PIL_GetAttribute 1 1 1 1029",
                                                  "PIL_OpBit 1 1 3 1", "PIL_ViewBit 1 1 3", "PIL_CloseCards"}));
}

}  // namespace
}  // namespace korva_cal_test
