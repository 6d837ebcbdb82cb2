// The CAN FD channels of the listed "KBT_CAN_FD" board (KORVA-CANFD-4) on the
// simulator: the items of target "BoardId0/CANFD<n>" with the bit-timing
// candidates of both phases, the timings the update and the start program
// into the simulated cores (checked against the 120 MHz core clock), and
// frames written with VeMaWriteCANEx looped back through VeMaReadCANEx and
// VeMaReadCANNg with their status records.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <thread>
#include <vector>

#include "HostLibrary.h"
#include "sim_support.h"

namespace korva_host {
namespace {

// In hertz. A bit rate is this clock divided by prescaler times quanta per bit, so 500 kbit/s
// needs a product of 240 and 2 Mbit/s one of 60. It is 64-bit unsigned to match the fields of
// CoreTiming it is divided by.
constexpr uint64_t kCoreClock = 120000000;

// One bit timing as the items show it.
struct Timing {
  double samplePoint = 0;  // percent
  // A prescaler of -1 means the text had no such attribute, which is how a stored timing differs
  // from a published candidate.
  int btl = 0, tSeg1 = 0, tSeg2 = 0, prescaler = -1;
};
// Scans for the elements and parses them one by one, because a candidate list is several XML texts
// in a row and not one document. The elements must be self-closing. Text without a timing gives an
// empty vector, so callers that index [0] rely on the item holding one.
std::vector<Timing> timingsOf(const std::string& text) {
  std::vector<Timing> out;
  std::size_t at = 0;
  while ((at = text.find("<CANBitTimingParameters", at)) != std::string::npos) {
    const std::size_t end = text.find("/>", at);
    pugi::xml_document doc;
    // The 2 takes the closing "/>" into the parsed piece.
    EXPECT_TRUE(doc.load_string(text.substr(at, end + 2 - at).c_str()));
    const pugi::xml_node e = doc.first_child();
    // pugixml reads a missing attribute as 0, so the prescaler's presence is tested first to keep
    // "absent" apart from a real number.
    out.push_back({e.attribute("SamplePoint").as_double(), e.attribute("BTL").as_int(), e.attribute("TSeg1").as_int(),
                   e.attribute("TSeg2").as_int(), e.attribute("Prescaler") ? e.attribute("Prescaler").as_int() : -1});
    // Going on from the end of this element keeps the search from finding it again.
    at = end;
  }
  return out;
}
// The texts of a concatenated candidate list, each with its declaration.
std::vector<std::string> textsOf(const std::string& list) {
  std::vector<std::string> out;
  for (std::size_t at = list.find("<?xml"); at != std::string::npos;) {
    // The + 1 steps past the declaration at hand; without it the search would return the same
    // position forever.
    const std::size_t next = list.find("<?xml", at + 1);
    // The last text has no successor and runs to the end of the list.
    out.push_back(list.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return out;
}
// The prescaler is left out on purpose, since the stored timing shows none. Exact comparison of
// the sample points works because both sides are parsed from printed text.
bool sameSegments(const Timing& a, const Timing& b) {
  return a.samplePoint == b.samplePoint && a.btl == b.btl && a.tSeg1 == b.tSeg1 && a.tSeg2 == b.tSeg2;
}

class CanFdBoard : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // The configuration has to be written before start() and lists a single board, which is why
    // the tests address index 0 and "BoardId0".
    writeConfiguration(
        simulatedBoards({"<KEY BaseModel='02000008' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"}));
    ASSERT_EQ(start().result, 0);
    // The open brings the cores and transceivers up first.
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  }
  // A failed read is recorded but does not end the test; the caller goes on with whatever text
  // came back. The item may carry a suffix such as "[dynamicConstraints()]".
  static std::string get(int channel, const std::string& item) {
    const TextAnswer answer = getText("BoardId0/CANFD" + std::to_string(channel), item);
    EXPECT_EQ(answer.result, 0) << item;
    return answer.text;
  }
  // Hands the result back unchecked, because the tests also expect warnings and refusals from it.
  static int set(int channel, const std::string& item, const std::string& value) {
    return setText("BoardId0/CANFD" + std::to_string(channel), item, value);
  }
  static uint32_t reg(uint32_t offset) {
    int32_t value = 0;
    EXPECT_EQ(api().GetParam_i32(0, bar1Register(offset), &value), ERR_NONE);
    return static_cast<uint32_t>(value);
  }
  // The simulated core's timing registers of a channel, field by field.
  struct CoreTiming {
    uint64_t brp = 0, prop = 0, ph1 = 0, ph2 = 0;
  };
  // Asks the simulator itself and not the board's items, so a test can compare what was stored
  // with what reached the core. `phase` is the element name in the simulator's answer.
  static CoreTiming coreTiming(int channel, const char* phase) {
    const TextAnswer answer =
        getText(kSystemSim, "<cansim board='0' channels='" + std::to_string(1 << channel) + "'/>");
    EXPECT_EQ(answer.result, 0);
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(answer.text.c_str())) << answer.text;
    // The XPath name test matches whole names, so "//BitTiming" does not pick up a
    // DataSegmentBitTiming element.
    const pugi::xml_node t = doc.select_node(("//" + std::string(phase)).c_str()).node();
    EXPECT_TRUE(t) << answer.text;
    return {t.attribute("brp").as_ullong(), t.attribute("prop_seg").as_ullong(), t.attribute("phase_seg1").as_ullong(),
            t.attribute("phase_seg2").as_ullong()};
  }
};

TEST_F(CanFdBoard, RatesPublishTheirCandidatesAndTheStoredTimingIsOneOfThem) {
  EXPECT_EQ(get(0, "mode"), "HighSpeed");
  EXPECT_EQ(get(0, "used"), "True");
  ASSERT_EQ(set(0, "BaudRate", "500000"), ERR_NONE);
  ASSERT_EQ(set(0, "BaudRateHigh", "2000000"), ERR_NONE);
  // Reading finds an item whatever its case, unlike the write of "bittiming" further down, which
  // is refused.
  EXPECT_EQ(get(0, "baudrate"), "500000");
  EXPECT_EQ(get(0, "BAUDRATEHIGH"), "2000000");
  for (const char* phase : {"BitTiming", "BitTimingHigh"}) {
    SCOPED_TRACE(phase);
    const std::vector<Timing> candidates = timingsOf(get(0, std::string(phase) + "[dynamicConstraints()]"));
    ASSERT_GT(candidates.size(), 5u);
    for (const Timing& c : candidates) {
      EXPECT_GE(c.prescaler, 1) << "each candidate with its prescaler";
      // BTL is the whole bit in quanta: one synchronisation quantum plus both segments.
      EXPECT_EQ(c.btl, 1 + c.tSeg1 + c.tSeg2);
    }
    const std::vector<Timing> stored = timingsOf(get(0, phase));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].prescaler, -1) << "the stored timing without its prescaler";
    bool listed = false;
    for (const Timing& c : candidates) listed = listed || sameSegments(c, stored[0]);
    EXPECT_TRUE(listed);
  }

  // A published candidate is stored exactly.
  const std::vector<std::string> published = textsOf(get(0, "BitTiming[dynamicConstraints()]"));
  ASSERT_GT(published.size(), 2u);
  // The whole text, XML declaration included, goes back as the value, just as a host would copy it
  // from the list.
  const std::string candidate = published[2];
  ASSERT_EQ(set(0, "BitTiming", candidate), ERR_NONE);
  EXPECT_TRUE(sameSegments(timingsOf(get(0, "BitTiming"))[0], timingsOf(candidate)[0]));

  // Taken after the successful store, so that one comparison at the end covers all three refused
  // writes.
  const std::string before = get(0, "BitTiming");
  EXPECT_EQ(set(0, "bittiming", candidate), ERROR_CANFD_BITTIMING_PARAM_NOT_VALID) << "the item's case counts";
  EXPECT_EQ(set(0, "BitTiming", "garbage"), ERROR_CANFD_BITTIMING_PARAM_NOT_VALID);
  EXPECT_EQ(set(0, "BitTiming", "<CANBitTimingParameters SamplePoint=\"80\"/>"), ERROR_CANFD_BITTIMING_PARAM_NOT_VALID)
      << "an incomplete set";
  EXPECT_EQ(get(0, "BitTiming"), before) << "nothing stored";

  // Within 0.25 % of what the core reaches the request stays (777777 bit/s:
  // 120 MHz / 154 quanta gives 779221); farther off the nearest rate is
  // kept: 4.7 Mbit/s becomes 4.8 Mbit/s (5 quanta of 5 clocks).
  EXPECT_EQ(set(0, "BaudRate", "777777"), ERR_NONE);
  // The deviation here is 1444 of 777777, about 0.19 %, so the item keeps the requested number and
  // not the reached 779221.
  EXPECT_EQ(get(0, "BaudRate"), "777777");
  // An adjusted rate is still stored: the result is a warning, and 120 MHz / 25 clocks = 4.8
  // Mbit/s is read back.
  EXPECT_EQ(set(0, "BaudRateHigh", "4700000"), WARNING_CANFD_BAUDRATE_ADJUSTED);
  EXPECT_EQ(get(0, "BaudRateHigh"), "4800000");
  // The clock could divide to this rate exactly (120 MHz / 20), so it is the limit that refuses it
  // and not the rounding.
  EXPECT_EQ(set(0, "BaudRateHigh", "6000000"), ERROR_CANFD_BAUDRATE_NOT_VALID) << "above its limit";

  // The mode reloads the defaults and both timings.
  ASSERT_EQ(set(0, "BaudRate", "250000"), ERR_NONE);
  // The mode already is HighSpeed; writing the same value again still reloads. The 250000 set just
  // before makes the return to 500000 visible.
  ASSERT_EQ(set(0, "mode", "HighSpeed"), ERR_NONE);
  EXPECT_EQ(get(0, "BaudRate"), "500000");
  EXPECT_EQ(get(0, "BaudRateHigh"), "2000000");
  const Timing reloaded = timingsOf(get(0, "BitTiming"))[0];
  EXPECT_EQ(reloaded.samplePoint, 70.0) << "nearest the back end's default of 70 %";
}

