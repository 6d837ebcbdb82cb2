// The 4130 LV's description as the library assembles it from the built
// board listing: the listing entry merged with the listing's sections and
// key, its variables resolved and its blocks expanded, the property template
// completed from that merge result, and the result read into the board's
// property model. Every step runs without a complaint, and the numbers the
// family's code computes with (hardware range IDs, filter nodes, C-trims,
// reference calibration points) are the ones that code expects.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include "AcquisitionPropReaders.h"
#include "BoardProp.h"
#include "BoardSimulationInfo.h"
#include "ChannelPropAIReaders.h"
#include "ChannelPropDIOARefReaders.h"
#include "KorvaBoardMgr.h"
#include "ProcessNode.h"
#include "PropBoard.h"
#include "XMLImportResolver.h"
#include "XMLMerge.h"
#include "korva_test/captured_dev_log.h"
#include "xpugi/element.h"

namespace {

namespace fs = std::filesystem;

const fs::path kListingFile = fs::path(KORVA_LISTING_FOLDER) / "BoardListing.xml";

// The channel elements of "ChannelProperties" of these boards, by reader.
const HandlerTable& lv4130ChannelTable() {
  static HandlerTable table;
  return table.buildOnce([] {
    std::vector<NodeHandler> rows(2);
    rows[0].name = "AI";
    rows[0].onNumbered = [](pugi::xml_node n, Prop::Board* b, int i, uint32_t) {
      return ProcessChannelPropAI(n, b, i);
    };
    rows[1].name = "ARef";
    rows[1].onNumbered = [](pugi::xml_node n, Prop::Board* b, int i, uint32_t) {
      return ProcessChannelPropARef(n, b, i);
    };
    for (NodeHandler& row : rows) row.numbered = true;
    return rows;
  });
}

void resolveListingWith(int passMode, pugi::xml_node element,
                        std::initializer_list<std::pair<pugi::xml_node, const char*>> documents) {
  XMLImportResolver resolver(passMode);
  for (const auto& [node, name] : documents) resolver.addDocument(node, name);
  resolver.resolve(element);
}

double listingNumberOf(pugi::xml_node node) { return std::stod(node.text().get()); }

class ListedBoardDescription : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(listingDocument_.load_file(kListingFile.c_str())) << kListingFile;
    createBoardMgr();
    getBoardMgr().createBoards();
  }
  void TearDown() override {
    g_boardProps[0].FeatureInfo = {};
    releaseBoardMgr();
  }
  pugi::xml_node listing() const { return listingDocument_.document_element(); }

  // The merge result of a board without subtypes: its general description,
  // the listing's versions and its key; variables resolved, blocks expanded,
  // deferred references resolved.
  void merge(const char* boardQuery, pugi::xml_node key) {
    const pugi::xml_node board = listing().select_node(boardQuery).node();
    ASSERT_TRUE(board) << boardQuery;
    const auto general = mergeAllToDocument(xpugi::toElement(board.child("General")), xpugi::xml_element());
    const auto connector = mergeAllToDocument(xpugi::xml_element(), xpugi::xml_element());
    mergeResult_ = mergeAllToDocument(xpugi::toElement(general->document_element()),
                                      xpugi::toElement(connector->document_element()));
    pugi::xml_node root = mergeResult_->document_element();
    root.append_copy(listing().child("XMLVersion"));
    root.append_copy(listing().child("BaseRevision"));
    root.append_child("Key2Name").append_copy(key);
    const pugi::xml_node global = listing().child("GlobalUsedListing");
    resolveListingWith(0, root, {{root.child("Variable"), "Variable"}, {global, "GlobalUsedListing"}});
    ASSERT_TRUE(expandBlockCnt(root));
    resolveListingWith(1, root, {{root.child("Variable"), "Variable"}, {global, "GlobalUsedListing"}});
  }

  // The newest property template completed from the merge result.
  void generate() {
    const pugi::xml_node propertyTemplate =
        listing().select_node("PropertyTemplate/BoardProperty/Properties[@Version='00001']").node();
    ASSERT_TRUE(propertyTemplate);
    pugi::xml_node root = properties_.append_copy(propertyTemplate);
    // The board's built-in variables as the library gives them: slot 3 of
    // enclosure 1, no controller segment.
    pugi::xml_node board = builtIn_.append_child("__API").append_child("Board");
    board.append_child("BoardPXISlotNo").text().set("3");
    board.append_child("BoardChassisNo").text().set("1");
    board.append_child("BoardInternalSegmentNo").text().set("-1");
    // Its EEPROMs hold the listing's defaults of its key.
    const pugi::xml_node key = mergeResult_->document_element().child("Key2Name").child("KEY");
    const std::string base = std::string("BaseEEPromDefault/BaseEEPROM[BoardInfo/BaseModel='") +
                             key.attribute("BaseModel").value() + "' and BoardInfo/SelfCal/FeatureSet='" +
                             key.attribute("FeatureSet").value() + "']";
    const std::string connector =
        std::string("ConEEPromDefault/ConEEPROM[BoardInfo/ConModel='") + key.attribute("ConModel").value() + "']";
    // An unidentified board's EEPROMs hold nothing the listing knows.
    pugi::xml_node baseEEProm = listing().select_node(base.c_str()).node();
    if (!baseEEProm) baseEEProm = blankEEProms_.append_child("BaseEEPROM");
    pugi::xml_node conEEProm = listing().select_node(connector.c_str()).node();
    if (!conEEProm) conEEProm = blankEEProms_.append_child("ConEEPROM");
    resolveListingWith(0, root,
                       {{root.child("Variable"), "Variable"},
                        {listing().child("GlobalUsedListing"), "GlobalUsedListing"},
                        {mergeResult_->document_element(), "XMLMergeResult"},
                        {builtIn_.document_element(), "__API"},
                        {baseEEProm, "XMLBaseEEProm"},
                        {conEEProm, "XMLConEEProm"}});
  }

  // The sections of the property document to their readers.
  void read() {
    for (pugi::xml_node section : properties_.document_element().children()) {
      const std::string_view name = section.name();
      if (name == "AcquisitionProperties") {
        EXPECT_EQ(ProcessAcquisitionProp(section, &board_), 0u);
      } else if (name == "BoardFeatures") {
        EXPECT_EQ(ProcessBoardFeatures(section, &board_), 0u);
      } else if (name == "ChannelProperties") {
        g_boardProps[0].FeatureInfo.Declared = {};
        EXPECT_EQ(ProcessNode(section, lv4130ChannelTable(), &board_, 0, nullptr), 0u);
      }
    }
  }

  // What the steps logged that a description must not give: the readers'
  // refusals and conversion failures, the resolver's unresolved references.
  static std::string complaints(const korva_test::CapturedDevLog& log) {
    std::string found;
    for (const korva_test::LogRecord& record : log.records())
      if (record.level >= SpdLevel::warn || record.text.find("Warning:") != std::string::npos ||
          record.text.find("Node without value") != std::string::npos)
        found += record.text + "\n";
    return found;
  }

  pugi::xml_node propertyRoot() const { return properties_.document_element(); }
  std::vector<double> variableList(const char* name) const {
    std::vector<double> values;
    for (pugi::xml_node entry : propertyRoot().child("Variable").child(name).children())
      values.push_back(listingNumberOf(entry));
    return values;
  }
  std::vector<std::string> variableNames(const char* name) const {
    std::vector<std::string> names;
    for (pugi::xml_node entry : propertyRoot().child("Variable").child(name).children()) names.push_back(entry.name());
    return names;
  }
  std::vector<double> modeNumbers(int channel, const char* mode, const char* property) const {
    std::vector<double> values;
    const Prop::Property* found = board_.findModeProperty(channel, Prop::kChannelAI, mode, property);
    if (found == nullptr) return values;
    for (const Prop::IDElement& element : found->values)
      if (element.value.asFloat() < 2147480000.0f) values.push_back(element.value.asFloat());  // markers aside
    return values;
  }

  pugi::xml_document listingDocument_;
  std::shared_ptr<pugi::xml_document> mergeResult_;
  pugi::xml_document builtIn_;
  pugi::xml_document blankEEProms_;
  pugi::xml_document properties_;
  Prop::Board board_{0};
};

