// An AI hardware check on a board whose acquisition the host runs: the
// check's start returns at once, and its block processing then runs inside
// the host's frees on the host's reading thread while another thread reads
// the results and the board's state through the exports.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "simulated_library.h"
#include "vmpxi_api.h"
#include "vmpxi_api_codes.h"

namespace {

int setText(std::string target, std::string item, std::string value) {
  return VeMaSetParamStruct_str(target.data(), item.data(), value.data());
}

std::string getText(const std::string& target, const std::string& item) {
  std::vector<char> buffer(1 << 20);
  if (VeMaGetParamStruct_str(target.c_str(), item.c_str(), buffer.data(), static_cast<std::uint32_t>(buffer.size())) !=
      0)
    return {};
  return buffer.data();
}

class CheckOnAHostsAcquisition : public korva_test::SimulatedLibraryFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SimulatedLibraryFixture::SetUp());
    ASSERT_EQ(VeMaSetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
    ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "30000"), 0);
    for (int c = 0; c < 8; ++c)
      ASSERT_EQ(setText("BoardId0/AI" + std::to_string(c), "Used", c < 4 ? "True" : "False"), 0);
    // Ten seconds of ring: the reader is slowed by the sanitizer.
    ASSERT_EQ(VeMaSetParam_i32(0, CMD_BUFFER_BLOCK_SIZE, 300), 0);
    ASSERT_EQ(VeMaSetParam_i32(0, CMD_BUFFER_BLOCK_COUNT, 1000), 0);
    for (const auto& [command, value] : {std::pair{CMD_UPDATE_PARAM_ALL, 0}, std::pair{CMD_UPDATE_PARAM_AI, 100000},
                                         std::pair{CMD_UPDATE_PARAM_ACQ, 0}, std::pair{CMD_UPDATE_PARAM_ACQ_BUFFER, 0}})
      ASSERT_EQ(VeMaSetParam_i32(0, command, value), 0) << std::hex << command;
    ASSERT_EQ(VeMaSetParam_i32(0, CMD_START_ACQUISITION, 0), 0);
  }
  void TearDown() override {
    VeMaSetParam_i32(0, CMD_STOP_ACQUISITION, 0);
    SimulatedLibraryFixture::TearDown();
  }
};

TEST_F(CheckOnAHostsAcquisition, TheHostsFreesDriveTheCheckBesideTheResultReads) {
  std::atomic<bool> reading{true};
  std::atomic<int> freeFailures{0};
  // The host's read loop: everything the ring holds is freed at once.
  std::thread reader([&] {
    while (reading.load()) {
      std::int32_t available = 0;
      if (VeMaGetParam_i32(0, CMD_BUFFER_AVAIL_NO_SAMPLE, &available) == 0 && available > 0 &&
          VeMaSetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, available) < 0)
        ++freeFailures;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  ASSERT_EQ(setText("BoardId0/AIAll", "hardwarecheck", "StandardTest"), 0);
  // The documents while the run goes on, until the last channel has its
  // third range; a generous bound for a loaded machine under the sanitizer.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  bool done = false;
  while (!done && std::chrono::steady_clock::now() < deadline) {
    std::int32_t state = 0;
    EXPECT_EQ(VeMaGetParam_i32(0, CMD_ACQ_STATE, &state), 0);
    done = getText("BoardId0/AI3", "hardwarecheck").find("<ID2") != std::string::npos;
    if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  reading = false;
  reader.join();
  ASSERT_TRUE(done) << getText("BoardId0/AI3", "hardwarecheck");
  EXPECT_EQ(freeFailures.load(), 0);
  for (int c = 0; c < 8; ++c) {
    const std::string document = getText("BoardId0/AI" + std::to_string(c), "hardwarecheck");
    const std::string passed = c < 4 ? "Passed=\"True\"" : "Passed=\"NA\"";
    EXPECT_NE(document.find(passed), std::string::npos) << c << ": " << document;
  }
  std::int32_t state = 0;
  ASSERT_EQ(VeMaGetParam_i32(0, CMD_ACQ_STATE, &state), 0);
  EXPECT_NE(state, 0) << "the host's acquisition runs on";
}

}  // namespace
