// The acquisition start, stop and state of a simulated 4130 LV through the
// exports, with its start/stop back end named in its listing entry: the
// board runs after the start and is idle after the stop; constant levels on
// the sync and start routes land in their fields of the routing register
// and the configured routing comes back at the stop; and the back end the
// description's name chooses, or none.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <pugixml.hpp>
#include <sstream>
#include <string>

#include "sim_support.h"

namespace korva_host {
namespace {

constexpr int32_t kUpdateAcqRouting = 0x0103;
constexpr int32_t kUnknownState = 0xFFFF;

uint32_t syncField(uint32_t routing) { return routing & 0x7F; }
uint32_t startField(uint32_t routing) { return (routing >> 8) & 0x7F; }

class AcqStartStop41xx : public HostTest {
 protected:
  // The parent process only installs the copy and runs the child.
  void SetUp() override {
    HostTest::SetUp();
    if (!inInstalledCopy()) return;
    writeConfiguration(oneSimulated4130Lv(loggerSection("LogOnWarning")));
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
    // The tests look at the board's start and stop alone: the host asks
    // for no DMA ring, so the start does not wait for one.
    ASSERT_EQ(setText("BoardId0/AcqProp", "DMABuffer0Enabled", "False"), 0);
  }

  // Runs the test in a copy of the library whose 4130 LV listing entry names
  // `backend` at "AcqCtrl/StartStop" (no key without one), offers constant
  // levels on its start and sync routes and a glitch filter on the sync.
  bool runWithBackend(const std::optional<std::string>& backend) {
    if (inInstalledCopy()) return false;
    const std::filesystem::path folder = std::filesystem::path(libraryPath()).parent_path();
    pugi::xml_document listing;
    EXPECT_TRUE(listing.load_file((folder / "BoardListing.xml").c_str()));
    pugi::xml_node board = listing.select_node("//Board[@BoardName='4130-LV']").node();
    pugi::xml_node base = board.select_node(".//BoardSetup/BaseBoard").node();
    pugi::xml_node acq = board.select_node(".//AcquisitionProperties").node();
    EXPECT_TRUE(base && acq) << "the built listing no longer describes the 4130 LV";
    pugi::xml_node control = base.child("AcqCtrl");
    if (!control) control = base.append_child("AcqCtrl");
    control.remove_child("StartStop");
    if (backend) control.append_child("StartStop").text().set(backend->c_str());
    acq.remove_child("AcqStart");
    acq.remove_child("AcqSync");
    const char* routes =
        "<AcqStart><Source Default='0'><ID0>TRIG0</ID0><ID1>Low</ID1><ID2>High</ID2></Source>"
        "<Inverted Default='0'><ID0>False</ID0><ID1>True</ID1></Inverted></AcqStart>"
        "<AcqSync><Source Default='0'><ID0>TRIG0</ID0><ID1>Low</ID1><ID2>High</ID2></Source>"
        "<Inverted Default='0'><ID0>False</ID0><ID1>True</ID1></Inverted>"
        "<GlitchFilt Default='0'><ID0>False</ID0><ID1>True</ID1></GlitchFilt></AcqSync>";
    pugi::xml_document fragment;
    EXPECT_TRUE(fragment.load_string(routes));
    for (pugi::xml_node route : fragment.children()) acq.prepend_copy(route);
    std::ostringstream text;
    listing.save(text);
    return runInInstalledCopy(
        KORVA_HOST_TEST_BINARY,
        {{"BoardListing.xml", text.str()}, {"EnclosureListing.xml", readFile(folder / "EnclosureListing.xml")}});
  }

