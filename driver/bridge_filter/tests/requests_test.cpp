// The bridge filter's requests over the simulated Pericom bridge: the
// image and word requests with the E112's base word, the EEPROM mode, the
// controller's time limit, the buffer and write guards and what goes down
// the stack.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bridge_bus.h"
#include "korva_test/plat_root.h"
#include "kos/clock.h"
#include "pcisim/BridgeFunction.h"
#include "vema2/vema2_requests.h"

namespace {

using pcisim::BridgeFunction;

struct Answer {
  kos::NTSTATUS status;
  std::uint32_t information;
  bool passDown;
};

class Vema2Requests : public korva_test::PlatRootFixture {
 protected:
  // A bridge of the kind whose image holds word i = 0x100 + i.
  void make(std::uint16_t device, bool withBus = true) {
    entry_.instanceId = "PCI\\VEN_12D8&DEV_" + std::string(device == pcisim::kBridgeE112 ? "E112" : "E110") + "\\3&1";
    entry_.hardwareId = entry_.instanceId.substr(0, entry_.instanceId.rfind('\\'));
    entry_.bus = 4;
    std::uint16_t words[pcisim::kBridgeEepromWords];
    for (std::uint16_t i = 0; i < pcisim::kBridgeEepromWords; ++i) words[i] = static_cast<std::uint16_t>(0x100 + i);
    BridgeFunction::writeImage(entry_.instanceId, words);
    bridge_ = std::make_unique<BridgeFunction>(entry_, device);
    BridgeFunction::Knobs knobs;
    knobs.busyTime = std::chrono::microseconds(0);
    bridge_->setKnobs(knobs);
    const vema2::BusInterface bus = vema2_test::busOf(*bridge_);
    ASSERT_TRUE(vema2::bridgeIdentify(state_, withBus ? &bus : nullptr) || !withBus);
  }
  Answer request(std::uint32_t n, void* buffer, std::uint32_t length) {
    Answer a{};
    a.status = vema2::bridgeDeviceControl(state_, vema2::requestCode(n), buffer, length, &a.information, &a.passDown);
    return a;
  }
  void setMode(std::uint32_t mode, std::uint16_t base) {
    std::uint8_t record[8] = {};
    std::memcpy(record, &mode, 4);
    std::memcpy(record + 4, &base, 2);
    ASSERT_EQ(request(6, record, 8).status, kos::STATUS_SUCCESS);
  }
  std::uint16_t word(std::uint32_t index) {
    std::uint16_t words[pcisim::kBridgeEepromWords];
    BridgeFunction::readImage(entry_.instanceId, words);
    return words[index];
  }

  kos::ManualClock clock_;
  plat::PciFunctionEntry entry_;
  std::unique_ptr<BridgeFunction> bridge_;
  vema2::BridgeState state_;
};

struct ImageRecord {
  std::uint32_t failed;
  std::uint16_t words[128];
  std::int32_t secondaryBus;
};
static_assert(sizeof(ImageRecord) == 264);

TEST_F(Vema2Requests, ImageRequestReadsFromTheBaseWord) {
  struct Case {
    std::uint16_t device;
    std::uint16_t base;
    std::uint32_t information;
  };
  for (const Case& c : {Case{pcisim::kBridgeE110, 0, 128}, Case{pcisim::kBridgeE112, 52, 76}}) {
    make(c.device);
    setMode(2, c.base);
    ImageRecord record{};
    std::memset(record.words, 0xEE, sizeof record.words);
    const Answer a = request(7, &record, sizeof record);
    EXPECT_EQ(a.status, kos::STATUS_SUCCESS);
    EXPECT_EQ(a.information, c.information);
    EXPECT_EQ(record.failed, 0u);
    EXPECT_EQ(record.words[0], 0x100 + c.base);
    EXPECT_EQ(record.words[c.information - 1], 0x100 + 127);
    EXPECT_EQ(record.secondaryBus, 5);
    std::uint32_t ids[2] = {};
    EXPECT_EQ(request(9, ids, 8).information, 8u);
    EXPECT_EQ(ids[0], 0x12D8u);
    EXPECT_EQ(ids[1], c.device);
  }
}

TEST_F(Vema2Requests, ModeOutOfRangeBecomesTwoAndWordWritesRespectTheBase) {
  make(pcisim::kBridgeE112);
  setMode(7, 52);
  EXPECT_EQ(state_.eepromMode, 2u);
  std::uint16_t pair[2] = {51, 0xBEEF};
  EXPECT_EQ(request(5, pair, 4).status, kos::STATUS_UNSUCCESSFUL);
  EXPECT_EQ(word(51), 0x100 + 51) << "nothing written below the base word";
  pair[0] = 60;
  EXPECT_EQ(request(5, pair, 4).status, kos::STATUS_SUCCESS);
  EXPECT_EQ(word(60), 0xBEEF);
  std::uint16_t read[2] = {60, 0};
  EXPECT_EQ(request(3, read, 4).information, 1u);
  EXPECT_EQ(read[1], 0xBEEF);
  // Commands carry the mode in bits 7..4.
  std::uint32_t config = 0;
  ASSERT_EQ(request(0, &config, 4).status, kos::STATUS_SUCCESS);
  EXPECT_EQ(config & 0xF1, 0x20u);
}

TEST_F(Vema2Requests, StuckControllerTimesOutAndTheImageStillAnswers) {
  make(pcisim::kBridgeE110);
  BridgeFunction::Knobs knobs;
  knobs.busyStuck = true;
  bridge_->setKnobs(knobs);
  std::uint16_t pair[2] = {3, 0};
  const std::uint64_t start = clock_.nowUs();
  EXPECT_EQ(request(3, pair, 4).status, kos::STATUS_IO_TIMEOUT);
  EXPECT_GE(clock_.nowUs() - start, vema2::kEepromTimeoutUs);
  EXPECT_LT(clock_.nowUs() - start, vema2::kEepromTimeoutUs + 1000);
  ImageRecord record{};
  const Answer a = request(7, &record, sizeof record);
  EXPECT_EQ(a.status, kos::STATUS_SUCCESS);
  EXPECT_EQ(record.failed, 1u);
  EXPECT_EQ(a.information, 0u);
}

// Each request's record must fit: a buffer one byte short is refused with
// nothing read or written.
TEST_F(Vema2Requests, ShortBuffersAreRefused) {
  make(pcisim::kBridgeE110);
  const std::uint32_t sizes[] = {4, 4, 256, 4, 256, 4, 8, 264, 264, 8};
  for (std::uint32_t n = 0; n < vema2::kRequestCount; ++n) {
    std::vector<std::uint8_t> buffer(300, 0xA5);
    const Answer a = request(n, buffer.data(), sizes[n] - 1);
    EXPECT_EQ(a.status, kos::STATUS_INVALID_PARAMETER) << n;
    EXPECT_FALSE(a.passDown);
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(300, 0xA5)) << n;
  }
  EXPECT_EQ(word(0), 0x100);
}