constexpr const char* k4130Board =
    "Listing/Board[@FamilyName='KORVA' and @BoardName='4130-LV' and @BaseModel='02000001']";
constexpr const char* k4130Key = "Key2Name/KEY[@BaseModel='02000001']";

TEST_F(ListedBoardDescription, The4130LvAssemblesAndReadsWithoutAComplaint) {
  korva_test::CapturedDevLog log(LogDeveloperDebug);
  merge(k4130Board, listing().select_node(k4130Key).node());
  generate();
  read();
  EXPECT_EQ(complaints(log), "");
  // Its identification comes from its EEPROMs, its feature set from its key.
  const pugi::xml_node info = propertyRoot().child("BoardInfo");
  EXPECT_STREQ(info.child("BaseBoard").child_value("BaseModel"), "02000001");
  EXPECT_STREQ(info.child("BaseBoard").child("SelfCal").child_value("FeatureSet"), "00000000");
  EXPECT_STREQ(info.child("ConPanel").child_value("ConModel"), "FFFFFFFF");
  // The board's place comes from its built-in variables.
  EXPECT_STREQ(propertyRoot().child("SystemInfo").child_value("SlotNo"), "3");
  EXPECT_STREQ(propertyRoot().child("SystemInfo").child_value("ChassisNo"), "1");
  // The explorer places the board by these.
  EXPECT_STREQ(propertyRoot().child("SystemInfo").child("EnclosureInfo").child_value("EnclosureID"), "1");
  EXPECT_STREQ(propertyRoot().child("SystemInfo").child_value("InternalSegmentNo"), "-1");

  // Eight AI channels and one reference, as ChnCnt says, in the model and
  // in the board's counts.
  EXPECT_EQ(g_boardProps[0].FeatureInfo.Declared.AI, 8u);
  EXPECT_EQ(g_boardProps[0].FeatureInfo.Declared.ARef, 1u);
  EXPECT_EQ(getBoardMgr().getSimulationInfo(0)->aiCount, 8);
  for (int channel = 0; channel < 8; ++channel) {
    const Prop::ChannelElement* element = board_.findChannelElement(channel, Prop::kChannelAI);
    ASSERT_NE(element, nullptr) << channel;
    EXPECT_EQ(element->attributes.find("Default")->toString(), "Voltage");
    EXPECT_EQ(modeNumbers(channel, "Voltage", "range Unit='V'").size(), 14u);
    EXPECT_NE(board_.findChannelProperty(channel, Prop::kChannelAI, "Used"), nullptr);
  }
  EXPECT_EQ(board_.findChannelElement(8, Prop::kChannelAI), nullptr);
  EXPECT_NE(board_.findChannelElement(0, Prop::kChannelARef), nullptr);
  // The ring geometry carries the limits the buffer commands check, and a
  // default that is the number itself (not a list position) within them.
  for (const char* ring : {"DMABuffer0", "DMABuffer1"})
    for (const char* item : {"BlockSize", "BlockCount"}) {
      for (const char* limit : {"ProgMin", "ProgMax"})
        EXPECT_NE(board_.findSectionPropertyAttribute(ring, item, limit), nullptr)
            << ring << " " << item << " " << limit;
      const auto* low = board_.findSectionPropertyAttribute(ring, item, "ProgMin");
      const auto* high = board_.findSectionPropertyAttribute(ring, item, "ProgMax");
      const auto* fallback = board_.findSectionPropertyAttribute(ring, item, "Default");
      ASSERT_TRUE(low && high && fallback) << ring << " " << item;
      const long value = std::stol(fallback->toString());
      EXPECT_GE(value, std::stol(low->toString())) << ring << " " << item;
      EXPECT_LE(value, std::stol(high->toString())) << ring << " " << item;
    }
  // A legacy board has no board memory to partition: its driver refuses
  // the request, which would fail every open.
  EXPECT_FALSE(propertyRoot().select_node("//AcquisitionProperties/AcqProp/BoardRamPartition"));
  // The strategies reach the board property document by their names.
  EXPECT_STREQ(propertyRoot().select_node("BoardSetup/BaseBoard/Updater/AiUpdateType").node().text().get(),
               "AiUpdate_41xx_xxx");
  EXPECT_STREQ(propertyRoot().select_node("BoardSetup/BaseBoard/InitSequence/Function/@Name").attribute().value(),
               "initKorva_4130LV");
}