  static int startAcq() { return api().SetParam_i32(0, CMD_START_ACQUISITION, 0); }
  static int stopAcq() { return api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0); }
  static NumberAnswer state() { return getNumber(0, CMD_ACQ_STATE); }
};

TEST_F(AcqStartStop41xx, StartRunsTheBoardAndStopIdlesIt) {
  if (runWithBackend("vema2")) return;
  EXPECT_EQ(state().value, 0);
  EXPECT_EQ(startAcq(), 0);
  NumberAnswer running = state();
  EXPECT_EQ(running.result, 0);
  EXPECT_EQ(running.value, 3);
  EXPECT_EQ(simulatedBar1Register(0x7C) & 0x100, 0x100u);  // enabled

  EXPECT_EQ(stopAcq(), 0);
  EXPECT_EQ(state().value, 0);
  EXPECT_EQ(simulatedBar1Register(0x7C) & 0x100, 0u);
  // The library knows the acquisition ended: a second stop does not reach
  // the board.
  EXPECT_EQ(stopAcq(), WARNING_DAQ_NOT_STARTED);
  // A start after the stop runs again.
  EXPECT_EQ(startAcq(), 0);
  EXPECT_EQ(state().value, 3);
  EXPECT_EQ(stopAcq(), 0);
}

// A slave waiting for its external trigger stays armed after the start;
// the stop forces its start, says that it was not running yet, and ends the
// acquisition with 0.
TEST_F(AcqStartStop41xx, AnArmedBoardIsForcedToRunAndThenStopped) {
  if (runWithBackend("vema2")) return;
  ASSERT_EQ(setText("BoardId0/AcqProp", "OperationMode", "Slave"), 0);
  ASSERT_EQ(setText("BoardId0/AcqProp", "ExtTrigger", "PosEdge"), 0);
  ASSERT_EQ(startAcq(), 0);
  EXPECT_EQ(state().value, 1);
  EXPECT_EQ(stopAcq(), 0);
  EXPECT_EQ(state().value, 0);
  EXPECT_EQ(simulatedBar1Register(0x7C) & 0x300, 0u);  // neither enabled nor forced
  stop();
  EXPECT_EQ(linesWith(developerLog(), "Trying to Stop, but not yet started!").size(), 1u) << developerLog();
}

// Constant levels on the routes: the field of each is 0x0C, with the sync
// route's glitch filter in bit 6 of the field (bits 6 and 14 of 0x78); the
// stop puts the routing the configuration holds back.
TEST_F(AcqStartStop41xx, ConstantLevelRoutesAndTheirRestore) {
  if (runWithBackend("vema2")) return;
  const struct {
    const char* glitchFilt;
    const char* startSource;
    uint32_t syncField;
    std::optional<uint32_t> startField;  // none: left as configured
  } cases[] = {
      {"False", "TRIG0", 0x0C, std::nullopt},
      {"True", "TRIG0", 0x4C, std::nullopt},
      {"True", "Low", 0x4C, 0x4C},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.glitchFilt) + " " + c.startSource;
    ASSERT_EQ(setText("BoardId0/AcqSync", "Source", "Low"), 0) << what;
    ASSERT_EQ(setText("BoardId0/AcqSync", "GlitchFilt", c.glitchFilt), 0) << what;
    ASSERT_EQ(setText("BoardId0/AcqStart", "Source", c.startSource), 0) << what;
    ASSERT_EQ(api().SetParam_i32(0, kUpdateAcqRouting, 0), 0) << what;
    const uint32_t configured = simulatedBar1Register(0x78);

    ASSERT_EQ(startAcq(), 0) << what;
    const uint32_t started = simulatedBar1Register(0x78);
    EXPECT_EQ(syncField(started), c.syncField) << what;
    EXPECT_EQ(startField(started), c.startField.value_or(startField(configured))) << what;
    EXPECT_EQ(started & 0x7F0000, configured & 0x7F0000) << what;  // the clock field is not touched

    ASSERT_EQ(stopAcq(), 0) << what;
    EXPECT_EQ(simulatedBar1Register(0x78), configured) << what;
  }
}

struct BackendCase {
  const char* name;
  std::optional<std::string> backend;
  bool hasBackend;
};

void PrintTo(const BackendCase& c, std::ostream* os) { printCase(os, {c.name}); }

class BackendChoice : public AcqStartStop41xx, public ::testing::WithParamInterface<BackendCase> {};

// The back end the listing names, compared without regard to case; another
// name or none leaves the board without one: no start, an unknown state.
TEST_P(BackendChoice, TheListingNamesTheBackEnd) {
  if (runWithBackend(GetParam().backend)) return;
  if (GetParam().hasBackend) {
    EXPECT_EQ(startAcq(), 0);
    EXPECT_EQ(state().value, 3);
    EXPECT_EQ(stopAcq(), 0);
  } else {
    EXPECT_EQ(startAcq(), ERR_INTERNAL_ERROR);
    const NumberAnswer unknown = state();
    EXPECT_EQ(unknown.result, 0);
    EXPECT_EQ(unknown.value, kUnknownState);
  }
}

INSTANTIATE_TEST_SUITE_P(Names, BackendChoice,
                         ::testing::Values(BackendCase{"upper case VEMA2", "VEMA2", true},
                                           BackendCase{"xyz", "xyz", false},
                                           BackendCase{"no key", std::nullopt, false}),
                         PrintedCaseName());

}  // namespace
}  // namespace korva_host
