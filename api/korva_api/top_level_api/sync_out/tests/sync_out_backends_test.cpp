// The sync-output back ends in the assembled library on a simulated 4130 LV
// whose description gets a frequency output 1 and the sync-output default
// settings of the tests: the route items they set, read back through the
// string command router, and the frequencies they report.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>

#include "ApiErrorCodes.h"
#include "BoardDocuments.h"
#include "BoardProp.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "PropBoard.h"
#include "SyncOutBackends.h"
#include "SyncSettings.h"
#include "simulated_library.h"

namespace {

using namespace sync_out;

// The unit hz() gives its values. A Numerator text is read in the same unit, so hz(1000) against
// "10000000" gives the divider 10000.
constexpr std::uint32_t kHz = makeUnitCode(4, 0);

// GoogleTest builds a new fixture object for each test, so record and frequency10MHz start fresh;
// the global g_boardProps and the board's documents are reached through board 0 after the base
// class has set the library up.
class SyncOutBackends : public korva_test::SimulatedLibraryFixture {
 protected:
  void SetUp() override {
    // Has to come first, because the model of board 0 is fetched right after it.
    SimulatedLibraryFixture::SetUp();
    model = getBoardMgr().part<BoardDocuments>(0)->getPropBoard();
    // A fatal failure in SetUp keeps the test body from running, so the tests may use model
    // without a check.
    ASSERT_NE(model, nullptr);
    // These are the four items updateFreqOutdividers writes. The range is wide enough for the
    // largest value the tests set, 1428571.
    for (const char* item : {"Divider", "ClkInterval", "ClkDenom", "ClkNum"}) {
      Prop::Property& p = model->sections["FreqOut1"].properties.getOrCreate(item);
      p.attributes.set("ProgMin", Prop::ValueVariant(std::string("0")));
      p.attributes.set("ProgMax", Prop::ValueVariant(std::string("16777215")));
    }
    // The record's frequency output 1 in use, as a description that has
    // one leaves it.
    BOARD_FREQ_OUT_PROP& out = g_boardProps[0].SigRouting.FreqOut[1];
    out.Divider = out.ClkInterval = out.ClkDenom = out.ClkNum = 0;
    frequency10MHz.attributes.set("Numerator", Prop::ValueVariant(std::string("10000000")));
  }

  // A failed read comes back as "error" and its code, so a failing comparison shows the reason and
  // cannot be mistaken for a value.
  static std::string item(const std::string& target, const std::string& name) {
    char text[256] = {};
    const int rc = VeMaGetParamStruct_str(target.c_str(), name.c_str(), text, sizeof text);
    return rc == 0 ? std::string(text) : "error " + std::to_string(rc);
  }
  static std::string freqOut(const std::string& name) { return item("BoardID0/FreqOut1", name); }
  // Joins the items in the order divider, interval, denominator, numerator, so one comparison
  // covers the whole setting.
  static std::string dividerItems() {
    return freqOut("Divider") + " " + freqOut("ClkInterval") + " " + freqOut("ClkDenom") + " " + freqOut("ClkNum");
  }
  // A second argument makes a fraction: hz(79, 10) is 7.9.
  static RationalScalar hz(std::int64_t p, std::int64_t q = 1) { return RationalScalar(p, q, kHz); }

  // The board's description names the internal signal of each connector
  // in sync-out mode "Frequency" below sync-in mode "Disable".
  static void describeUsedSignals(const std::string& settings) {
    pugi::xml_document* document = getBoardMgr().part<BoardDocuments>(0)->getPropertiesXML();
    // An ASSERT in a helper ends only the helper; the calling test goes on and fails at its own
    // expectations.
    ASSERT_NE(document, nullptr);
    pugi::xml_node acq = document->select_node("//AcquisitionProperties/AcqProp").node();
    ASSERT_TRUE(acq);
    pugi::xml_document part;
    ASSERT_TRUE(part.load_string(("<SyncSettings><SyncIn><Mode Mode='Disable'><SyncOut>" + settings +
                                  "</SyncOut></Mode></SyncIn></SyncSettings>")
                                     .c_str()));
    // append_copy copies the whole subtree, so the local document may go out of scope. This
    // changes the XML that getUsedIntSig queries; the settings that findSyncOutFrequencyProperty
    // walks are in the property model and are not added here.
    acq.append_copy(part.first_child());
  }