// The AI updater sets range bits for the IDs 0 to 13 of the hardware range
// list; the range lookup takes the first entry that covers the need, so the
// list rises, and every range a channel offers has an entry that covers it.
TEST_F(ListedBoardDescription, TheHardwareRangesAreTheFamilysRangeIds) {
  merge(k4130Board, listing().select_node(k4130Key).node());
  generate();
  read();
  std::vector<std::string> expectedNames;
  for (int id = 0; id <= 13; ++id) expectedNames.push_back("ID" + std::to_string(id));
  EXPECT_EQ(variableNames("RangeDef"), expectedNames);
  const std::vector<double> hardware = variableList("RangeDef");
  EXPECT_TRUE(std::is_sorted(hardware.begin(), hardware.end()) &&
              std::adjacent_find(hardware.begin(), hardware.end()) == hardware.end());
  for (const char* mode : {"Voltage", "IEPE"})
    for (double range : modeNumbers(0, mode, "range Unit='V'"))
      EXPECT_TRUE(std::any_of(hardware.begin(), hardware.end(), [&](double h) { return h >= range; }))
          << mode << " " << range;
}

// The low-pass bits follow the node's corner: one node for each setting of
// the front end, every corner a channel offers is a node, and so is every
// corner the automatic choice picks. The high-pass knows nodes 0 and 1.
TEST_F(ListedBoardDescription, TheFilterNodesAreTheFrontEndsSettings) {
  merge(k4130Board, listing().select_node(k4130Key).node());
  generate();
  read();
  const auto lowPassBits = [](double corner) {
    return corner > 300000 ? 0x8000 : corner > 100000 ? 0 : corner > 30000 ? 0x200 : corner > 10000 ? 0x400 : 0x600;
  };
  const std::vector<double> lowPass = variableList("LPFlt");
  std::set<int> settings;
  for (double corner : lowPass) settings.insert(lowPassBits(corner));
  EXPECT_EQ(settings, (std::set<int>{0x8000, 0, 0x200, 0x400, 0x600}));
  EXPECT_EQ(settings.size(), lowPass.size());
  const auto isNode = [](const std::vector<double>& nodes, double value) {
    return std::find(nodes.begin(), nodes.end(), value) != nodes.end();
  };
  for (double automatic : {1000000.0, 300000.0, 100000.0, 30000.0, 10000.0}) EXPECT_TRUE(isNode(lowPass, automatic));
  EXPECT_EQ(variableNames("HPFlt"), (std::vector<std::string>{"ID0", "ID1"}));
  const std::vector<double> highPass = variableList("HPFlt");
  for (const char* mode : {"Voltage", "IEPE"}) {
    for (double corner : modeNumbers(0, mode, "lpfilter_val")) EXPECT_TRUE(isNode(lowPass, corner)) << mode << corner;
    for (double corner : modeNumbers(0, mode, "hpfilter_val")) EXPECT_TRUE(isNode(highPass, corner)) << mode << corner;
  }
  // IEPE excitation: the currents the expander can switch.
  for (double current : modeNumbers(0, "IEPE", "Excitation Unit='mA'"))
    EXPECT_TRUE(current == 4 || current == 8 || current == 12) << current;
}

