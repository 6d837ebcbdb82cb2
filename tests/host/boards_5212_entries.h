// What the host tests of the 5212 dACC and dSTG share: the simulated board
// of each listed entry, the registers of a channel's PCA9535 and of the
// base-board and panel PCA9554s as the simulator describes them, the last
// DAC8568 word, and the expander writes and DAC loads of the developer log.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <pugixml.hpp>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "channel_stats.h"
#include "sim_support.h"

namespace korva_host {

inline std::string simulated5212(const char* baseModel, const std::string& before = {},
                                 const std::string& baseVersion = "01000") {
  return before + simulatedBoards({std::string("<KEY BaseModel='") + baseModel + "' BaseVersion='" + baseVersion +
                                   "' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
                                   "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"},
                                  simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"}));
}
inline constexpr const char kDaccModel[] = "02000003";
inline constexpr const char kDstgModel[] = "02000004";

using Settings = std::vector<std::pair<std::string, std::string>>;

// The steps every 5212 test takes on its one board: open it from a
// configuration, set a channel's items, update, and rerun in a copy of the
// library whose listing has edits.
class Board5212Test : public HostTest {
 protected:
  void openBoard(const std::string& configuration) {
    writeConfiguration(configuration);
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  }
  static void set(int channel, const Settings& settings) {
    const std::string target = "BoardId0/AI" + std::to_string(channel);
    for (const auto& [item, value] : settings)
      EXPECT_EQ(setText(target, item, value), 0) << target << " " << item << " " << value;
  }
  static int update() { return api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0); }
  // The test again in a copy of the library whose listing has the edits;
  // true in the parent, which is done then.
  bool inEditedCopy(const std::vector<ListingEdit>& edits) {
    return runInInstalledCopy(KORVA_HOST_TEST_BINARY, listingsWithEdits(edits));
  }
};

// A register group ("Output", "Configuration") of the expander at the 8-bit
// address on the bus, its ports in ascending bytes; all ones when the
// simulator describes none.
inline uint32_t expanderRegisters(uint32_t address8, uint32_t bus, const std::string& semantic) {
  char request[96];
  std::snprintf(request, sizeof request, "<i2c board='0' address='0x%X' clock='%X'/>", address8, bus);
  const TextAnswer answer = getText(kSystemSim, request);
  EXPECT_EQ(answer.result, 0) << request;
  pugi::xml_document document;
  EXPECT_TRUE(document.load_string(answer.text.c_str())) << answer.text;
  for (pugi::xml_node group : document.child("Device").child("MemoryDump").children("RegisterGroup")) {
    if (semantic != group.attribute("Semantic").value()) continue;
    uint32_t value = 0;
    for (pugi::xml_node port : group.children("Register"))
      value |= static_cast<uint32_t>(std::stoul(port.text().get(), nullptr, 2))
               << (8 * port.attribute("Port").as_uint());
    return value;
  }
  ADD_FAILURE() << request << ": no " << semantic << "\n" << answer.text;
  return 0xFFFFFFFFu;
}

constexpr uint32_t kBaseBoardBus = 0x4000000;
constexpr uint32_t kPanelBus = 0x8000000;

// The 16-bit output word of channel c's PCA9535 (8-bit 0x40 + 2c).
inline uint32_t channelWord(int channel, const std::string& semantic = "Output") {
  return expanderRegisters(0x40u + 2u * static_cast<uint32_t>(channel), kBaseBoardBus, semantic);
}
// The output register of the reference expander (7-bit 0x39).
inline uint32_t referenceByte() { return expanderRegisters(0x72, kBaseBoardBus, "Output"); }
// The output register of the panel expander of channels 2k and 2k + 1.
inline uint32_t panelByte(int expander) {
  return expanderRegisters(0x70u + 2u * static_cast<uint32_t>(expander), kPanelBus, "Output");
}

// The code of the last DAC8568 word (BAR1 0x90: ((channel | 0x30) << 16 |
// code) << 4), and its channel.
struct DacWord {
  uint32_t channel;
  uint32_t code;
};
inline DacWord lastDacWord() {
  const uint32_t word = simulatedBar1Register(0x90) >> 4;
  return {(word >> 16) & 0xF, word & 0xFFFF};
}

// The part of the developer log that the last call of the numeric command
// `command` ("CMD_UPDATE_PARAM_ALL") wrote, up to its exit: what the
// driver's stop writes later is not part of it.
inline std::string lastCommandLog(const std::string& log, const std::string& command) {
  const std::size_t at = log.rfind("Entering VeMaSetParam_i32( int nBoardNo = 0, " + command + ",");
  if (at == std::string::npos) return {};
  const std::size_t end = log.find("exiting VeMaSetParam_i32.", at);
  return log.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The values of `argument` ("int data = ", "int DacVal = ") in the entry
// lines of the traced call that begins with `call` (its name and first
// arguments), in log order; the log written at LogFuncCalls or more.
inline std::vector<uint32_t> tracedArguments(const std::string& log, const std::string& call,
                                             const std::string& argument) {
  std::vector<uint32_t> values;
  for (const std::string& line : linesOf(log)) {
    const std::size_t at = line.find("Entering " + call);
    if (at == std::string::npos) continue;
    const std::size_t value = line.find(argument, at);
    if (value != std::string::npos)
      values.push_back(static_cast<uint32_t>(std::stoul(line.substr(value + argument.size()), nullptr, 0)));
  }
  return values;
}
// The words written to channel c's PCA9535.
inline std::vector<uint32_t> channelWordWrites(const std::string& log, int channel) {
  return tracedArguments(
      log,
      "i2c_generic::PCA9535::SetPCA9535OutputPort( int nBoardNo = 0, int HWaddress = " + std::to_string(channel) + ",",
      "int data = ");
}
// The codes loaded by `load` ("SPI_SetDAC8568", "SPI_SetDAC8568_STG_V",
// "SPI_SetDAC8568_STG_I") into channel c.
inline std::vector<uint32_t> dacLoads(const std::string& log, const std::string& load, int channel) {
  return tracedArguments(log, load + "( int nBoardNo = 0, int nChannelNo = " + std::to_string(channel) + ",",
                         "int DacVal = ");
}

// Acquires with all eight AI channels used at 10 kHz for 0.6 s: the
// statistics of each channel's samples and the scans taken.
struct Acquired {
  KorvaChannelStats stats[8];
  int64_t scans = 0;
};
inline Acquired acquireEightChannels() {
  constexpr int32_t kRate = 10000, kBlockScans = 1000;
  Acquired acquired;
  EXPECT_EQ(setText("BoardId0/AcqProp", "SampleRate", std::to_string(kRate)), 0);
  EXPECT_EQ(setText("BoardId0/AIALL", "Used", "True"), 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_BUFFER_BLOCK_SIZE, kBlockScans), 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_BUFFER_BLOCK_COUNT, 16), 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ_BUFFER, 0), 0);
  const TextAnswer descriptor = getText("BoardId0/AIAll", "ScanDescriptor_v3");
  const NumberAnswer scanSize = getNumber(0, CMD_BUFFER_ONE_SCAN_SIZE);
  KorvaSampleSlot slots[8];
  for (int c = 0; c < 8; ++c) {
    EXPECT_EQ(korvaFindSampleSlot(descriptor.text.c_str(), ("AI" + std::to_string(c)).c_str(), &slots[c]), 0);
    korvaStatsInit(&acquired.stats[c]);
  }
  int64_t start = 0, end = 0;
  EXPECT_EQ(api().GetParam_i64(0, CMD_BUFFER_START_POINTER, &start), 0);
  EXPECT_EQ(api().GetParam_i64(0, CMD_BUFFER_END_POINTER, &end), 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), 0);
  const auto started = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - started < std::chrono::milliseconds(600)) {
    const NumberAnswer waiting = getNumber(0, CMD_BUFFER_AVAIL_NO_SAMPLE);
    if (waiting.result != 0) break;
    if (waiting.value > 0) {
      int64_t position = 0;
      EXPECT_EQ(api().GetParam_i64(0, CMD_BUFFER_ACT_SAMPLE_POS, &position), 0);
      for (int32_t i = 0; i < waiting.value; ++i) {
        int64_t at = position + int64_t{i} * scanSize.value;
        if (at >= end) at -= end - start;
        const auto* scan = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(at));
        for (int c = 0; c < 8; ++c)
          korvaStatsAdd(&acquired.stats[c], korvaSampleAt(scan, static_cast<size_t>(scanSize.value), slots[c]));
      }
      acquired.scans += waiting.value;
      EXPECT_EQ(api().SetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, waiting.value), 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), 0);
  return acquired;
}

// An acquisition of the open board: the first two channels carry the
// simulator's sines of R / 100 and R / 40 Hz, every channel its
// generator's signal.
inline void expectEveryChannelCarriesItsGeneratorsSignal() {
  const Acquired acquired = acquireEightChannels();
  ASSERT_GE(acquired.scans, 3000);
  EXPECT_NEAR(korvaStatsFrequency(&acquired.stats[0], 10000), 100.0, 1.0);
  EXPECT_NEAR(korvaStatsFrequency(&acquired.stats[1], 10000), 250.0, 2.5);
  for (int c = 0; c < 8; ++c) EXPECT_GT(acquired.stats[c].max, acquired.stats[c].min) << "AI" << c;
}

}  // namespace korva_host
