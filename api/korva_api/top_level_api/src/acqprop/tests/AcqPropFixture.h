// A found board 0 with a small acquisition description, the string router's
// acquisition tables, and a clock path among its back ends that reaches
// every rate it is asked for. Each test sets the record fields it reads.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <utility>

#include "AcqProperties.h"
#include "ApiStrCommands.h"
#include "BoardBackendAccess.h"
#include "BoardBackendInterfaces.h"
#include "BoardDocuments.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "BoardRings.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "KorvaEnclosureMgr.h"
#include "PropBoard.h"
#include "PropertyTable.h"
#include "korva_core/Seams.h"

namespace acqprop_test {

// Appends the codes in the order given. That order matters wherever a "Default" position points
// into the list, and a second call on the same property adds entries instead of replacing them.
inline Prop::Property& withList(Prop::Property& property, std::initializer_list<uint32_t> codes) {
  for (uint32_t code : codes) property.appendValue(Prop::ValueVariant(code));
  return property;
}

// Stores the entries as floats, so their variants carry another tag than the unsigned codes of
// withList. The look-ups have to convert between the two.
inline Prop::Property& withFloats(Prop::Property& property, std::initializer_list<float> values) {
  for (float value : values) property.appendValue(Prop::ValueVariant(value));
  return property;
}

// Attribute values are stored as text even when they are numbers, so limits and defaults pass
// through the same text conversion as in the tests that give unreadable ones.
inline Prop::Property& withAttributes(Prop::Property& property,
                                      std::initializer_list<std::pair<const char*, const char*>> attributes) {
  for (const auto& [name, text] : attributes) property.attributes.set(name, Prop::ValueVariant(text));
  return property;
}

// getOrCreate lets several calls collect settings under one signal, while repeating the same
// signal and setting overwrites the earlier code.
inline void addSetting(Prop::NamedElements& group, const char* signal, const char* setting, uint32_t code) {
  group.properties.getOrCreate(signal).namedElements[setting] = Prop::IDElement{Prop::ValueVariant(code), {}};
}

// Builds a new model on each call, so a test may change its own without affecting the next. Items
// are described by a list of codes, by ProgMin and ProgMax, or by neither, and the tests rely on
// which is used.
inline std::shared_ptr<Prop::Board> describedBoard() {
  auto model = std::make_shared<Prop::Board>(0);
  Prop::PropertyMap& acq = model->sections["AcqProp"].properties;
  // The rate check clamps to these limits: a request for 300000 is answered with 200000, and 0.25
  // with 1.
  withAttributes(acq.getOrCreate("SampleRate"), {{"ProgMin", "1"}, {"ProgMax", "200000"}});
  withAttributes(acq.getOrCreate("OutputSampleRate"), {{"ProgMin", "1"}, {"ProgMax", "100000"}});
  withList(acq.getOrCreate("OverSampling"), {0, 1});
  withList(acq.getOrCreate("OperationMode"), {0, 1, 3});
  withList(acq.getOrCreate("ExtTrigger"), {15, 1, 2});
  withList(acq.getOrCreate("ExtClk"), {0, 1, 2});
  withList(acq.getOrCreate("StartCondition"), {0, 1, 2, 3});
  withList(acq.getOrCreate("ClockSelect"), {0, 3});
  withList(acq.getOrCreate("DMABuffer0Enabled"), {0, 1});
  withList(acq.getOrCreate("ResolutionAI"), {24});
  withAttributes(acq.getOrCreate("SampleRateDivider"), {{"ProgMin", "1"}, {"ProgMax", "100"}});
  withAttributes(acq.getOrCreate("StartCounter"), {{"ProgMin", "0"}, {"ProgMax", "16777216"}});
  withAttributes(acq.getOrCreate("StartDelay"),
                 {{"Unit", "sec"}, {"Resolution", "0.001"}, {"ProgMin", "0"}, {"ProgMax", "10"}});
  withFloats(acq.getOrCreate("FilterExtClk"), {0.5f, 1.0f, 2.5f, 10.0f});
  Prop::Property& features = acq.getOrCreate("ADCFeatures");
  // The rates must stay in rising order, because the look-up takes the first entry not below the
  // requested rate. A request for 10000 passes over 5000 and lands on 20000, span "0.7".
  const std::pair<float, const char*> entries[] = {{5000.0f, "0.5"}, {20000.0f, "0.7"}, {50000.0f, "0.9"}};
  for (const auto& [rate, span] : entries) {
    // The entry is built by hand because it needs attributes of its own, which appendValue has no
    // place for.
    Prop::IDElement entry{Prop::ValueVariant(rate), {}};
    entry.attributes.set("AFSpan", Prop::ValueVariant(span));
    entry.attributes.set("Delay", Prop::ValueVariant(uint32_t{7}));
    features.values.push_back(entry);
  }

  // These items sit one level deeper, under the "Timing" property, and are reached through the
  // target "AcqProp/Timing".
  Prop::PropertyMap& timing = acq.getOrCreate("Timing").subProperties;
  withList(timing.getOrCreate("TimeSource"), {0, 1, 2});
  withAttributes(timing.getOrCreate("ControlValue"), {{"ProgMin", "10"}, {"ProgMax", "1000"}});
  withAttributes(
      timing.getOrCreate("CorrLimit"),
      {{"Unit", "ns"}, {"ProgMin", "0"}, {"ProgMax", "1000"}, {"Resolution", "8"}, {"ResolutionUnit", "ns"}});
  timing.getOrCreate("PropCoeff");  // neither list nor limits

  for (const char* section : {"IntSig0", "IntSig1"}) {
    Prop::PropertyMap& sig = model->sections[section].properties;
    withList(sig.getOrCreate("Source"), {0x10, 0x31});
    withList(sig.getOrCreate("Inverted"), {0, 1});
    withList(sig.getOrCreate("GlitchFilt"), {0, 1});
    withAttributes(sig.getOrCreate("Divider"), {{"ProgMin", "1"}, {"ProgMax", "100"}});
    withAttributes(sig.getOrCreate("DivHigh"), {{"ProgMin", "1"}});  // no ProgMax
    withList(sig.getOrCreate("Inverted_Input"), {0, 1});
  }
  Prop::PropertyMap& freqOut = model->sections["FreqOut0"].properties;
  withList(freqOut.getOrCreate("TrigSource"), {0x10});
  withList(freqOut.getOrCreate("Inverted"), {0, 1});
  // "TRIG3" is left out on purpose of the list, so a test may still read an item through it but
  // finds no description of its signal. "ExtSync03" shows the two-digit form of the line names.
  for (const char* section : {"TRIG0", "TRIG1", "TRIG2", "AcqStart", "AcqClk", "ExtSync03"}) {
    Prop::PropertyMap& route = model->sections[section].properties;
    withList(route.getOrCreate("Source"), {0, 1, 0x0B, 0x0E, 0x31});
    withList(route.getOrCreate("Inverted"), {0, 1});
    withList(route.getOrCreate("GlitchFilt"), {0, 1});
  }

  // The slave takes its start and clock from TRIG0 and TRIG1; EXT_CLK
  // (0x30) is not a source TRIG2 offers. With an external trigger on the
  // rising edge the start comes from EXT_TRG, inverted.
  Prop::RoleElement& slave = model->roles[0x10002];
  addSetting(slave.defaults, "AcqClk", "Source", 0x01);
  addSetting(slave.defaults, "AcqStart", "Source", 0x00);
  addSetting(slave.defaults, "AcqStart", "Inverted", 0);
  addSetting(slave.defaults, "TRIG2", "Source", 0x30);
  addSetting(slave.defaults, "TRIG2", "GlitchFilt", 1);
  // The key joins two words with a bar. The first is the word the "ExtTrigger" item reads as for
  // code 1. The settings of this mode give "AcqStart" another source and inversion than the
  // defaults above.
  Prop::NamedElements& rising = slave.modes["PosEdge|False"];
  addSetting(rising, "AcqStart", "Source", 0x31);
  addSetting(rising, "AcqStart", "Inverted", 1);
  return model;
}

// The board's clock path: `answer` tells the rate reached for a wanted rate
// (by default the rate asked for, with 0).
class StandInClockPath : public acq_clk::IfAcqClk {
 public:
  // The pointer is dereferenced before the answer runs, so a caller must pass a valid one.
  int calculateSamplingRate(float wanted, double* actual) override { return answer(wanted, *actual); }
  // Updating the path does nothing and reports success, so the results a test sees do not depend
  // on hardware.
  int updateClockPath() override { return 0; }
  std::uint32_t getAdcConMask() override { return 0; }
  // The default leaves `actual` as the caller set it and returns 0. Being a public member, it can
  // be replaced in the middle of a test.
  std::function<int(float wanted, double& actual)> answer = [](float, double&) { return 0; };
};

class AcqPropTest : public ::testing::Test {
 protected:
  // The order matters: the boards need their manager, the record and documents need the boards,
  // and the clock path comes last because it works on board 0's documents and back ends.
  void SetUp() override {
    buildPropertyTables({registerAcqProperties});
    createBoardMgr();
    getBoardMgr().createBoards();
    createEnclosureMgr();
    // One board makes "BoardID0" the only valid single board; the tests use "BoardID1" as one that
    // is refused.
    g_boardCount = 1;
    record().UpdateState.BoardPresent = 1;
    getBoardMgr().partAt<BoardDocuments>(0)->setPropBoard(describedBoard());
    installClockPath();
  }
  // Undoes the process-wide state that SetUp and the tests touch, releasing the enclosure manager
  // before the board manager, the reverse of their creation.
  void TearDown() override {
    resetBackendFactories();
    korva_seams::updateEffectiveDelayCompensation.clear();
    g_boardCount = 0;
    releaseEnclosureMgr();
    releaseBoardMgr();
    // The records are global and outlive the managers, so they are reset separately. Only 0, 1 and
    // 128 are covered; a test that writes another record must extend this list.
    for (int board : {0, 1, 128}) initBoardProp(nullptr, g_boardProps[board]);
  }