TEST_F(Vema2Requests, E112RawWritesAndWordsPastTheEepromAreRefused) {
  make(pcisim::kBridgeE112);
  setMode(2, 52);
  const auto writeCommand = [](std::uint32_t index) { return 0x20u | 0xBEEFu << 16 | index << 9 | 3; };
  struct Case {
    std::uint32_t n;
    std::uint32_t first;
    kos::NTSTATUS status;
  };
  const Case cases[] = {
      {1, writeCommand(51), kos::STATUS_UNSUCCESSFUL},
      {1, writeCommand(0), kos::STATUS_UNSUCCESSFUL},
      {1, writeCommand(52), kos::STATUS_SUCCESS},
      {1, 0x20u | 10u << 9 | 1, kos::STATUS_SUCCESS},
      {3, 128, kos::STATUS_UNSUCCESSFUL},
      {5, 200u | 0x1234u << 16, kos::STATUS_UNSUCCESSFUL},
  };
  for (const Case& c : cases) {
    std::uint32_t buffer = c.first;
    EXPECT_EQ(request(c.n, &buffer, 4).status, c.status) << std::hex << c.first;
    std::uint32_t config = 0;
    request(0, &config, 4);  // the simulated controller finishes at once
  }
  for (std::uint32_t i = 0; i < 52; ++i) EXPECT_EQ(word(i), 0x100 + i) << i;
  EXPECT_EQ(word(52), 0xBEEF);
}

TEST_F(Vema2Requests, WhatTheFilterDoesNotServeGoesDown) {
  make(pcisim::kBridgeE110);
  std::uint32_t buffer[2] = {};
  Answer a{};
  EXPECT_EQ(vema2::bridgeDeviceControl(state_, vema2::requestCode(10), buffer, 8, &a.information, &a.passDown),
            kos::STATUS_SUCCESS);
  EXPECT_TRUE(a.passDown);
  // An own request without output buffer stays here and fails.
  const Answer unbuffered = request(9, nullptr, 8);
  EXPECT_FALSE(unbuffered.passDown);
  EXPECT_EQ(unbuffered.status, kos::STATUS_INVALID_PARAMETER);
  EXPECT_TRUE(vema2::bridgeDeviceControl(state_, 0x222000, buffer, 8, &a.information, &a.passDown) == 0 && a.passDown);
  // A bridge of another kind: everything goes down.
  vema2::BridgeState other;
  other.vendor = 0x12D8;
  other.device = 0xE111;
  EXPECT_EQ(vema2::bridgeDeviceControl(other, vema2::requestCode(9), buffer, 8, &a.information, &a.passDown),
            kos::STATUS_SUCCESS);
  EXPECT_TRUE(a.passDown);
}

TEST_F(Vema2Requests, WithoutBusInterfaceConfigRequestsFail) {
  make(pcisim::kBridgeE110, false);
  state_.vendor = 0x12D8;  // known from its hardware ID
  state_.device = 0xE110;
  std::uint32_t config = 0;
  EXPECT_EQ(request(0, &config, 4).status, kos::STATUS_DEVICE_CONFIGURATION_ERROR);
  EXPECT_EQ(request(1, &config, 4).status, kos::STATUS_DEVICE_CONFIGURATION_ERROR);
  ImageRecord record{};
  EXPECT_EQ(request(7, &record, sizeof record).status, kos::STATUS_SUCCESS);
  EXPECT_EQ(record.failed, 1u);
  EXPECT_EQ(record.secondaryBus, -1);
}

}  // namespace
