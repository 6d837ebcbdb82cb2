// Shared pieces of the simulator, enclosure and acquisition host tests:
// the simulator's property target, configuration sections for simulated
// enclosures, and the file-backed registry value of a stored enclosure
// identification.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "HostLibrary.h"
#include "vmpxi_api_codes.h"

namespace korva_host {

inline const std::string kSystemSim = "Driver/API/KorvaSystemSim";
inline const std::string kSystemSim1Wire = "Driver/API/KorvaSystemSim/1WireDevice";
inline const std::string kSystemSimBehaviour = "Driver/API/KorvaSystemSim/SimBehaviour";

// A simulated chip the simulator lists for an I2C query ("<i2c board=...
// address=... clock=.../>", the device's text such as its part number
// and 7-bit address).
struct SimulatedChipCase {
  std::string request;
  std::string device;
};
inline void expectSimulatedChips(const std::vector<SimulatedChipCase>& cases) {
  for (const SimulatedChipCase& c : cases) {
    const TextAnswer answer = getText(kSystemSim, c.request);
    EXPECT_EQ(answer.result, 0) << c.request;
    EXPECT_NE(answer.text.find(c.device), std::string::npos) << c.request << "\n" << answer.text;
  }
}

// No line of the developer log reports one of the names as a strategy not
// built or an init function not yet in the library (both logged as
// warnings: the log must take them).
inline void expectNamesBuilt(const std::string& log, std::initializer_list<const char*> names) {
  for (const std::string& line : linesOf(log))
    for (const char* name : names)
      EXPECT_FALSE(line.find(name) != std::string::npos &&
                   (line.find("Strategy not built") != std::string::npos ||
                    line.find("not part of the library yet") != std::string::npos))
          << line;
}

// Two simulated boards, forced simulation.
inline std::string twoSimulatedBoards(const std::string& extra = {}) {
  return simulatedBoards({"<KEY BaseModel='82000001'/>", "<KEY BaseModel='82000002'/>"}, extra);
}

// A SimulatedEnclosures section; each entry is the content of one "ID<n>"
// element, numbered from 0.
inline std::string simulatedEnclosures(std::initializer_list<std::string> entries) {
  std::string text;
  int id = 0;
  for (const std::string& entry : entries) {
    const std::string name = "ID" + std::to_string(id++);
    text += "<" + name + ">" + entry + "</" + name + ">";
  }
  return "<SimulatedEnclosures>" + text + "</SimulatedEnclosures>";
}

// One simulated 4130 LV in slot 2 of a simulated enclosure, after an
// optional section (a Logger, as a rule).
inline std::string oneSimulated4130Lv(const std::string& before = {}) {
  return before + simulatedBoards({"<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' "
                                   "FeatureSet='00000000'/><EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"},
                                  simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"}));
}

// A simulated CAN-4 (the "KBT_CAN" entry) as board 0, with `extra` in its
// entry, and a simulated 4130 LV as board 1.
inline std::string simulatedCan4And4130Lv(const std::string& extra = {}) {
  return simulatedBoards(
      {"<KEY BaseModel='02000007' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>" + extra,
       "<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"});
}

// A test on one simulated 4130 LV (oneSimulated4130Lv), started.
class StartedSimulated4130Lv : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(oneSimulated4130Lv());
    ASSERT_EQ(start().result, 0);
  }
};

// The same, and the board open.
class OpenSimulated4130Lv : public StartedSimulated4130Lv {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartedSimulated4130Lv::SetUp());
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  }
};

// Two simulated 4130 LVs, started, both open.
class OpenSimulated4130Lvs : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    const std::string board =
        "<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>";
    writeConfiguration(simulatedBoards({board, board}));
    ASSERT_EQ(start().result, 0);
    for (int b = 0; b < 2; ++b) ASSERT_EQ(api().SetParam_i32(b, CMD_OPEN_BOARD, 0), ERR_NONE);
  }
};

// The registry stand-in keeps HKLM below the platform root, one folder per
// lower-cased key segment; a value file holds a 4-byte little-endian type
// and the data.
inline std::filesystem::path enclosureInfoValueFile(const std::filesystem::path& root) {
  return root / "registry" / "hklm" / "software" / "velmaris" / "vema2enclosureinfo" / "eepromcontent.value";
}

inline void writeEnclosureInfoValue(const std::filesystem::path& root, const std::vector<uint8_t>& content) {
  const std::filesystem::path file = enclosureInfoValueFile(root);
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  const char noneType[4] = {0, 0, 0, 0};  // REG_NONE
  out.write(noneType, sizeof noneType);
  out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
}