// The L1B variant assembles as cleanly, under its own key and strategies:
// AI0 to AI5 add an excitation voltage and a current mode with its shunts,
// and its EEPROM default holds those channels' excitation calibration.
TEST_F(ListedBoardDescription, TheL1bVariantAssemblesWithItsExcitationVoltages) {
  korva_test::CapturedDevLog log(LogDeveloperDebug);
  merge("Listing/Board[@FamilyName='KORVA' and @BoardName='4130-LV-L1B' and @BaseModel='02000001']",
        listing().select_node("Key2Name/KEY[@BaseModel='02000001' and @FeatureSet='00010000']").node());
  generate();
  read();
  EXPECT_EQ(complaints(log), "");
  EXPECT_EQ(g_boardProps[0].FeatureInfo.Declared.AI, 8u);
  EXPECT_STREQ(propertyRoot().select_node("BoardSetup/BaseBoard/Updater/AiUpdateType").node().text().get(),
               "AiUpdate_41xx_xxx_l1b");
  EXPECT_STREQ(propertyRoot().select_node("BoardSetup/BaseBoard/InitSequence/Function/@Name").attribute().value(),
               "initKorva_4130LV_L1B");
  const pugi::xml_node eeprom =
      listing().select_node("BaseEEPromDefault/BaseEEPROM[BoardInfo/SelfCal/FeatureSet='00010000']").node();
  ASSERT_TRUE(eeprom);
  const pugi::xml_node method = eeprom.select_node("CalMethod/AI_ExcVoltage[@Unit='V']").node();
  ASSERT_TRUE(method);
  for (int channel = 0; channel < 8; ++channel) {
    SCOPED_TRACE(channel);
    const bool source = channel < 6;
    EXPECT_EQ(!modeNumbers(channel, "Voltage", "Excitation Unit='V'").empty(), source);
    EXPECT_EQ(board_.findModeProperty(channel, Prop::kChannelAI, "Current", "shunttype") != nullptr, source);
    const std::string codes =
        "BaseCal/AI" + std::to_string(channel) + "/ExcVoltage[@Tag='" + method.attribute("Tag").value() + "']";
    EXPECT_EQ(static_cast<bool>(eeprom.select_node(codes.c_str())), source);
  }
}