  std::shared_ptr<Prop::Board> model;
  Prop::Property frequency10MHz;
  BOARD_ACQUISITION_SYNC_OUT_PROP record;
};

TEST(SyncOutDividers, TheDividerParametersOfAFractionalDivider) {
  // 10000000 / 7 is 1428571 with 3 left, so the interval is 7 / 3 = 2, the denominator 3 and the
  // numerator 7 % 3 = 1. 7.9 must give the same row, as its fraction is dropped, and 0.5 must
  // leave all four at zero.
  const struct {
    float frequency;
    std::uint32_t clock, divider, interval, denominator, numerator;
  } cases[] = {
      {1000.0f, 10000000, 10000, 0, 0, 0},  {7.0f, 10000000, 1428571, 2, 3, 1}, {7.9f, 10000000, 1428571, 2, 3, 1},
      {44100.0f, 12800000, 290, 4, 110, 1}, {0.5f, 10000000, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const DividerParameters p = calculateDividerParameters(c.frequency, c.clock);
    // Holds for the refused 0.5 as well: the clock is stored before the range is checked.
    EXPECT_EQ(p.clock, c.clock);
    EXPECT_EQ(p.divider, c.divider) << c.frequency;
    EXPECT_EQ(p.interval, c.interval) << c.frequency;
    EXPECT_EQ(p.denominator, c.denominator) << c.frequency;
    EXPECT_EQ(p.numerator, c.numerator) << c.frequency;
  }
}

TEST_F(SyncOutBackends, TheDescriptionNamesTheBackEndInAnyCase) {
  const auto& factory = backendFactories().syncOutBackend;
  EXPECT_NE(std::dynamic_pointer_cast<SyncOutBackendCC2Compatible>(factory.create(0, true, "CC2Compatible")), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<SyncOutBackendTimingV3Compatible>(factory.create(0, true, "TimingV3Compatible")),
            nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<SyncOutBackendBRESKCompatible>(factory.create(0, true, "BRESK")), nullptr);
  // An unregistered name gives null and no default back end.
  EXPECT_EQ(factory.create(0, true, "cc3compatible"), nullptr);
  EXPECT_EQ(factory.create(0, false, ""), nullptr);
  // The simulated 4130 LV names none.
  EXPECT_EQ(createSyncOutBackend(0), nullptr);
  EXPECT_EQ(createSyncOutBackend(129), nullptr);
}

TEST_F(SyncOutBackends, Cc2SetsFrequencyOutputOneForTheWholeHertz) {
  SyncOutBackendCC2Compatible cc2(0);
  EXPECT_EQ(cc2.setupFrequency(record, 0, "BNC", hz(1000), &frequency10MHz), 0);
  EXPECT_EQ(dividerItems(), "10000 0 0 0");
  // Another connector overwrites the same items, since this back end has one divider for all
  // connectors and ignores the name.
  EXPECT_EQ(cc2.setupFrequency(record, 0, "AUX", hz(7), &frequency10MHz), 0);
  EXPECT_EQ(dividerItems(), "1428571 2 3 1");

  // 7.9 Hz is reported as the 7 Hz the divider makes.
  const RationalScalar adjusted = cc2.adjustFrequency(&frequency10MHz, hz(79, 10));
  // 79 / 10 in whole numbers.
  EXPECT_EQ(adjusted.numerator(), 7);
  EXPECT_EQ(adjusted.denominator(), 1);
  EXPECT_EQ(adjusted.unit(), kHz);
  EXPECT_EQ(cc2.adjustFrequency(&frequency10MHz, hz(1000)).numerator(), 1000);

  // Below 1 Hz and above the clock: refused, nothing set.
  EXPECT_EQ(cc2.setupFrequency(record, 0, "BNC", hz(1, 2), &frequency10MHz), ERROR_SYNC_OUT_FREQUENCY_TOO_LOW);
  EXPECT_EQ(cc2.setupFrequency(record, 0, "BNC", hz(20000000), &frequency10MHz), ERROR_SYNC_OUT_FREQUENCY_TOO_HIGH);
  // Still the values of the 7 Hz request, so both refusals came before any item was written.
  EXPECT_EQ(dividerItems(), "1428571 2 3 1");

  Prop::Property clock128;
  clock128.attributes.set("Numerator", Prop::ValueVariant(std::string("12800000")));
  EXPECT_EQ(cc2.setupFrequency(record, 0, "BNC", hz(44100), &clock128), 0);
  EXPECT_EQ(dividerItems(), "290 4 110 1");

  // No clock: 100010.
  EXPECT_EQ(cc2.setupFrequency(record, 0, "BNC", hz(1000), nullptr), ERR_INTERNAL_ERROR);
  Prop::Property noNumerator;
  // A null property and one without "Numerator" end the same way: there is no clock, and so an
  // internal error.
  EXPECT_EQ(cc2.setupFrequency(record, 0, "BNC", hz(1000), &noNumerator), ERR_INTERNAL_ERROR);
}

TEST_F(SyncOutBackends, Cc2ImplicitSettingsFindTheFrequencySettingOfTheMode) {
  SyncOutBackendCC2Compatible cc2(0);
  EXPECT_EQ(cc2.updateImplicitSettings(record, 0, "BNC"), 0);  // no frequency: nothing
  record.Mode = kSyncOutFrequency;
  record.Frequency = hz(1000);
  // The record now has a frequency, but the model has no such path yet, so the lookup gives null
  // and the divider has no clock.
  EXPECT_EQ(cc2.updateImplicitSettings(record, 0, "BNC"), ERR_INTERNAL_ERROR);  // no setting

  Prop::Property& sync = model->sections["AcqProp"].properties.getOrCreate("SyncSettings");
  // Builds the levels the lookup walks for sync-in mode 0, whose name is "Disable". The first
  // "Frequency" is the sync-out mode, the second the setting that carries the clock.
  Prop::Property& frequency = sync.subProperties.getOrCreate("SyncIn")
                                  .subProperties.getOrCreate("Disable")
                                  .subProperties.getOrCreate("SyncOut")
                                  .subProperties.getOrCreate("BNC")
                                  .subProperties.getOrCreate("Frequency")
                                  .subProperties.getOrCreate("Frequency");
  frequency.attributes.set("Numerator", Prop::ValueVariant(std::string("10000000")));
  // The lower-case connector must still reach the "BNC" level, through its canonical name.
  EXPECT_EQ(cc2.updateImplicitSettings(record, 0, "bnc"), 0);
  EXPECT_EQ(freqOut("Divider"), "10000");
}

TEST_F(SyncOutBackends, BreskHasNoFrequencyOutput) {
  SyncOutBackendBRESKCompatible bresk(0);
  // The result is 1 whatever was requested, and the clock plays no part.
  const RationalScalar adjusted = bresk.adjustFrequency(&frequency10MHz, hz(1000));
  EXPECT_EQ(adjusted.numerator(), 1);
  EXPECT_EQ(adjusted.denominator(), 1);
  EXPECT_EQ(bresk.setupFrequency(record, 0, "BNC", hz(1000), &frequency10MHz), ERR_FUNCTION_NOT_IMPLEMENTED);
  EXPECT_EQ(bresk.setupContinuousOut(record, 0, "BNC"), ERR_FUNCTION_NOT_IMPLEMENTED);
  // Unlike the two set-up calls this one succeeds: there is nothing to update, so a general
  // refresh of the settings does not fail on such a board.
  EXPECT_EQ(bresk.updateImplicitSettings(record, 0, "BNC"), 0);
}

TEST_F(SyncOutBackends, TimingV3DividesItsInternalSignal) {
  // Three kinds of text: a plain number, a number with a trailing blank that must still read as 1,
  // and one with a letter that must be refused.
  describeUsedSignals(
      "<BNC><Mode Mode='Frequency'><DefaultSettings><UsedIntSig>0</UsedIntSig></DefaultSettings></Mode></BNC>"
      "<AUX><Mode Mode='Frequency'><DefaultSettings><UsedIntSig>1 </UsedIntSig></DefaultSettings></Mode></AUX>"
      "<RJ45><Mode Mode='Frequency'><DefaultSettings><UsedIntSig>x1</UsedIntSig></DefaultSettings></Mode></RJ45>");
  EXPECT_EQ(getUsedIntSig(0, kSyncInDisable, kSyncOutFrequency, "bnc"), 0);
  EXPECT_EQ(getUsedIntSig(0, kSyncInDisable, kSyncOutFrequency, "AUX"), 1);
  EXPECT_EQ(getUsedIntSig(0, kSyncInDisable, kSyncOutFrequency, "RJ45"), -1);
  // The description has entries below "Disable" only, so another sync-in mode finds no node.
  EXPECT_EQ(getUsedIntSig(0, kSyncInPtp, kSyncOutFrequency, "BNC"), -1);

  SyncOutBackendTimingV3Compatible v3(0);
  record.Mode = kSyncOutFrequency;
  EXPECT_EQ(v3.setupFrequency(record, kSyncInDisable, "bnc", hz(1000), &frequency10MHz), 0);
  // 10000000 / 1000 is 10000, less one. Half of 9999 is 4999.5, which goes to the even 5000.
  EXPECT_EQ(item("BoardID0/IntSig0", "Divider"), "9999");
  EXPECT_EQ(item("BoardID0/IntSig0", "DivHigh"), "5000");

  // DivHigh is half the periods, ties to even: D 8 -> 3.5 -> 4; D 6 -> 2.5 -> 2.
  Prop::Property clock48;
  clock48.attributes.set("Numerator", Prop::ValueVariant(std::string("48")));
  EXPECT_EQ(setIntSigDivider(0, 0, hz(6), &clock48), 0);
  EXPECT_EQ(item("BoardID0/IntSig0", "DivHigh"), "4");
  // Leaves Divider at 48 / 8 - 1 = 5, the value the later checks look for to show that a refused
  // request wrote nothing.
  EXPECT_EQ(setIntSigDivider(0, 0, hz(8), &clock48), 0);
  EXPECT_EQ(item("BoardID0/IntSig0", "DivHigh"), "2");

  // 3 Hz: D 3333333, reported as 10000000/3333333 Hz.
  const RationalScalar adjusted = v3.adjustFrequency(&frequency10MHz, hz(3));
  EXPECT_EQ(adjusted.numerator(), 10000000);
  EXPECT_EQ(adjusted.denominator(), 3333333);
  // 10000000 / 10000 is expected in lowest terms, so an exact division reports the request itself.
  EXPECT_EQ(v3.adjustFrequency(&frequency10MHz, hz(1000)).numerator(), 1000);

  // Above twice the clock there is no divisor: no exception, 311310, and
  // the request is reported as it is.
  EXPECT_NO_THROW(v3.adjustFrequency(&frequency10MHz, hz(25000000)));
  // 10000000 / 25000000 is 0.4, which rounds to 0; a divisor below 1 is not used.
  EXPECT_EQ(v3.adjustFrequency(&frequency10MHz, hz(25000000)).numerator(), 25000000);
  EXPECT_EQ(v3.setupFrequency(record, kSyncInDisable, "BNC", hz(25000000), &frequency10MHz),
            ERROR_SYNC_OUT_FREQUENCY_TOO_HIGH);
  EXPECT_EQ(item("BoardID0/IntSig0", "Divider"), "5");

  // A connector whose signal the description does not name: 100010, nothing set.
  EXPECT_EQ(v3.setupFrequency(record, kSyncInDisable, "RJ45", hz(1000), &frequency10MHz), ERR_INTERNAL_ERROR);
  // The missing signal ends the call before StartSync or the start condition is set.
  EXPECT_EQ(v3.setupContinuousOut(record, kSyncInDisable, "RJ45"), ERR_INTERNAL_ERROR);
  EXPECT_EQ(item("BoardID0/IntSig0", "Divider"), "5");
}

TEST_F(SyncOutBackends, TimingV3StartsTheAcquisitionWithTheFirstContinuousOutput) {
  // RJ45 is left out on purpose of the signals: it stays unnoticed as long as its ContinuousOutput
  // is not 1, since only a chosen output has its signal looked up.
  describeUsedSignals(
      "<BNC><Mode Mode='Frequency'><DefaultSettings><UsedIntSig>0</UsedIntSig></DefaultSettings></Mode></BNC>"
      "<AUX><Mode Mode='Frequency'><DefaultSettings><UsedIntSig>1</UsedIntSig></DefaultSettings></Mode></AUX>");
  BOARD_PROP& board = g_boardProps[0];
  // References to the board's own records: getStartSyncSignal reads those, so changes made through
  // bnc and aux are seen without another call.
  BOARD_ACQUISITION_SYNC_OUT_PROP& bnc = getSyncInConnectorProp(0, kSyncConnectorBnc);
  BOARD_ACQUISITION_SYNC_OUT_PROP& aux = getSyncInConnectorProp(0, kSyncConnectorAux);
  bnc.Mode = aux.Mode = kSyncOutFrequency;
  bnc.ContinuousOutput = aux.ContinuousOutput = 1;
  // The signals are described for "Disable" only, so the board has to be in that mode for any of
  // them to be found.
  board.SyncInProp.Mode = kSyncInDisable;
  // Both sources must be "Low", or the answer is "False" before an output is looked at.
  board.SigRouting.AcqSync.Source = board.SigRouting.AcqStart.Source = 0xF0;  // "Low"

  SyncOutBackendTimingV3Compatible v3(0);
  // Both outputs run continuously; AUX is asked first and its signal is 1.
  EXPECT_EQ(getStartSyncSignal(0), "IntSig1");
  EXPECT_EQ(v3.setupContinuousOut(bnc, kSyncInDisable, "BNC"), 0);
  EXPECT_EQ(item("BoardID0/IntSig0", "StartSync"), "False");
  // Setting up BNC still names the signal of AUX, because the condition is worked out anew over
  // all connectors.
  EXPECT_EQ(item("BoardID0/AcqProp", "StartCondition"), "IntSig1");

  // A marker is no continuous output, and starts in step.
  aux.ContinuousOutput = 0x7FFFFC00;
  // The marker is not 1, so AUX is passed over and BNC comes next.
  EXPECT_EQ(getStartSyncSignal(0), "IntSig0");
  bnc.ContinuousOutput = 0x7FFFFC00;
  EXPECT_EQ(v3.setupContinuousOut(bnc, kSyncInDisable, "BNC"), 0);
  // StartSync is "True" for the value 0 only, so the marker gives "False" here although it does
  // not count as continuous for the start condition either.
  EXPECT_EQ(item("BoardID0/IntSig0", "StartSync"), "False");
  EXPECT_EQ(item("BoardID0/AcqProp", "StartCondition"), "False");
  bnc.ContinuousOutput = 0;
  EXPECT_EQ(v3.setupContinuousOut(bnc, kSyncInDisable, "BNC"), 0);
  EXPECT_EQ(item("BoardID0/IntSig0", "StartSync"), "True");

  // A start that is not "Low" names no signal.
  aux.ContinuousOutput = 1;
  board.SigRouting.AcqSync.Source = 0xF1;  // "High"
  EXPECT_EQ(getStartSyncSignal(0), "False");

  // Without a frequency the implicit settings set nothing.
  EXPECT_EQ(v3.updateImplicitSettings(aux, kSyncInDisable, "AUX"), 0);
}

}  // namespace