TEST_F(CanFdBoard, TheUpdateAndTheStartProgramTheRatesExactlyAtTheCoreClock) {
  ASSERT_EQ(set(1, "BaudRate", "500000"), ERR_NONE);
  ASSERT_EQ(set(1, "BaudRateHigh", "2000000"), ERR_NONE);
  const std::vector<Timing> candidates = timingsOf(get(1, "BitTiming[dynamicConstraints()]"));
  ASSERT_GT(candidates.size(), 2u);
  // Candidate 2 is rebuilt from its four segment values without the prescaler. The check on brp at
  // the end then shows that the matching prescaler was found for it.
  ASSERT_EQ(set(1, "BitTiming",
                "<CANBitTimingParameters SamplePoint=\"" + std::to_string(candidates[2].samplePoint) + "\" BTL=\"" +
                    std::to_string(candidates[2].btl) + "\" TSeg1=\"" + std::to_string(candidates[2].tSeg1) +
                    "\" TSeg2=\"" + std::to_string(candidates[2].tSeg2) + "\"/>"),
            ERR_NONE);
  EXPECT_EQ(api().StartCAN(0, -1), ERR_CAN_NOT_OPEN) << "before the open";
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_CANFD, 100000), ERR_NONE);
  ASSERT_EQ(api().OpenCAN(0), ERR_NONE);
  ASSERT_EQ(api().StartCAN(0, -1), ERR_NONE);

  const struct Phase {
    const char* item;
    const char* element;
    uint64_t rate;
  } phases[] = {{"BitTiming", "BitTiming", 500000}, {"BitTimingHigh", "DataSegmentBitTiming", 2000000}};
  for (const Phase& p : phases) {
    SCOPED_TRACE(p.item);
    const CoreTiming t = coreTiming(1, p.element);
    const uint64_t quanta = 1 + t.prop + t.ph1 + t.ph2;
    // Also keeps the divisions below from dividing by zero.
    ASSERT_GT(t.brp, 0u);
    EXPECT_EQ(kCoreClock % (t.brp * quanta), 0u) << "the rate is exact";
    EXPECT_EQ(kCoreClock / (t.brp * quanta), p.rate);
    // The sample point of the stored candidate, in exact integers: percent
    // with two decimals times the quanta.
    const Timing stored = timingsOf(get(1, p.item))[0];
    EXPECT_EQ(static_cast<uint64_t>(stored.btl), quanta);
    // The core splits TSeg1 into a propagation and a phase segment, so only their sum can be
    // compared. With the total already equal, this fixes the sample point.
    EXPECT_EQ(1 + t.prop + t.ph1, 1 + static_cast<uint64_t>(stored.tSeg1));
  }
  EXPECT_EQ(coreTiming(1, "BitTiming").brp, static_cast<uint64_t>(candidates[2].prescaler))
      << "the candidate set, with its own prescaler";
  EXPECT_EQ(api().StopCAN(0, -1), ERR_NONE);
  EXPECT_EQ(api().CloseCAN(0), ERR_NONE);
}