// The built listings, for HostTest::runInInstalledCopy, with `text`
// inserted into the 4130 LV's entry just before its first `before` (a
// closing tag such as "</AcqProp>").
inline std::vector<std::pair<std::string, std::string>> listingsWith4130LvInsert(const std::string& before,
                                                                                 const std::string& text) {
  const std::filesystem::path folder = std::filesystem::path(libraryPath()).parent_path();
  const auto read = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  std::string listing = read(folder / "BoardListing.xml");
  const std::size_t board = listing.find("BoardName=\"4130-LV\"");
  const std::size_t at = board == std::string::npos ? board : listing.find(before, board);
  EXPECT_NE(at, std::string::npos) << "the built listing's 4130 LV entry has no " << before;
  if (at != std::string::npos) listing.insert(at, text);
  return {{"BoardListing.xml", listing}, {"EnclosureListing.xml", read(folder / "EnclosureListing.xml")}};
}

// The built listings with a synchronisation branch (`syncSettings`, the
// SyncSettings element) in the 4130 LV's entry, and the sync-output back
// end "cc2compatible" that runs its connectors on frequency output 1.
inline std::vector<std::pair<std::string, std::string>> listingsWith4130LvSyncBranch(const std::string& syncSettings) {
  std::vector<std::pair<std::string, std::string>> files = listingsWith4130LvInsert("</AcqProp>", syncSettings);
  std::string& listing = files[0].second;
  const std::string counter = " ProgMin='0' ProgMax='4294967295'><ID0>0</ID0>";
  const std::string frequencyOutput =
      "<FreqOut1><Divider Default='0' ProgMin='1' ProgMax='4294967295'><ID0>1</ID0></Divider>"
      "<ClkInterval Default='0'" +
      counter + "</ClkInterval><ClkDenom Default='0'" + counter +
      "</ClkDenom>"
      "<ClkNum Default='0'" +
      counter +
      "</ClkNum>"
      "<ContinuousOutput Default='0'><ID0>False</ID0><ID1>True</ID1></ContinuousOutput></FreqOut1>";
  const std::size_t end = listing.find("</AcquisitionProperties>", listing.find("BoardName=\"4130-LV\""));
  EXPECT_NE(end, std::string::npos) << "the built listing's 4130 LV entry has no acquisition properties";
  if (end != std::string::npos) listing.insert(end, frequencyOutput);
  const std::string startStop = "<StartStop>vema2</StartStop>";
  const std::size_t at = listing.find(startStop, listing.find("BoardName=\"4130-LV\""));
  EXPECT_NE(at, std::string::npos) << "the built listing's 4130 LV entry has no " << startStop;
  if (at != std::string::npos) listing.insert(at + startStop.size(), "<SyncOut>cc2compatible</SyncOut>");
  return files;
}

// The numeric command of a raw BAR 1 register access: the register's byte
// offset in the high half of the command word.
constexpr int32_t bar1Register(uint32_t offset) { return static_cast<int32_t>((offset << 16) | 0x0502u); }

// A board's acquisition as a host runs it: 30000 Hz on its channels below
// `used` (of `channels`), started, with five seconds of ring: a test that
// reads documents between its frees would otherwise overrun it on a loaded
// machine.
inline void startHostAcquisition(int32_t board, int used, int channels = 8) {
  const std::string target = "BoardId" + std::to_string(board);
  ASSERT_EQ(setText(target + "/AcqProp", "SampleRate", "30000"), 0);
  for (int c = 0; c < channels; ++c)
    ASSERT_EQ(setText(target + "/AI" + std::to_string(c), "Used", c < used ? "True" : "False"), 0);
  ASSERT_EQ(api().SetParam_i32(board, CMD_BUFFER_BLOCK_SIZE, 300), 0);
  ASSERT_EQ(api().SetParam_i32(board, CMD_BUFFER_BLOCK_COUNT, 500), 0);
  for (const auto& [command, value] : {std::pair{CMD_UPDATE_PARAM_ALL, 0}, std::pair{CMD_UPDATE_PARAM_AI, 100000},
                                       std::pair{CMD_UPDATE_PARAM_ACQ, 0}, std::pair{CMD_UPDATE_PARAM_ACQ_BUFFER, 0}})
    ASSERT_EQ(api().SetParam_i32(board, command, value), 0) << std::hex << command;
  ASSERT_EQ(api().SetParam_i32(board, CMD_START_ACQUISITION, 0), 0);
}

// Board 0's simulated registers of BAR `bar` by byte offset, as the
// simulator's state query lists them (registers that hold 0 are left out).
inline std::map<uint32_t, uint32_t> simulatedBarRegisters(int bar) {
  const TextAnswer state = getText(kSystemSim, "<boardstate board=\"0\"/>", 1 << 20);
  EXPECT_EQ(state.result, 0);
  pugi::xml_document document;
  EXPECT_TRUE(document.load_string(state.text.c_str())) << state.text.substr(0, 200);
  std::map<uint32_t, uint32_t> registers;
  const std::string query = "//BAR[@Index='" + std::to_string(bar) + "']/Register";
  for (const pugi::xpath_node& r : document.select_nodes(query.c_str()))
    registers[static_cast<uint32_t>(std::strtoul(r.node().attribute("Offset").value(), nullptr, 16))] =
        static_cast<uint32_t>(std::strtoul(r.node().child_value(), nullptr, 16));
  return registers;
}