// The board an unidentified board is described by assembles just as cleanly
// and offers no channel. Its key is the one the merge makes for a board the
// listing does not name, with the unknown board's display name.
TEST_F(ListedBoardDescription, TheFallbackBoardAssemblesWithoutChannels) {
  korva_test::CapturedDevLog log(LogDeveloperDebug);
  pugi::xml_document keyDocument;
  pugi::xml_node key = keyDocument.append_child("KEY");
  key.append_child("DisplayName").text().set("KORVA-UNKNOWN");
  merge("Listing/Board[@FamilyName='KORVA' and @BoardName='UNKNOWN' and @BaseModel='FFFFFFFF']", key);
  generate();
  read();
  EXPECT_EQ(complaints(log), "");
  EXPECT_STREQ(propertyRoot().select_node("BoardInfo/BoardName").node().child_value(), "KORVA-UNKNOWN");
  EXPECT_EQ(g_boardProps[0].FeatureInfo.Declared.AI, 0u);
  EXPECT_TRUE(propertyRoot().child("ChannelProperties"));
  EXPECT_TRUE(propertyRoot().select_node("Variable/ChnCnt/AI"));
}

// The EEPROM default as the default loader completes it: its own variables
// and the listing's shared definitions resolved.
class ListedEEPromDefault : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(listingDocument_.load_file(kListingFile.c_str()));
    const pugi::xml_node listing = listingDocument_.document_element();
    const pugi::xml_node source =
        listing.select_node("BaseEEPromDefault/BaseEEPROM[BoardInfo/BaseModel='02000001']").node();
    ASSERT_TRUE(source);
    key_ = listing.select_node("Key2Name/KEY[@BaseModel='02000001']").node();
    chnCnt_ = listing.select_node(k4130Board).node().select_node("General/Variable/ChnCnt").node();
    for (pugi::xml_document* document : {&standard_, &safe_}) document->append_copy(source);
    // The safe default points the feature section at the all-safe set.
    pugi::xml_node features = safe_.document_element().child("BoardFeatures");
    pugi::xml_node moved = features.append_copy(features.child("ImportFrom"));
    features.remove_child(features.child("ImportFrom"));
    moved.attribute("src").set_value("GlobalUsedListing:BoardFeatures/AllSafe");
    for (pugi::xml_document* document : {&standard_, &safe_}) {
      const pugi::xml_node root = document->document_element();
      resolveListingWith(
          0, root, {{root.child("Variable"), "Variable"}, {listing.child("GlobalUsedListing"), "GlobalUsedListing"}});
    }
  }
  pugi::xml_node root() const { return standard_.document_element(); }

  pugi::xml_document listingDocument_, standard_, safe_;
  pugi::xml_node key_, chnCnt_;
};