TEST_F(CanFdBoard, SwitchesStoredWithoutTheUpdateFlagReachNoCore) {
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_CANFD, 100000), ERR_NONE);
  // The baseline: bit 2 of this register is clear before the switch is stored, so the later checks
  // show a change.
  EXPECT_EQ(reg(0x7004) & (1u << 2), 0u);
  ASSERT_EQ(set(0, "TxSelfAcknowledge", "True"), ERR_NONE);
  EXPECT_EQ(get(0, "TxSelfAcknowledge"), "True");
  // This item raises no flag either; if it did, the next update would carry the self-acknowledge
  // along.
  ASSERT_EQ(set(0, "StatusMessages", "OnPoll"), ERR_NONE);
  EXPECT_EQ(get(0, "StatusMessages"), "OnPoll");
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_CANFD, 100000), ERR_NONE);
  EXPECT_EQ(reg(0x7004) & (1u << 2), 0u) << "no update was pending";
  ASSERT_EQ(set(0, "Loopback", "True"), ERR_NONE);  // raises the flag
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_CANFD, 100000), ERR_NONE);
  EXPECT_NE(reg(0x7004) & (1u << 2), 0u) << "the self-acknowledge goes with the next update";
}

BOARD_CAN_FD_FRAME fdFrame(uint8_t port, uint32_t id, uint32_t length, bool bitRateSwitch) {
  BOARD_CAN_FD_FRAME f{};
  f.Port = port;
  f.Id = id;
  f.DataLength = length;
  f.Flags = BOARD_CAN_FLAG_FD | (bitRateSwitch ? BOARD_CAN_FLAG_BIT_RATE_SWITCH : 0u);
  // The payload follows from the identifier, so frames differ in content: 0x123 starts with 0x23,
  // 0x124 with 0x24. `length` must not exceed the 64 bytes of Data.
  for (uint32_t i = 0; i < length; ++i) f.Data[i] = static_cast<uint8_t>(id + i);
  return f;
}

