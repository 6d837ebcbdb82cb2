// The connectors of board 0 in the assembled library on a simulated board,
// as the sync-output defaults and setters are tested on them: a back end
// that records what it is asked, the synchronisation branch of a test read
// into the board's model and document, and the board's own sync-output back
// end.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardBackendAccess.h"
#include "BoardDocuments.h"
#include "BoardProp.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "PropBoard.h"
#include "SyncOutBackend.h"
#include "SyncOutDefaults.h"
#include "SyncSettings.h"
#include "SyncSettingsModel.h"
#include "simulated_library.h"

namespace sync_out_test {

constexpr std::uint32_t kNotUsed = 0x7FFFFC00u;
constexpr std::uint32_t kHz = makeUnitCode(4, 0);

// Reports every frequency it is asked for and answers its whole hertz; its
// set-ups answer what the test says.
class RecordingBackend final : public sync_out::IfSyncOutBackend {
 public:
  RecordingBackend() : IfSyncOutBackend(0) {}
  RationalScalar adjustFrequency(const Prop::Property*, const RationalScalar& requested) override {
    asked.push_back(requested);
    return RationalScalar(requested.numerator() / requested.denominator(), 1, requested.unit());
  }
  int updateImplicitSettings(BOARD_ACQUISITION_SYNC_OUT_PROP&, int, std::string) override { return 0; }
  int setupFrequency(BOARD_ACQUISITION_SYNC_OUT_PROP&, int, std::string, const RationalScalar&,
                     const Prop::Property*) override {
    return frequencyAnswer;
  }
  int setupContinuousOut(BOARD_ACQUISITION_SYNC_OUT_PROP&, int, std::string) override { return continuousAnswer; }

  std::vector<RationalScalar> asked;
  int frequencyAnswer = 0;
  int continuousAnswer = 0;
};

// A mode's settings as the reader makes them from <Mode>inner</Mode>.
class ModeSettings {
 public:
  explicit ModeSettings(const std::string& inner) {
    const std::string text = "<SyncSettings><SyncIn><Mode Mode='Disable'><SyncOut><BNC><Mode Mode='Frequency'>" +
                             inner + "</Mode></BNC></SyncOut></Mode></SyncIn></SyncSettings>";
    EXPECT_TRUE(doc_.load_string(text.c_str()));
    EXPECT_EQ(ProcessAcqSyncSettingsSection(doc_.first_child(), &board_, 0), 0u);
  }
  const Prop::PropertyMap& map() const {
    return board_.findAcqProperty("SyncSettings")
        ->subProperty("SyncIn")
        .subProperty("Disable")
        .subProperty("SyncOut")
        .subProperty("BNC")
        .subProperty("Frequency")
        .subProperties;
  }

 private:
  pugi::xml_document doc_;
  Prop::Board board_{0};
};

class SyncOutConnectors : public korva_test::SimulatedLibraryFixture {
 protected:
  void SetUp() override {
    SimulatedLibraryFixture::SetUp();
    for (BOARD_ACQUISITION_SYNC_OUT_PROP& record : g_boardProps[0].SyncOutProp) record = {};
    g_boardProps[0].SyncInProp = {};
  }
  // The board's model gets the synchronisation branch <SyncSettings>inner</SyncSettings>,
  // and its document the same element, where the DefaultSettings are read.
  static void describe(const std::string& inner) {
    const std::string text = "<SyncSettings>" + inner + "</SyncSettings>";
    pugi::xml_document part;
    ASSERT_TRUE(part.load_string(text.c_str()));
    pugi::xml_document* document = getBoardMgr().part<BoardDocuments>(0)->getPropertiesXML();
    ASSERT_NE(document, nullptr);
    pugi::xml_node acq = document->select_node("//AcquisitionProperties/AcqProp").node();
    ASSERT_TRUE(acq);
    const pugi::xml_node copy = acq.append_copy(part.first_child());
    const auto model = getBoardMgr().part<BoardDocuments>(0)->getPropBoard();
    ASSERT_EQ(ProcessAcqSyncSettingsSection(copy, model.get(), 0), 0u);
  }
  static BOARD_ACQUISITION_SYNC_OUT_PROP& connector(const char* name) { return *findSyncConnectorProp(0, name); }
  // The board's description names the sync-output back end "cc2compatible".
  static void giveSyncOutBackend() {
    pugi::xml_node base = getBoardMgr().part<BoardDocuments>(0)->getBaseBoardNode();
    ASSERT_TRUE(base);
    pugi::xml_node acqCtrl = base.child("AcqCtrl") ? base.child("AcqCtrl") : base.append_child("AcqCtrl");
    acqCtrl.append_child("SyncOut").text().set("cc2compatible");
    getBoardMgr().part<BoardBackendAccess>(0)->getBackends()->createAll(0);
    ASSERT_TRUE(getBoardMgr().part<BoardBackendAccess>(0)->getSyncOutBackend());
  }

  BOARD_ACQUISITION_SYNC_OUT_PROP record;
};

}  // namespace sync_out_test
