// The readers of the board property document's synchronisation branch, the
// step makers of its settings and the text of their float values.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>

#include "PropBoard.h"
#include "SyncSettingsModel.h"

namespace sync_model_test {

// Repeats the marker of SyncSettings.cpp, which sits in an unnamed namespace there and cannot be
// reached; the two must stay equal.
constexpr std::uint32_t kNotUsed = 0x7FFFFC00u;
const std::uint32_t kS = unitFromName("sec");

// Every test gets a new board, document and result list, so refusals of duplicates cannot carry
// over from one test to the next.
class SyncSettingsReaders : public ::testing::Test {
 protected:
  // Reads <SyncSettings>inner</SyncSettings>, then any further elements.
  void read(const std::string& inner, const std::string& more = {}) {
    // The AcqProp wrapper gives the document one root, so that several SyncSettings elements can
    // stand side by side. A failed ASSERT leaves this helper, not the test that called it.
    ASSERT_TRUE(
        doc_.load_string(("<AcqProp><SyncSettings>" + inner + "</SyncSettings>" + more + "</AcqProp>").c_str()));
    // Calls the section reader directly for each element and keeps one result per element in
    // document order.
    for (const pugi::xml_node element : doc_.first_child().children("SyncSettings"))
      results_.push_back(ProcessAcqSyncSettingsSection(element, &board_, 0));
  }
  // Usable only after a read that created both entries, as the section pointer is not checked.
  const Prop::PropertyMap& syncIn() const {
    return board_.findAcqProperty("SyncSettings")->subProperty("SyncIn").subProperties;
  }
  const Prop::PropertyMap& mode(const char* name) const { return syncIn().at(name).subProperties; }
  // Keeps the document order of the ID elements but drops their IDs.
  std::vector<std::uint32_t> values(const Prop::Property& p) const {
    std::vector<std::uint32_t> out;
    for (const Prop::IDElement& e : p.values) out.push_back(e.value.asUInt());
    return out;
  }