TEST_F(ListedEEPromDefault, ItsFeatureCountsAreTheDescribedChannels) {
  for (const char* kind : {"AI", "CNT", "Discret", "BoardCNT", "CAN", "CANFD", "ARef", "UART"}) {
    EXPECT_STREQ(root().child("BoardFeatures").child(kind).text().get(), chnCnt_.child(kind).text().get()) << kind;
    EXPECT_STREQ(safe_.document_element().child("BoardFeatures").child(kind).text().get(), "0") << kind;
  }
  // A board loaded from the default finds the key: model, and the version
  // bits the key lookup compares (12 to 19).
  EXPECT_STREQ(root().select_node("BoardInfo/BaseModel").node().text().get(), key_.attribute("BaseModel").value());
  const auto versionBits = [](const char* text) { return std::stoul(text, nullptr, 16) & 0xFF000; };
  EXPECT_EQ(versionBits(root().select_node("BoardInfo/BaseVersion").node().text().get()),
            versionBits(key_.attribute("BaseVersion").value()));
}

TEST_F(ListedEEPromDefault, EveryChannelHasItsCTrim) {
  const int channels = std::stoi(chnCnt_.child("AI").text().get());
  for (int channel = 0; channel < channels; ++channel) {
    const std::string path = "BaseCal/AI" + std::to_string(channel) + "/CMRCap/ID0";
    const pugi::xml_node trim = root().select_node(path.c_str()).node();
    ASSERT_TRUE(trim) << path;
    std::size_t used = 0;
    const int steps = std::stoi(trim.text().get(), &used);
    EXPECT_EQ(used, std::string(trim.text().get()).size()) << path;
    EXPECT_GE(steps, 0);
  }
}

// The reference updater pairs CalMethod/IntRef volts with BaseCal/IntRef
// codes and interpolates between them: the pairs rise, and every reference
// value a channel offers lands within one code of its ideal on the 20-bit
// DAC of 10 V full scale.
TEST_F(ListedEEPromDefault, TheReferencePointsInterpolateToTheIdealCodes) {
  std::vector<std::pair<double, long long>> points;
  for (pugi::xml_node volt : root().select_node("CalMethod/IntRef").node().children()) {
    const pugi::xml_node code = root().select_node("BaseCal/IntRef").node().child(volt.name());
    ASSERT_TRUE(code) << volt.name();
    points.emplace_back(listingNumberOf(volt), std::stoll(code.text().get()));
  }
  ASSERT_GE(points.size(), 2u);
  EXPECT_TRUE(std::is_sorted(points.begin(), points.end()));
  const auto ideal = [](double volts) { return std::llround(volts * 1048576.0 / 10.0); };
  for (const auto& [volts, code] : points) {
    EXPECT_EQ(code, ideal(volts)) << volts;
    EXPECT_LT(code, 1 << 20);
  }
  const pugi::xml_node values = listingDocument_.document_element()
                                    .select_node(k4130Board)
                                    .node()
                                    .select_node("General/ChannelProperties/ARef0/Mode[@Mode='RefPosOutEn']/Value")
                                    .node();
  ASSERT_TRUE(values);
  for (pugi::xml_node value : values.children()) {
    const double v = listingNumberOf(value);
    // The segment the updater takes: the points around v, or the outer two.
    std::size_t upper = 1;
    while (upper + 1 < points.size() && points[upper].first <= v) ++upper;
    const auto& [loVolt, loCode] = points[upper - 1];
    const auto& [hiVolt, hiCode] = points[upper];
    const double slope = static_cast<double>(hiCode - loCode) / (hiVolt - loVolt);
    const long long code = std::llround(loCode - loVolt * slope + v * slope);
    EXPECT_LE(std::llabs(code - ideal(v)), 1) << v;
  }
}

}  // namespace