// Board 0's simulated register at `offset` of BAR `bar`; 0 when not listed.
inline uint32_t simulatedBarRegister(int bar, uint32_t offset) {
  const std::map<uint32_t, uint32_t> registers = simulatedBarRegisters(bar);
  const auto found = registers.find(offset);
  return found == registers.end() ? 0u : found->second;
}
inline uint32_t simulatedBar1Register(uint32_t offset) { return simulatedBarRegister(1, offset); }

// One change of the built board listing: `text` replaced by `replacement`
// at its first place after `anchor`.
struct ListingEdit {
  std::string anchor;
  std::string text;
  std::string replacement;
};

inline void PrintTo(const ListingEdit& edit, std::ostream* os) { *os << edit.text << " -> " << edit.replacement; }

// The built listings, for HostTest::runInInstalledCopy, with the edits
// applied in order; nothing in the copy's own process.
inline std::vector<std::pair<std::string, std::string>> listingsWithEdits(const std::vector<ListingEdit>& edits) {
  // The installed copy's listings hold the edits already.
  if (inInstalledCopy()) return {};
  std::vector<std::pair<std::string, std::string>> files = listingsWith4130LvInsert("</Variable>", "");
  std::string& listing = files[0].second;
  for (const ListingEdit& edit : edits) {
    const std::size_t anchor = listing.find(edit.anchor);
    const std::size_t at = anchor == std::string::npos ? anchor : listing.find(edit.text, anchor);
    EXPECT_NE(at, std::string::npos) << "the built listing no longer holds " << edit.text << " after " << edit.anchor;
    if (at != std::string::npos) listing.replace(at, edit.text.size(), edit.replacement);
  }
  return files;
}

// Board 0's ring of `blockCount` blocks of `blockSize` scans, then the
// update passes that bring the used channels into the channel
// configuration that the ring and its descriptor are built from. The
// passes' own results are other tests' concern: the answer is the ring
// command's.
inline int buildRingOfBoard0(int32_t blockSize, int32_t blockCount) {
  EXPECT_EQ(api().SetParam_i32(0, CMD_BUFFER_BLOCK_SIZE, blockSize), ERR_NONE);
  EXPECT_EQ(api().SetParam_i32(0, CMD_BUFFER_BLOCK_COUNT, blockCount), ERR_NONE);
  api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0);
  return api().SetParam_i32(0, CMD_UPDATE_PARAM_ACQ_BUFFER, 0);
}

// No emulated I2C pace and no settle waits on the simulated boards, for
// tests that move much over their buses. Set before each start, which
// paces its own bus traffic otherwise.
inline void skipSimulatedWaits() {
  ASSERT_EQ(setText("driver/api/config/i2c_sim", "limit_speed", "false"), 0);
  ASSERT_EQ(setText("driver/api/config/sleeps", "skip", "true"), 0);
}

// Case texts as they show in test names: letters, digits and '_' only.
inline void printCase(std::ostream* os, std::initializer_list<std::string> parts) {
  std::string name;
  for (const std::string& part : parts) {
    if (!name.empty()) name += "__";
    for (char c : part) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  *os << name;
}

// The test name of a parameter that has a PrintTo (printCase), for
// INSTANTIATE_TEST_SUITE_P.
struct PrintedCaseName {
  template <class Info>
  std::string operator()(const Info& info) const {
    std::ostringstream name;
    PrintTo(info.param, &name);
    return name.str();
  }
};

// A 32-bit numeric command's get: result and value.
struct NumberAnswer {
  int result = 0;
  int32_t value = 0;
};
inline NumberAnswer getNumber(int32_t board, int32_t command) {
  NumberAnswer answer;
  answer.result = api().GetParam_i32(board, command, &answer.value);
  return answer;
}

// What a get starts from where a test checks that it writes nothing.
inline constexpr int32_t kUntouched = 0x5A5A5A5A;
// A get whose value starts as kUntouched.
inline NumberAnswer getUntouched(int32_t board, int32_t command) {
  NumberAnswer answer;
  answer.value = kUntouched;
  answer.result = api().GetParam_i32(board, command, &answer.value);
  return answer;
}

// Hands the scans of `board`'s ring back as they arrive, until `wanted`
// were taken or `limit` has passed; the number taken.
inline int64_t takeScans(int32_t board, int64_t wanted, std::chrono::milliseconds limit) {
  int64_t taken = 0;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (taken < wanted && std::chrono::steady_clock::now() < deadline) {
    const NumberAnswer waiting = getNumber(board, CMD_BUFFER_AVAIL_NO_SAMPLE);
    EXPECT_EQ(waiting.result, ERR_NONE);
    if (waiting.result != ERR_NONE) break;
    if (waiting.value > 0) {
      const int freed = api().SetParam_i32(board, CMD_BUFFER_FREE_NO_SAMPLE, waiting.value);
      EXPECT_EQ(freed, ERR_NONE);
      if (freed != ERR_NONE) break;
      taken += waiting.value;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return taken;
}

}  // namespace korva_host