  Prop::Board board_{0};
  pugi::xml_document doc_;
  std::vector<std::uint32_t> results_;
};

// Covers typed variants, a repeated setting, a wrongly spelled element and a mode without its
// attribute in one document.
TEST_F(SyncSettingsReaders, KeysAVariantByItsType) {
  read(
      "<SyncIn Default='PTP'><Mode Mode='PTP'>"
      "<AnnounceInterval Type='gPTP' Default='3'><ID0>interval_1_every_1_sec</ID0></AnnounceInterval>"
      "<AnnounceInterval Default='1'><ID0>interval_4_every_1_sec</ID0></AnnounceInterval>"
      "<Profile Default='0'><ID0>gPTP</ID0></Profile><Profile><ID0>Expert</ID0></Profile>"
      "<syncinterval><ID0>interval_1_every_1_sec</ID0></syncinterval>"
      "</Mode><Mode><Protocol><ID0>ETH</ID0></Protocol></Mode></SyncIn>");
  EXPECT_EQ(results_, std::vector<std::uint32_t>{0u});
  EXPECT_EQ(board_.findAcqProperty("SyncSettings")->subProperty("SyncIn").findAttribute("Default")->toString(), "PTP");
  const Prop::PropertyMap& ptp = mode("PTP");
  // Asserted first, because the next line fetches the same key with at().
  ASSERT_NE(ptp.find("AnnounceInterval Type='gPTP'"), nullptr);
  // The interval name is index 3 of kind 9, so 0x90003 is stored as 3; the untyped variant below
  // keeps its own value 1.
  EXPECT_EQ(values(ptp.at("AnnounceInterval Type='gPTP'")), std::vector<std::uint32_t>{3u});
  EXPECT_EQ(values(ptp.at("AnnounceInterval")), std::vector<std::uint32_t>{1u});
  // The second Profile is refused, the first one's values stay.
  EXPECT_EQ(values(ptp.at("Profile")), std::vector<std::uint32_t>{0u});
  // Only the exact element names are settings.
  EXPECT_FALSE(ptp.contains("syncinterval"));
  // Rules out that the misspelled element was stored under the name of its handler row.
  EXPECT_FALSE(ptp.contains("SyncInterval"));
  // A mode without its attribute is the mode of the empty name.
  EXPECT_NE(mode("").find("Protocol"), nullptr);
}

TEST_F(SyncSettingsReaders, RefusesASecondSectionOrInputAndASecondConnector) {
  read("<SyncIn><Mode Mode='Disable'/></SyncIn><SyncIn><Mode Mode='GPS'/></SyncIn>",
       "<SyncSettings><SyncIn><Mode Mode='IRIG'/></SyncIn></SyncSettings>");
  // The second section gives kSyncReadNothing. The refused second SyncIn inside the first section
  // does not show in that section's 0.
  EXPECT_EQ(results_, (std::vector<std::uint32_t>{0u, 0xFFFFFFFFu}));
  EXPECT_TRUE(syncIn().contains("Disable"));
  EXPECT_FALSE(syncIn().contains("GPS"));
  EXPECT_FALSE(syncIn().contains("IRIG"));

  // A separate board is needed because the first one already has its section and would refuse this
  // document whole.
  Prop::Board other{1};
  pugi::xml_document doc;
  ASSERT_TRUE(
      doc.load_string("<SyncSettings><SyncIn><Mode Mode='PTP'><SyncOut>"
                      "<RJ45 Default='PTP'><Mode Mode='PTP'><Protocol><ID0>udp_ipv4</ID0></Protocol></Mode></RJ45>"
                      "<RJ45 Default='Disable'><Mode Mode='Disable'/></RJ45>"
                      "</SyncOut><SyncOut><BNC/></SyncOut></Mode></SyncIn></SyncSettings>"));
  // Gives 0 although a connector and a SyncOut inside are refused, so the model has to be checked
  // as well.
  EXPECT_EQ(ProcessAcqSyncSettingsSection(doc.first_child(), &other, 0), 0u);
  const Prop::Property& syncOut =
      other.findAcqProperty("SyncSettings")->subProperty("SyncIn").subProperty("PTP").subProperty("SyncOut");
  EXPECT_EQ(syncOut.subProperty("RJ45").findAttribute("Default")->toString(), "PTP");
  EXPECT_FALSE(syncOut.subProperty("RJ45").subProperties.contains("Disable"));
  // BNC stands in the second SyncOut only, so its absence shows that the content was not merged.
  EXPECT_FALSE(syncOut.subProperties.contains("BNC"));
  const Prop::Property* protocol = findSyncOutSetting(syncOut, "RJ45", "PTP", "Protocol");
  ASSERT_NE(protocol, nullptr);
  // Value names ignore case: "udp_ipv4" finds UDP_IPv4, code 0x30001, and is stored as 1.
  EXPECT_EQ(values(*protocol), std::vector<std::uint32_t>{1u});
  EXPECT_EQ(findSyncOutSetting(syncOut, "rj45", "PTP", "Protocol"), nullptr) << "model keys are exact";
  EXPECT_EQ(ProcessAcqSyncSettingsSection(doc.first_child(), nullptr, 0), kSyncReadNothing);
}

TEST_F(SyncSettingsReaders, ReadsCodedValuesByNameOrNumber) {
  read(
      "<SyncIn><Mode Mode='IRIG'><SyncOut><BNC Default='Disable'><Mode Mode='Frequency'>"
      "<ContinuousOutput Default='1'><ID0>True</ID0><ID1>PARAM_NOT_USED</ID1><ID2>7</ID2></ContinuousOutput>"
      "<Frequency Type='Programmable' Unit='Hz'><ID0>1</ID0></Frequency><Frequency Unit='Hz'><ID0>2</ID0></Frequency>"
      "</Mode></BNC></SyncOut>"
      "<Protocol><ID0>udp_ipv4</ID0></Protocol></Mode></SyncIn>");
  // Protocol is kind 2 on the sync-in side and kind 3 on the sync-out side, yet the stored number
  // is 1 in both because the kind is cut off.
  EXPECT_EQ(values(mode("IRIG").at("Protocol")), std::vector<std::uint32_t>{1u});
  const Prop::Property* bnc = findSyncOutConnectorProperty(mode("IRIG"), "BNC");
  ASSERT_NE(bnc, nullptr);
  const Prop::PropertyMap& frequencyMode = bnc->subProperty("Frequency").subProperties;
  // One value of each sort: a name gives its index, the marker stays whole, and a number without a
  // name is taken as it is.
  EXPECT_EQ(values(frequencyMode.at("ContinuousOutput")), (std::vector<std::uint32_t>{1u, kNotUsed, 7u}));
  // The Type attribute makes the key, so two Frequency elements can stand below one mode; Unit
  // does not take part in it.
  EXPECT_TRUE(frequencyMode.contains("Frequency Type='Programmable'"));
  EXPECT_TRUE(frequencyMode.contains("Frequency"));
  EXPECT_EQ(findSyncOutConnectorProperty(mode("IRIG"), "AUX"), nullptr);
}

TEST(SyncSettingReaderTables, NameTheReaderOfEachSide) {
  EXPECT_EQ(syncInSettingReader("irigformat")->kindCode, 0x50000u);
  // Kind 16 shifted by 16 bits is 0x100000. The same setting is kind 15 on the sync-in side.
  EXPECT_EQ(syncOutSettingReader("PTPDestinationMac")->kindCode, 0x100000u);
  EXPECT_EQ(syncOutSettingReader("Frequency")->form, SyncSettingReader::kRationals);
  EXPECT_EQ(syncInSettingReader("AnnounceReceiptTimeout")->form, SyncSettingReader::kFloats);
  // Mode is the element that holds the settings and is not a setting itself; IRIGFormat exists on
  // the sync-in side alone.
  EXPECT_FALSE(syncOutSettingReader("Mode"));
  EXPECT_FALSE(syncOutSettingReader("IRIGFormat"));
}

// Stores the attributes as text, so the step makers have to convert them and can be given text
// that is no number.
Prop::Property settingWith(std::initializer_list<std::pair<const char*, const char*>> attributes) {
  Prop::Property p;
  for (const auto& [name, value] : attributes) p.attributes.set(name, Prop::ValueVariant(std::string(value)));
  return p;
}

TEST(SyncSettingSteps, RoundFloatsToTheNearestWholeStep) {
  // Steps of the exact quotients value / resolution, rounded half to even.
  const struct {
    // Null stands for a setting without the attribute, which is a different case from a resolution
    // of "0".
    const char* resolution;
    float value;
    std::int64_t steps;
    float step;
  } cases[] = {
      {"0.5", 1.3f, 3, 0.5f},
      {"0.5", 1.5f, 3, 0.5f},
      {"1", 2.5f, 2, 1.0f},
      {"1", 3.9f, 4, 1.0f},
      // No usable resolution: the value is its own one step.
      {nullptr, 3.9f, 1, 3.9f},
      {"0", 3.9f, 1, 3.9f},
      {"-1", 3.9f, 1, 3.9f},
      {"0.0000001", 3.9f, 1, 3.9f},
      {"x", 3.9f, 1, 3.9f},
  };
  // 1.3 / 0.5 is 2.6 and rounds to 3, while 2.5 / 1 is a tie and goes to the even 2. The
  // resolution 0.0000001 is above 0 but prints as "0.000000", so the value is kept.
  for (const auto& c : cases) {
    const Prop::Property setting = c.resolution ? settingWith({{"Resolution", c.resolution}}) : Prop::Property();
    const FloatSteps steps = quantizeFloatByResolution(setting, c.value);
    EXPECT_EQ(steps.count, c.steps) << (c.resolution ? c.resolution : "none") << " " << c.value;
    EXPECT_EQ(steps.step, c.step) << (c.resolution ? c.resolution : "none") << " " << c.value;
  }
}

TEST(SyncSettingSteps, DivideScalarsByTheResolutionWithItsUnit) {
  const Prop::Property cable = settingWith({{"Resolution", "12.5"}, {"ResolutionUnit", "ns"}});
  // 1.5 ms / 12.5 ns = 1.5e-3 / 1.25e-8 = 120000 exactly.
  const ScalarSteps steps = quantizeScalarByResolution(cable, Scalar(3, 2000, kS));
  EXPECT_EQ(steps.count, 120000);
  // Multiplying back must give the input exactly: 120000 steps of 12.5 ns are 1.5 ms, or 3/2000 s.
  EXPECT_EQ(steps.toScalar(), Scalar(3, 2000, kS));

  // Three ways to have no usable resolution: the attribute is missing, is zero, or is no number.
  // Each must hand the value back as one step.
  for (const Prop::Property& unusable :
       {Prop::Property(), settingWith({{"Resolution", "0"}, {"ResolutionUnit", "sec"}}),
        settingWith({{"Resolution", "x"}, {"ResolutionUnit", "sec"}})}) {
    const ScalarSteps kept = quantizeScalarByResolution(unusable, Scalar(37, 1, kS));
    EXPECT_EQ(kept.count, 1);
    EXPECT_EQ(kept.toScalar(), Scalar(37, 1, kS));
  }
}

// 12345678 shows the limit of seven digits, and 1e20 lies outside the int range, so it is not
// looked up as a code.
TEST(SyncSettingText, FloatsWithSevenDigitsAndTheNotUsedMarker) {
  const struct {
    float value;
    const char* text;
  } cases[] = {{2147482624.0f, "PARAM_NOT_USED"}, {1.5f, "1.5"}, {100.0f, "100"}, {127.0f, "127"},
               {12345678.0f, "1.234568E+07"},     {0.0f, "0"},   {-1.0f, "-1"},   {1e20f, "1E+20"}};
  for (const auto& c : cases) {
    std::string in;
    // No row has the kind 0xFFFF0000, so plain numbers such as 0 and 1 stay numbers instead of
    // turning into names like "Disable", while the marker is still found.
    formatSyncInNumber(in, c.value, 0xFFFF0000u);
    EXPECT_EQ(in, c.text);
    // Both tables hold the same marker row, so the two sides must agree on every case.
    EXPECT_EQ(formatSyncOutNumber(c.value, 0xFFFF0000u), c.text);
  }
}

// The three fields get different values so that a mixed-up field would show.
TEST(SyncOutSettingCode, ReadsTheMasterSettingsOfAVariant) {
  BOARD_ACQUISITION_SYNC_OUT_PROP record;
  record.Mode = 6;
  record.Protocol = 1;
  record.Profile = 2;
  EXPECT_EQ(syncOutSettingCode(record, "MODE"), 6u);
  EXPECT_EQ(syncOutSettingCode(record, "protocol"), 1u);
  EXPECT_EQ(syncOutSettingCode(record, "Profile"), 2u);
  // IPMode is a sync-out setting of the document but not one of the three names handled, so it
  // gives 0xFFFFFFFF.
  EXPECT_EQ(syncOutSettingCode(record, "IPMode"), 0xFFFFFFFFu);
}

}  // namespace sync_model_test