// Reads with `read` until `wanted` frames (status records aside) came or a
// second passed.
template <class Record, class Read>
std::vector<Record> collect(std::size_t wanted, int32_t max, int expected, Read read) {
  std::vector<Record> got;
  std::size_t frames = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (frames < wanted && std::chrono::steady_clock::now() < deadline) {
    // Four records more than `read` is told about, so a count slightly over `max` fails the check
    // below without the copy loop leaving the vector.
    std::vector<Record> records(static_cast<std::size_t>(max) + 4);
    int32_t count = 0;
    EXPECT_EQ(read(records.data(), max, &count), expected);
    EXPECT_LE(count, max);
    for (int32_t i = 0; i < count; ++i) {
      got.push_back(records[static_cast<std::size_t>(i)]);
      // Status records carry this identifier. They are kept in the result but do not count towards
      // `wanted`.
      if (records[static_cast<std::size_t>(i)].Id != 0xFFFFFFFFu) ++frames;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // May hold fewer frames than wanted after the deadline, or more, since the last read is kept
  // whole; callers check the size.
  return got;
}

TEST_F(CanFdBoard, WrittenFramesComeBackWithTheirFlagsLengthsAndStatusRecords) {
  ASSERT_EQ(set(0, "Loopback", "True"), ERR_NONE);
  // Status records are switched on for channel 1 only, while the frames loop back on channel 0, so
  // the port tells the two apart.
  ASSERT_EQ(set(1, "StatusMessages", "OnPoll"), ERR_NONE);
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_CANFD, 100000), ERR_NONE);
  ASSERT_EQ(api().OpenCAN(0), ERR_NONE);
  ASSERT_EQ(api().StartCAN(0, -1), ERR_NONE);
  BOARD_CAN_FD_FRAME none[1] = {};
  int32_t count = -1;
  // VeMaReadCANEx is deprecated: a read without fault says so.
  EXPECT_EQ(api().ReadCANEx(0, none, 1, &count), WARNING_FUNCTION_DEPRECATED) << "the acquisition has not started";
  // The count started at -1, so 0 shows that the call wrote it even with nothing to deliver.
  EXPECT_EQ(count, 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), ERR_NONE);

  const std::vector<BOARD_CAN_FD_FRAME> sent = {fdFrame(0, 0x123, 12, true), fdFrame(0, 0x124, 32, false),
                                                fdFrame(0, 0x125, 64, true)};
  int32_t written = -1;
  ASSERT_EQ(api().WriteCANEx(0, const_cast<BOARD_CAN_FD_FRAME*>(sent.data()), 3, &written), ERR_NONE);
  EXPECT_EQ(written, 3);
  std::vector<BOARD_CAN_FD_FRAME> frames, status;
  for (const auto& r : collect<BOARD_CAN_FD_FRAME>(
           3, 20, WARNING_FUNCTION_DEPRECATED,
           [](BOARD_CAN_FD_FRAME*f, int32_t max, int32_t*n) { return api().ReadCANEx(0, f, max, n); }))
    (r.Id == 0xFFFFFFFFu ? status : frames).push_back(r);
  ASSERT_EQ(frames.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frames[i].Port, 0);
    EXPECT_EQ(frames[i].Id, sent[i].Id);
    EXPECT_EQ(frames[i].Flags, sent[i].Flags);
    EXPECT_EQ(frames[i].DataLength, sent[i].DataLength);
    EXPECT_EQ(std::memcmp(frames[i].Data, sent[i].Data, sent[i].DataLength), 0);
    EXPECT_GE(frames[i].TimeStamp, 0);
    // The bound is 100,000,000 ticks of 100 ns, which is 10 seconds.
    EXPECT_LT(frames[i].TimeStamp, 100000000) << "100 ns units since the acquisition start";
  }
  EXPECT_EQ(frames[1].TimeStamp - frames[0].TimeStamp, 1000) << "0.1 ms apart";
  // Channel 1 reports its bus state, then its error counters.
  ASSERT_GE(status.size(), 2u);
  EXPECT_EQ(status[0].Port, 1);
  EXPECT_EQ(status[0].DataLength, 2u);
  // The first data byte tells the kind of status record: 1 with two bytes for the bus state, 2
  // with five bytes for the error counters.
  EXPECT_EQ(status[0].Data[0], 1);
  EXPECT_EQ(status[1].Port, 1);
  EXPECT_EQ(status[1].DataLength, 5u);
  EXPECT_EQ(status[1].Data[0], 2);

  // The new generation's records carry the core kind; reads of three
  // records never return more.
  ASSERT_EQ(api().WriteCANEx(0, const_cast<BOARD_CAN_FD_FRAME*>(sent.data()), 3, &written), ERR_NONE);
  std::vector<BOARD_CAN_FD_FRAME_NG> ng;
  for (const auto& r : collect<BOARD_CAN_FD_FRAME_NG>(
           3, 3, ERR_NONE,
           [](BOARD_CAN_FD_FRAME_NG*f, int32_t max, int32_t*n) { return api().ReadCANNg(0, f, max, n); }))
    if (r.Id != 0xFFFFFFFFu) ng.push_back(r);
  ASSERT_EQ(ng.size(), 3u);
  EXPECT_EQ(ng[0].CoreKind, 1);
  EXPECT_EQ(ng[1].DataLength, 32u);
  EXPECT_EQ(ng[2].Flags, sent[2].Flags);
  // Seconds and nanoseconds are joined before subtracting, because the nanoseconds alone start
  // over when two frames lie on either side of a full second.
  const auto ns = [](const BOARD_CAN_FD_FRAME_NG& r) { return r.Seconds * 1000000000LL + r.Nanoseconds; };
  // The same 0.1 ms spacing as above, here as 100,000 ns instead of 1000 ticks.
  EXPECT_EQ(ns(ng[2]) - ns(ng[1]), 100000);

  // More frames than the transmit buffer holds: the ones placed count.
  std::vector<BOARD_CAN_FD_FRAME> many(140, fdFrame(2, 0x200, 8, false));
  EXPECT_EQ(api().WriteCANEx(0, many.data(), 140, &written), ERR_BUFFER_NO_SPACE_LEFT);
  // The error does not undo the call: 128 of the 140 frames were placed and the last 12 were not.
  EXPECT_EQ(written, 128);
  // Torn down in the reverse order of the setup: acquisition, then start, then open.
  EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), ERR_NONE);
  EXPECT_EQ(api().StopCAN(0, -1), ERR_NONE);
  EXPECT_EQ(api().CloseCAN(0), ERR_NONE);
}

}  // namespace
}  // namespace korva_host
