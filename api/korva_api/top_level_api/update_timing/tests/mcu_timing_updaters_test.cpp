// The timing updaters of the timing v3 boards and of the second-generation
// chassis controller, on a board with scripted registers and a scripted
// microcontroller: the control word, the coefficient, limit and cable
// compensation words, the PTP slave and master set-up, the timing state
// and the board time from the controller's PTP clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "SyncSettings.h"
#include "UpdateTimingSupport.h"
#include "korva_core/DriverState.h"
#include "timing_fixture.h"

namespace timing_test {
namespace {

using namespace param_update_timing;

constexpr std::uint32_t kMs = makeUnitCode(7, -3);
constexpr std::uint32_t kNs = makeUnitCode(7, -9);

// `count` steps of p/q in `unit`.
ScalarSteps steps(std::int64_t count, std::int64_t p, std::int64_t q, std::uint32_t unit) {
  ScalarSteps s;
  s.count = count;
  s.step = Scalar(p, q, unit);
  s.sourceUnit = unit;
  return s;
}

void storeBytes(MemoryMcu& mcu, std::uint32_t address, std::uint64_t value, int length) {
  for (int i = 0; i < length; ++i)
    mcu.memory[address + static_cast<std::uint32_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

class McuTimingTest : public TimingBoardTest {
 protected:
  void SetUp() override {
    TimingBoardTest::SetUp();
    g_simulatedMode = false;
  }
  static BOARD_ACQUISITION_SYNC_IN_PROP& in() { return record().SyncInProp; }
  static BOARD_ACQUISITION_SYNC_OUT_PROP& rj45() { return getSyncInConnectorProp(0, kSyncConnectorRj45); }
  static BOARD_ACQUISITION_SYNC_OUT_PROP& aux() { return getSyncInConnectorProp(0, kSyncConnectorAux); }
  std::uint32_t lastWriteTo(std::uint32_t offset) const {
    const auto all = writesTo(offset);
    return all.empty() ? 0xDEADBEEF : all.back();
  }
  // The microcontroller writes to the address, in order.
  static std::vector<std::vector<std::uint8_t>> mcuWritesTo(const MemoryMcu& mcu, std::uint32_t address) {
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& [where, bytes] : mcu.writes)
      if (where == address) out.push_back(bytes);
    return out;
  }
  static int applies(const MemoryMcu& mcu) {
    int n = 0;
    for (std::uint32_t address : mcu.reads) n += address == 0x00FF1100 ? 1 : 0;
    return n;
  }
};

TEST_F(McuTimingTest, TheFactoryMakesTheUpdaterTheDescriptionNamesInAnyCase) {
  describe("<TimingUpdateType>timingupdate_cc2</TimingUpdateType>");
  EXPECT_NE(std::dynamic_pointer_cast<UpdateTimingCC2>(createUpdateTiming(0)), nullptr);
  describe("<TimingUpdateType>TimingUpdate_V3</TimingUpdateType>");
  EXPECT_NE(std::dynamic_pointer_cast<UpdateTimingV3>(backendAccess().getBackends()->getUpdateTiming()), nullptr);
}

// The control word of BAR1 0xBC from a word read with every bit set.
TEST_F(McuTimingTest, TheControlWordsCarryTheInputModeAndKeepTheOtherBits) {
  const struct {
    bool v3;
    std::uint32_t mode, irigFormat, inverted;
    float propCoeff;
    std::uint32_t read, written;
  } cases[] = {
      // v3: IRIG_B_TTL: source 001, format B 001, level TTL 10.
      {true, kSyncInIrig, 5, 0, kUnsetFloat, 0xFFFFFFFF, 0xFFFF91ED},
      // v3: no such mode keeps bits 14..12; bits 1 and 11 from the settings.
      {true, 7, 0, 1, 3.0f, 0x00000000, 0x00000802},
      // v3: a record nobody set (mode Disable, both coefficients 0): source
      // 101, bit 11 cleared, bit 1 set.
      {true, kSyncInDisable, 0, 0, 0.0f, 0x00000800, 0x00005002},
      // cc2: IRIG_B_DC: source 001, bit 1, bits 5..4 cleared, bits 10..8 001.
      {false, kSyncInIrig, 3, 0, 0.0f, 0xFFFFFFFF, 0xFFFF99CF},
      // cc2: VCXO clears bit 1 alone.
      {false, kSyncInVcxo, 3, 0, 0.0f, 0xFFFFFFFF, 0xFFFFFFFD},
      // cc2: Disable: source 101, bit 1 cleared, bit 11 kept.
      {false, kSyncInDisable, 0, 0, 0.0f, 0x00000802, 0x00005800},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.v3 ? "v3 " : "cc2 ") << c.mode << " read 0x" << std::hex << c.read);
    in() = BOARD_ACQUISITION_SYNC_IN_PROP{};
    in().Mode = c.mode;
    in().IRIGFormat = c.irigFormat;
    in().InvertedInput = c.inverted;
    in().PropCoeff = c.propCoeff;
    registers->values[0xBC] = c.read;
    registers->writes.clear();
    UpdateTimingV3 v3;
    UpdateTimingCC2 cc2;
    EXPECT_EQ(c.v3 ? v3.updateHardware(0) : cc2.updateHardware(0), 0);
    EXPECT_EQ(lastWriteTo(0xBC), c.written);
  }
}

TEST_F(McuTimingTest, AControlWordThatCannotBeReadIsNotWritten) {
  registers->failReads.insert(0xBC);
  UpdateTimingV3 v3;
  UpdateTimingCC2 cc2;
  for (IfUpdateTiming* updater : std::initializer_list<IfUpdateTiming*>{&v3, &cc2}) {
    registers->writes.clear();
    EXPECT_EQ(updater->updateHardware(0), ERROR_REGISTER_READ_FAILED);
    EXPECT_EQ(updater->issueResync(0), ERROR_REGISTER_READ_FAILED);
    EXPECT_TRUE(writesTo(0xBC).empty());
    // The rest of the update goes on.
    EXPECT_EQ(lastWriteTo(0xAC), 0u);
  }
  registers->failReads.clear();
  registers->values[0xBC] = 0x50000;
  EXPECT_EQ(v3.issueResync(0), 0);
  EXPECT_EQ(lastWriteTo(0xBC), 0x50001u);
}

TEST_F(McuTimingTest, FailedRegisterWritesOfTheUpdateAreAnswered) {
  registers->failWrites.insert(0xCC);
  UpdateTimingV3 v3;
  UpdateTimingCC2 cc2;
  EXPECT_EQ(v3.updateHardware(0), ERROR_REGISTER_WRITE_FAILED);
  EXPECT_EQ(cc2.updateHardware(0), ERROR_REGISTER_WRITE_FAILED);
  registers->failWrites = {0xBC};
  EXPECT_EQ(v3.issueResync(0), ERROR_REGISTER_WRITE_FAILED);
}

TEST(TimingWords, TheCorrectionLimitIsItsStepCountWhenItFitsTheRegister) {
  const struct {
    std::optional<ScalarSteps> value;
    std::uint32_t word;
  } cases[] = {
      {std::nullopt, 0},
      {steps(5000000000ll, 1, 1, kNs), 0},
      {steps(-5, 1, 1, kNs), 0},
      {steps(4294967295ll, 1, 1, kNs), 0xFFFFFFFF},
      {steps(120000, 25, 2, kNs), 120000},
  };
  for (const auto& c : cases) EXPECT_EQ(correctionLimitWord(c.value), c.word) << (c.value ? c.value->count : -1);
}

TEST(TimingWords, TheCableCompensationIsWholeMillisecondsAndTheStepsBeyond) {
  const struct {
    std::optional<ScalarSteps> value;
    bool dcDelay;
    std::uint32_t word;
  } cases[] = {
      {std::nullopt, false, 0},
      // -3 ms + 1 s.
      {steps(-3, 1, 1, kMs), false, 997u << 20},
      // 1.5 ms in steps of 12.5 ns: 120000 steps.
      {steps(120000, 25, 2, kNs), false, (1u << 20) | 40000},
      // 0 less the 20 us of a DC code, plus 1 s: 999.98 ms.
      {steps(0, 25, 2, kNs), true, (999u << 20) | 78400},
      {steps(0, 25, 2, kNs), false, 0},
      // -5 ns + 1 s: 999 ms and 999995 ns.
      {steps(-5, 1, 1, kNs), false, (999u << 20) | 999995},
      // -2.5 s lifted by whole seconds to 0.5 s.
      {steps(-2500, 1, 1, kMs), false, 500u << 20},
      // A step of 0 computes nothing.
      {steps(7, 0, 1, kMs), false, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cableCompensationWord(c.value, c.dcDelay), c.word) << (c.value ? c.value->count : -1) << c.dcDelay;
}

TEST_F(McuTimingTest, V3CoefficientsOutsideTheirFieldKeepTheRegister) {
  UpdateTimingV3 v3;
  in().PropCoeff = 70000.0f;
  in().IntCoeff = 3.0f;
  registers->values[0xD0] = 0x12345678;
  EXPECT_EQ(v3.updateHardware(0), 0);
  EXPECT_TRUE(writesTo(0xD0).empty());
  EXPECT_EQ(registers->values[0xD0], 0x12345678u);
  in().PropCoeff = 65535.0f;
  in().ControlValue = 12.9f;
  EXPECT_EQ(v3.updateHardware(0), 0);
  EXPECT_EQ(lastWriteTo(0xD0), 0x0003FFFFu);
  EXPECT_EQ(lastWriteTo(0xD4), 12u);
}

TEST_F(McuTimingTest, V3PtpSlaveSettingsAreWrittenAndApplied) {
  auto mcu = describeWithMcu("TimingUpdate_V3");
  UpdateTimingV3 v3;
  in().Mode = kSyncInPtp;
  // The enables as a slave wants them: master off, slave on.
  mcu->memory[0x1100] = 0x00;
  mcu->memory[0x1101] = 0x01;
  const struct {
    std::uint32_t ipMode, protocol, delay, expected;
  } cases[] = {
      {1, 1, 1, 0x00020101}, {0, 0, 0, 0x00010300}, {0, 2, 2, 0x00010300},
      {0, 2, 3, 0x00020300}, {7, 7, 7, 0x00020300},  // codes without meaning keep the bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    in().IPMode = c.ipMode;
    in().Protocol = c.protocol;
    in().DelayMechanism = c.delay;
    const int before = applies(*mcu);
    EXPECT_EQ(v3.updateHardware(0), 0);
    const auto [ok, value] = readMcuValue(*mcu, 0x1104, 4);
    EXPECT_EQ(value, c.expected);
    // A change of the port settings alone is applied.
    const bool changed = mcu->writes.size() >= 1;
    EXPECT_TRUE(changed);
    EXPECT_GE(applies(*mcu), before);
  }
  // Settings already as wanted: no apply.
  const int before = applies(*mcu);
  EXPECT_EQ(v3.updateHardware(0), 0);
  EXPECT_EQ(applies(*mcu), before);
  // New settings in 0x1104 alone: applied once.
  in().IPMode = 1;
  EXPECT_EQ(v3.updateHardware(0), 0);
  EXPECT_EQ(applies(*mcu), before + 1);
}

TEST_F(McuTimingTest, V3UnreadableSlaveEnableEndsTheUpdate) {
  auto mcu = describeWithMcu("TimingUpdate_V3");
  UpdateTimingV3 v3;
  in().Mode = kSyncInPtp;
  mcu->failAt.insert(0x1100);
  EXPECT_EQ(v3.updateHardware(0), ERROR_REGISTER_READ_FAILED);
  EXPECT_TRUE(writesTo(0xD0).empty());
  EXPECT_TRUE(writesTo(0xAC).empty());
  EXPECT_TRUE(mcu->writes.empty());
  EXPECT_EQ(applies(*mcu), 0);
}

TEST_F(McuTimingTest, MasterConfigurationWritesOnlyWhatChanged) {
  auto mcu = describeWithMcu("TimingUpdate_V3");
  UpdateTimingV3 v3;
  rj45().Mode = kSyncOutPtp;
  EXPECT_EQ(v3.configurePTPMaster(0, true), 0);
  EXPECT_EQ(mcu->memory[0x1100], 1);
  EXPECT_EQ(mcu->memory[0x1101], 0);
  EXPECT_EQ(readMcuValue(*mcu, 0x1104, 4).second, 0x00010100u);
  EXPECT_EQ(applies(*mcu), 2);
  mcu->writes.clear();
  EXPECT_EQ(v3.configurePTPMaster(0, true), 0);
  EXPECT_TRUE(mcu->writes.empty());
  EXPECT_EQ(applies(*mcu), 2);

  // A controller that cannot take the apply read.
  rj45().Mode = kSyncOutDisable;
  mcu->failAt.insert(0x00FF1100);
  EXPECT_EQ(v3.configurePTPMaster(0, false), ERROR_REGISTER_READ_FAILED);
  mcu->failAt = {0x1101};
  EXPECT_EQ(v3.configurePTPMaster(0, false), ERROR_REGISTER_READ_FAILED);
}

TEST_F(McuTimingTest, Cc2BlocksFollowTheSlaveRecord) {
  auto mcu = describeWithMcu("TimingUpdate_CC2");
  UpdateTimingCC2 cc2;
  in().Mode = kSyncInPtp;
  in().DelayMechanism = 3;  // Peer_To_Peer
  in().Protocol = 1;
  in().IPMode = 1;
  in().TwoStepEnable = 1;
  in().DomainNumber = 300.0f;  // no byte: keeps its value
  in().Priority1 = 128.7f;
  in().DelayRequestInterval = 0;
  in().SyncInterval = 9;  // no such code: interval 0
  in().UTCOffset = steps(37, 1, 1, 0x70000);
  in().FixedOffset = steps(-2, 1, 1, kNs);
  in().PTPDestinationMac = 1;
  mcu->memory[0x1108 + 3] = 0x2C;
  mcu->memory[0x1108 + 31] = 0x55;
  EXPECT_EQ(cc2.configurePTPMaster(0), 0);
  const auto byteAt = [&](std::uint32_t offset) { return mcu->memory[0x1108 + offset]; };
  EXPECT_EQ(byteAt(3), 0x2C);
  EXPECT_EQ(byteAt(4), 128);
  EXPECT_EQ(byteAt(15), 1);
  EXPECT_EQ(readMcuValue(*mcu, 0x1108 + 16, 2).second, 37u);
  EXPECT_EQ(byteAt(29), 0);
  EXPECT_EQ(static_cast<std::int8_t>(byteAt(31)), -3);
  EXPECT_EQ(readMcuValue(*mcu, 0x1108 + 68, 4).second, 0xFFFFFFFEu);
  EXPECT_EQ(byteAt(152), 0x01);
  EXPECT_EQ(byteAt(153), 0x80);
  EXPECT_EQ(byteAt(157), 0x0E);
  // Port block: Unicast, UDP_IPv4, peer delay 2, two-step.
  EXPECT_EQ(readMcuValue(*mcu, 0x1104, 4).second, 0x01020101u);
  const int after = applies(*mcu);
  EXPECT_EQ(after, 1);

  // Unchanged data: no write, no apply.
  mcu->writes.clear();
  EXPECT_EQ(cc2.configurePTPMaster(0), 0);
  EXPECT_TRUE(mcu->writes.empty());
  EXPECT_EQ(applies(*mcu), after);

  // The master's blocks come from the RJ45 record; Disabled delay is 0xFE.
  in().Mode = kSyncInGps;
  rj45().Mode = kSyncOutPtp;
  rj45().DelayMechanism = 4;
  EXPECT_EQ(cc2.configurePTPMaster(0), 0);
  EXPECT_EQ(mcu->memory[0x1104 + 2], 0xFE);
  EXPECT_EQ(mcu->memory[0x1104 + 1], 3);

  mcu->failAt.insert(0x1108);
  EXPECT_EQ(cc2.configurePTPMaster(0), ERROR_REGISTER_READ_FAILED);
}

TEST_F(McuTimingTest, TheStateOfAPtpMasterComesFromItsPortState) {
  UpdateTimingV3 v3;
  UpdateTimingCC2 cc2;
  const struct {
    bool v3;
    std::uint32_t status;
    std::int32_t state;
  } cases[] = {{false, 0x06000000, 1}, {false, 0x05000000, 2}, {true, 0x06000000, 1}, {true, 0x05000000, 2}};
  for (const auto& c : cases) {
    registers->values[0xBC] = 0x00050000;  // base state 1
    registers->values[c.v3 ? 0x540u : 0xC40u] = c.status;
    (c.v3 ? aux() : rj45()).Mode = kSyncOutPtp;
    std::int32_t state = 0;
    EXPECT_EQ(c.v3 ? v3.getTimingState(0, &state) : cc2.getTimingState(0, &state), 0);
    EXPECT_EQ(state, c.state) << c.v3 << std::hex << c.status;
  }
  // An input that keeps time with a base state other than 1 stays there.
  in().Mode = kSyncInGps;
  registers->values[0xBC] = 0;  // state 3
  std::int32_t state = 0;
  EXPECT_EQ(cc2.getTimingState(0, &state), 0);
  EXPECT_EQ(state, 3);
}

TEST_F(McuTimingTest, V3BoardTimeFromTheTaiClockOfTheController) {
  auto mcu = describeWithMcu("TimingUpdate_V3");
  UpdateTimingV3 v3;
  in().Mode = kSyncInPtp;
  storeBytes(*mcu, 0x06900C00, (std::uint64_t{250000000} << 32) | 0x65A8B400u, 8);
  EXPECT_EQ(v3.updateSystemTimeStruct(0), 0);
  const BOARD_ACQUISITION_PROP& t = record().AcqProp;
  // TAI 1705555968 less 37 s: 2024-01-18 05:15:07 UTC.
  EXPECT_EQ(t.Year, 2024.0f);
  EXPECT_EQ(t.Day, 18.0f);
  EXPECT_EQ(t.Second, 5 * 3600.0f + 15 * 60 + 7);
  EXPECT_EQ(t.SubSecValue, 250.0f);
  EXPECT_EQ(t.SystemTime[0], 0x65A8B400u - 37);
  EXPECT_EQ(t.SystemTime[1], 250000000u);

  // Eleven failed reads before giving up.
  mcu->reads.clear();
  mcu->failAt.insert(0x06900C00);
  EXPECT_EQ(v3.updateSystemTimeStruct(0), ERR_INTERNAL_ERROR);
  EXPECT_EQ(mcu->reads, std::vector<std::uint32_t>(11, 0x06900C00));
}

// A PTP clock whose seconds change at every read.
class TickingClock final : public mcu_access::IfMCUAccess {
 public:
  int resetDevice(std::uint32_t) override { return 0; }
  int clearReceiveBuffer(std::uint32_t) override { return 0; }
  int writeData(std::uint32_t, std::vector<std::uint8_t>) override { return 0; }
  int readData(std::uint32_t, std::size_t length, std::vector<std::uint8_t>& data) override {
    ++reads;
    const std::uint64_t value = 0x65A8B400u + reads;
    data.clear();
    for (std::size_t i = 0; i < length; ++i) data.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return 0;
  }
  int eraseFlash() override { return 0; }
  std::uint32_t flashBaseAddress() const override { return 0; }
  int waitForAck(std::uint32_t) override { return 0; }
  int reads = 0;
};

TEST_F(McuTimingTest, V3BoardTimeThatKeepsChangingIsNotTaken) {
  auto clock = std::make_shared<TickingClock>();
  describeWithMcu("TimingUpdate_V3", clock);
  in().Mode = kSyncInPtp;
  record().AcqProp.Year = 1999.0f;
  UpdateTimingV3 v3;
  EXPECT_EQ(v3.updateSystemTimeStruct(0), ERR_INTERNAL_ERROR);
  EXPECT_EQ(clock->reads, 6);  // the first reading and five more
  EXPECT_EQ(record().AcqProp.Year, 1999.0f);
}

TEST_F(McuTimingTest, Cc2BoardTimeAndAcquisitionStartFromTheirRegisters) {
  auto mcu = describeWithMcu("TimingUpdate_CC2");
  UpdateTimingCC2 cc2;
  registers->values[0xC00] = 1700000000;
  registers->values[0xC08] = 0xC0000007;
  registers->values[0xC10] = 1600000000;
  registers->values[0xC18] = 0x40000009;
  EXPECT_EQ(cc2.updateAcqStartTimeStruct(0), 0);
  EXPECT_EQ(record().AcqProp.AcqStartTime[0], 1600000000u);
  EXPECT_EQ(record().AcqProp.AcqStartTime[1], 9u);

  rj45().Mode = kSyncOutPtp;
  storeBytes(*mcu, 0x06900C10, 0x1DCD650065A8B400ull, 8);
  EXPECT_EQ(cc2.updateSystemTimeStruct(0), 0);
  const BOARD_ACQUISITION_PROP& t = record().AcqProp;
  EXPECT_EQ(t.SystemTime[0], 1700000000u);
  EXPECT_EQ(t.SystemTime[1], 7u);
  EXPECT_EQ(t.SubSecValue, 500.0f);
  // The controller's clock is UTC already: 2024-01-18 05:15:44.
  EXPECT_EQ(t.Second, 5 * 3600.0f + 15 * 60 + 44);
}

}  // namespace
}  // namespace timing_test