  // Makes board 0's back ends from a description naming the stand-in as its
  // clock path; the description is gone again afterwards.
  void installClockPath() {
    backendFactories().acqClkPath.registerType("AcqClkPath_StandIn", [path = clockPath](int) { return path; });
    auto document = std::make_shared<pugi::xml_document>();
    ASSERT_TRUE(document->load_string(
        "<Properties><BoardSetup><BaseBoard><Updater><AcqClkPathType>AcqClkPath_StandIn</AcqClkPathType>"
        "</Updater></BaseBoard></BoardSetup></Properties>"));
    documents().setPropertiesXML(document);
    // Has to run between the two setPropertiesXML calls, while the document that names the clock
    // path type is in place.
    backends().createAll(0);
    documents().setPropertiesXML(nullptr);
  }
  static KorvaBoardBackends& backends() { return *getBoardMgr().partAt<BoardBackendAccess>(0)->getBackends(); }

  static BOARD_PROP& record() { return g_boardProps[0]; }
  // The parts of board 0's object the tests set up.
  static BoardIdentity& identity() { return *getBoardMgr().partAt<BoardIdentity>(0); }
  static BoardDocuments& documents() { return *getBoardMgr().partAt<BoardDocuments>(0); }
  static BoardRings& rings() { return *getBoardMgr().partAt<BoardRings>(0); }
  // Dereferences the current model, so it must not be called after a test has set the property
  // board to null.
  static Prop::Board& model() { return *documents().getPropBoard(); }
  static void clearFlags() {
    // Clearing the whole struct also drops BoardPresent, which is therefore set again on the next
    // line.
    record().UpdateState = BOARD_UPDATE_STATE{};
    record().UpdateState.BoardPresent = 1;
  }

  std::shared_ptr<StandInClockPath> clockPath = std::make_shared<StandInClockPath>();

  // Checks the result code itself and returns the text, which stays empty when the call writes
  // nothing. The check is not fatal, so a loop over many cases goes on after a mismatch.
  static std::string get(const std::string& target, const std::string& item, int expected = 0) {
    std::string value;
    EXPECT_EQ(InternalGetParamStruct_str(target, item, value), expected) << target << " " << item;
    return value;
  }
  static int set(const std::string& target, const std::string& item, const std::string& value) {
    return InternalSetParamStruct_str(target, item, value);
  }

  // A property document offering oversampling to `rate` samples per second.
  static void describeOversampling(const char* rate) {
    auto document = std::make_shared<pugi::xml_document>();
    pugi::xml_node node = document->append_child("Properties")
                              .append_child("AcquisitionProperties")
                              .append_child("AcqProp")
                              .append_child("OverSamplingSampleRate")
                              .append_child("ID0");
    node.text().set(rate);
    // Replaces the board's whole property document, so anything an earlier call described there is
    // gone.
    documents().setPropertiesXML(document);
  }
};

}  // namespace acqprop_test
