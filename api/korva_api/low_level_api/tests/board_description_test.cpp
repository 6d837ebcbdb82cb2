// Board identity from the property document, calibration node selection,
// channel trimming, the saved property file, TEDS value bounds and the
// listing archive.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "ApiErrorCodes.h"
#include "BoardDescription.h"
#include "KorvaBoard.h"
#include "board_fixture.h"
#include "korva_test/captured_dev_log.h"
#include "korva_test/forged_archive.h"

namespace korva_test {
namespace {

namespace fs = std::filesystem;

// Every init function name but "Unknown" has a function.
std::function<int(int)> knownInitFunction(const std::string& name) {
  // An empty function object stands for a name that cannot be resolved.
  if (name == "Unknown") return {};
  return [](int) { return 0; };
}

class BoardDescriptionTest : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    // Binds the board to the global record, so maxima a test writes to g_boardProps[0] are the
    // ones the board sees.
    board(0).bindBoardProp(0, &g_boardProps[0]);
  }
  KorvaBoard& describe(const char* text) {
    KorvaBoard& b = board(0);
    // Replaces the document alone. It is the same board each time, so members set by an earlier
    // call stay until something overwrites them.
    b.setPropertiesXML(parseDocument(text));
    return b;
  }
};

TEST_F(BoardDescriptionTest, FpgaTypeAndArchetypeTextsAreReadWithoutRegardToCase) {
  struct Case {
    const char* fpga;
    FpgaType expectedFpga;
    const char* archetype;
    std::int32_t expectedArchetype;
  } cases[] = {
      {"avalon", FpgaType::Avalon, "kbt_can_fd", 20},
      {"LATTICE_1", FpgaType::Lattice_1, "KBT_CTRL_V2A", 15},
      {"Cyclone", FpgaType::Legacy, "KBT_UNLISTED", 0},
      {"", FpgaType::Legacy, "KBT_TIMING3", 23},
  };
  for (const Case& c : cases) {
    std::string text = std::string("<P><Key2Name><KEY><DisplayName>D</DisplayName><InternalId><Archetype>") +
                       c.archetype + "</Archetype></InternalId></KEY></Key2Name><BoardSetup><BaseBoard><FpgaType>" +
                       c.fpga + "</FpgaType></BaseBoard></BoardSetup></P>";
    KorvaBoard& b = describe(text.c_str());
    // Starts from a type other than the expected one, so a set-up that left the member alone would
    // fail. For the empty text this shows that Legacy is written, not just kept.
    b.setFpgaType(FpgaType::Avalon == c.expectedFpga ? FpgaType::Legacy : FpgaType::Avalon);
    b.setupBoardType(&knownInitFunction);
    EXPECT_EQ(b.getFpgaType(), c.expectedFpga) << c.fpga;
    EXPECT_EQ(b.getArchetype(), c.expectedArchetype) << c.archetype;
    EXPECT_EQ(b.getDisplayName(), "D");
  }
}

TEST_F(BoardDescriptionTest, WithoutBaseBoardNodeFpgaTypeAndInitListStay) {
  KorvaBoard& b = describe("<P><Key2Name><KEY><DisplayName>New</DisplayName></KEY></Key2Name></P>");
  // Values set beforehand, to tell members the document overwrites from members it leaves alone.
  b.setNames("Old", "Inner");
  b.setFpgaType(FpgaType::Avalon);
  // With no BaseBoard node the list is neither cleared nor added to, so this entry must survive.
  b.initSequence().push_back({"Kept", 0, {}});
  b.setupBoardType(&knownInitFunction);
  EXPECT_EQ(b.getDisplayName(), "New");
  EXPECT_EQ(b.getInternalName(), "Inner") << "a missing element keeps the member";
  EXPECT_EQ(b.getFpgaType(), FpgaType::Avalon);
  ASSERT_EQ(b.initSequence().size(), 1u);
}

TEST_F(BoardDescriptionTest, InitFunctionsAreListedInOrderAndAppended) {
  KorvaBoard& b = describe(R"(<P><BoardSetup><BaseBoard><InitSequence>
      <Function Name="First"/><Function Name="Unknown"/><Function Name="Third"/>
    </InitSequence></BaseBoard></BoardSetup></P>)");
  b.setupBoardType(&knownInitFunction);
  ASSERT_EQ(b.initSequence().size(), 3u);
  EXPECT_EQ(b.initSequence()[0].name, "First");
  EXPECT_TRUE(b.initSequence()[0].function);
  EXPECT_EQ(b.initSequence()[1].name, "Unknown");
  EXPECT_FALSE(b.initSequence()[1].function) << "an unknown name is listed without function";
  EXPECT_TRUE(b.initSequence()[2].function);
  // A second set-up adds the three functions again, giving 3 + 3 = 6. A caller that wants them
  // once must not repeat the call on a filled list.
  b.setupBoardType(&knownInitFunction);
  EXPECT_EQ(b.initSequence().size(), 6u);
}

TEST_F(BoardDescriptionTest, LookupsWithoutDocumentGiveTheirFallbacks) {
  KorvaBoard& b = board(0);
  // With a null document the lookups answer a fixed text, 0, an empty node or an empty string and
  // do not throw.
  b.setPropertiesXML(nullptr);
  EXPECT_EQ(b.getSlotNoString(), "SlotNo Failed");
  EXPECT_EQ(b.getAIChannelCount(), 0);
  EXPECT_FALSE(b.getBaseBoardNode());
  EXPECT_FALSE(b.getConBoardNode());
  EXPECT_EQ(b.getSerialNumberFromE2Prom(), "");

  describe(
      "<P><SystemInfo><SlotNo>7</SlotNo></SystemInfo><BoardFeatures><AI><Channels>x</Channels></AI>"
      "</BoardFeatures></P>");
  EXPECT_EQ(b.getSlotNoString(), "7");
  // A count that is present but not a number throws, unlike a missing document, which reads as 0.
  // Callers have to expect both.
  EXPECT_THROW(b.getAIChannelCount(), std::invalid_argument);
}

TEST_F(BoardDescriptionTest, SelfCalNodeIsChosenByFeatureSetAndMask) {
  struct Case {
    const char* boardFeatureSet;
    const char* expectedId;
  } cases[] = {{"0x3", "b"}, {"12", "a"}};  // 12 has no prefix and reads 0
  for (const Case& c : cases) {
    std::string text = std::string("<P><BoardInfo><BaseBoard><SelfCal><FeatureSet>") + c.boardFeatureSet +
                       "</FeatureSet></SelfCal></BaseBoard></BoardInfo></P>";
    KorvaBoard& b = describe(text.c_str());
    // Both nodes look at bit 0 through the mask 0x1. A board set of 0x3 leaves 1, which is the
    // FeatureSet of node b; a set that reads 0 leaves 0, which is that of node a.
    auto selfCal = parseDocument(R"(<E><SelfCal Id="a" FeatureSet="0x0" FeatureMask="0x1"/>
                                <SelfCal Id="b" FeatureSet="0x1" FeatureMask="0x1"/></E>)");
    EXPECT_STREQ(b.selectCalNode("SelfCal", selfCal).attribute("Id").value(), c.expectedId) << c.boardFeatureSet;
  }
}

// Holds the last index to keep and the first to remove for maxima of 8, 2 and 2, suffixes that are
// no number, an index too large for 32 bits, a negative one, and an element outside the trimmed
// kinds.
constexpr const char* kChannels = R"(<P>
  <BoardFeatures><AI><Channels>16</Channels></AI><UART><Channels>4</Channels></UART>
    <Discret><Input/><Output/></Discret></BoardFeatures>
  <ChannelProperties>
    <AI0/><AI7/><AI8/><AI15/><AIx/><AI99999999999/><UART0/><UART1/><UART2/><UART3/>
    <Discret0><Mode Mode="Input"/></Discret0><Discret1/><Discret2/><Discretx/><Discret-1/>
    <CounterSignalSources0/>
  </ChannelProperties></P>)";

TEST_F(BoardDescriptionTest, ChannelElementsAreTrimmedToTheBoardsMaxima) {
  KorvaBoard& b = describe(kChannels);
  // The maxima lie below the 16 and 4 the document declares, so both the channel elements and the
  // declared counts have to shrink.
  g_boardProps[0].FeatureInfo.Board.MaxChannelCountAI = 8;
  g_boardProps[0].FeatureInfo.Board.MaxChannelCountUART = 2;
  g_boardProps[0].FeatureInfo.Board.MaxChannelCountDiscret = 2;
  EXPECT_TRUE(b.limitChannelsToBoard());
  pugi::xml_node root = b.getPropertiesXML()->document_element();
  pugi::xml_node channels = root.child("ChannelProperties");
  EXPECT_STREQ(root.first_element_by_path("BoardFeatures/AI/Channels").child_value(), "8");
  // AIx stays because its suffix is no number, whereas Discretx below is removed: the two kinds
  // treat such a name differently.
  for (const char* kept : {"AI0", "AI7", "AIx", "UART0", "UART1", "Discret0", "Discret1", "CounterSignalSources0"})
    EXPECT_TRUE(channels.child(kept)) << kept;
  // AI99999999999 must go like any index above the maximum, so a number that does not fit must not
  // wrap to a small one or count as no number.
  for (const char* gone : {"AI8", "AI15", "AI99999999999", "UART2", "UART3", "Discret2", "Discretx", "Discret-1"})
    EXPECT_FALSE(channels.child(gone)) << gone;
  // A board with 2 UARTs that declares 4 keeps 2, not 1.
  EXPECT_STREQ(root.first_element_by_path("BoardFeatures/UART/Channels").child_value(), "2");
  // Trimming changes the document and leaves the board's own maximum as it was.
  EXPECT_EQ(g_boardProps[0].FeatureInfo.Board.MaxChannelCountUART, 2u);
  // Two discrete lines are kept: Discret0 declares the input mode and Discret1 names none. The
  // counts written back are one input and one output.
  EXPECT_STREQ(root.first_element_by_path("BoardFeatures/Discret/Input").child_value(), "1");
  EXPECT_STREQ(root.first_element_by_path("BoardFeatures/Discret/Output").child_value(), "1");
}

TEST_F(BoardDescriptionTest, PropertyFileIsWrittenInTheSystemXMLFolder) {
  KorvaBoard& b = describe("<P><Marker>1</Marker></P>");
  b.savePropertiesFile();
  fs::path file = root() / "PublicDocuments" / "Velmaris" / "Korva" / "SystemXML" / "Board0_Properties.XML";
  // Read back into a separate document, so the check covers the file on disk and not the tree in
  // memory.
  pugi::xml_document saved;
  ASSERT_TRUE(saved.load_file(file.c_str())) << file;
  EXPECT_STREQ(saved.document_element().child_value("Marker"), "1");
}

TEST(PlausibleRangeTest, ValuesAreBoundedToTheTemplateRange) {
  pugi::xml_document teds;
  teds.load_string(R"(<KEY><TEDSInfo><Template>
      <Property Name="Gain" Type="3" PlausibleMin="0" PlausibleMax="10">5</Property>
      <Property Name="Empty" Type="3" PlausibleMin="0" PlausibleMax="10"/>
      <Property Name="Far" Type="3" PlausibleMin="0" PlausibleMax="10">50</Property>
      <Property Name="Level" Type="2" PlausibleMin="-1.5" PlausibleMax="2.5">0.25</Property>
      <Property Name="Plain">x</Property>
    </Template></TEDSInfo></KEY>)");
  // The node is a handle into teds, which has to stay alive while the cases run.
  pugi::xml_node key = teds.document_element();
  // A value inside the limits passes; one outside gives way to the property's own text, so Gain 15
  // becomes 5. An empty own text reads as 0. For Far the own text 50 is outside too, and the
  // answer is the limit on the side that was crossed: 10 for 15, 0 for -1. The text 1e is no whole
  // number and gives 0, which lies within -1.5 to 2.5. Properties without limits, or not in the
  // template, pass unchanged.
  struct Case {
    const char* name;
    const char* value;
    const char* expected;
  } cases[] = {
      {"ChannelModule", "", "KORVA-POWER-SUB-UNKNOWN"},
      {"Gain", "15", "5"},
      {"Gain", "-4", "5"},
      {"Gain", "7", "7"},
      {"Empty", "15", "0"},
      {"Far", "15", "10"},  // the own text lies outside: clamped into the range
      {"Far", "-1", "0"},
      {"Level", "3", "0.25"},
      {"Level", "1e", "0"},
      {"Plain", "v", "v"},
      {"Missing", "v", "v"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(checkPowerSubModuleProperty(key, c.name, c.value), c.expected) << c.name << " " << c.value;
}

TEST(BoardTypeNameTest, WholeNamesMatchWithoutRegardToCase) {
  // KBT_TIMING is the beginning of KBT_TIMING3 and still has its own code, so a prefix match would
  // be wrong. Blanks around a name are not trimmed and give 0, like an unknown name.
  const std::pair<const char*, int> cases[] = {
      {"kbt_can_fd", 20},     {"KBT_CAN", 9},     {"KBT_TIMING3", 23},
      {"KBT_TIMING", 12},     {"KBT_4130_LV", 1}, {" KBT_CAN", 0},
      {"KBT_CAN ", 0},        {"KBT_CA", 0},      {"", 0},
      {"KBT_74XX_POWER", 22},
  };
  for (const auto& [name, code] : cases) EXPECT_EQ(parseBoardTypeName(name), code) << '"' << name << '"';
}

TEST(DmaBufferNameTest, OnlyTheTwoBuffersHaveNames) {
  EXPECT_EQ(getDmaBufferName(0), "DMABuffer0");
  EXPECT_EQ(getDmaBufferName(1), "DMABuffer1");
  // An index outside 0 and 1 gives an empty name and does not throw.
  EXPECT_EQ(getDmaBufferName(2), "");
  EXPECT_EQ(getDmaBufferName(-1), "");
}

class ListingArchiveTest : public PlatRootFixture {
 protected:
  void SetUp() override {
    PlatRootFixture::SetUp();
    archive = (root() / "VmKorva.lst").string();
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    // Static because libzip does not copy the buffer: it reads the bytes when the archive is
    // closed.
    static const char kData[] = "template data";
    // The size leaves out the terminating null, and the last argument 0 tells libzip not to free
    // the buffer.
    zip_source_t* source = zip_source_buffer(zip, kData, sizeof kData - 1, 0);
    ASSERT_GE(zip_file_add(zip, "Teds/sub/t56.xml", source, ZIP_FL_OVERWRITE), 0);
    // The archive is written to disk here; until then the entry is just pending.
    ASSERT_EQ(zip_close(zip), 0);
  }
  std::string archive;
};

TEST_F(ListingArchiveTest, EntriesAreAddressedWithForwardSlashes) {
  // Old text shows that a missing entry empties the string instead of leaving it alone.
  std::string text = "old";
  // The caller may use a backslash; it has to be turned into the slash the entry is stored with.
  EXPECT_EQ(loadListedFileFrom(archive, "Teds", "sub\\t56.xml", text), 0);
  EXPECT_EQ(text, "template data");
  EXPECT_EQ(loadListedFileFrom(archive, "Teds", "none.xml", text), 0);
  EXPECT_EQ(text, "") << "a missing entry reads as an empty text";
  // A missing archive is an error, while a missing entry in an existing one answers 0.
  EXPECT_EQ(loadListedFileFrom((root() / "missing.lst").string(), "Teds", "x", text), ERROR_LISTING_FILE_ERROR);
}

TEST_F(ListingArchiveTest, ExtractedFilesArePrivateAndNeverShared) {
  std::string first, second;
  ASSERT_EQ(loadListedFileDataFrom(archive, "Teds", "sub/t56.xml", first), 0);
  ASSERT_EQ(loadListedFileDataFrom(archive, "Teds", "sub/t56.xml", second), 0);
  EXPECT_NE(first, second) << "each extraction gets its own file";
  EXPECT_EQ(fs::path(first).filename(), "t56.xml");
  auto folderPerms = fs::status(fs::path(first).parent_path()).permissions();
  // The folder must give group and others no permission bit at all, which keeps the extracted file
  // private whatever its own mode is.
  EXPECT_EQ(folderPerms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
  std::ifstream in(first);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "template data");
  std::string path = "unchanged";
  // Unlike the text reader, this one treats a missing entry as an error and leaves the caller's
  // path as it was.
  EXPECT_EQ(loadListedFileDataFrom(archive, "Teds", "none.xml", path), ERROR_LISTING_FILE_ERROR);
  EXPECT_EQ(path, "unchanged");
}

// How far the peak resident size of a child process grows while it runs
// `work`, in KiB; -1 when the child fails.
long peakGrowthKiB(const std::function<void()>& work) {
  int channel[2];
  if (::pipe(channel) != 0) return -1;
  // The work runs in a child because the peak resident size never falls: measured in one process,
  // an earlier peak would hide a later, smaller one.
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    work();
    ::getrusage(RUSAGE_SELF, &after);
    // Linux gives ru_maxrss in KiB, so the difference needs no conversion.
    const long growth = after.ru_maxrss - before.ru_maxrss;
    // The child leaves by _exit, so it neither returns into the test run nor runs the parent's
    // exit handlers.
    const bool written = ::write(channel[1], &growth, sizeof growth) == static_cast<ssize_t>(sizeof growth);
    ::_exit(written ? 0 : 1);
  }
  ::close(channel[1]);
  // The parent has closed its writing end, so a child that ends without writing makes the read
  // return 0 and not block; growth is then set back to -1.
  long growth = -1;
  if (child < 0 || ::read(channel[0], &growth, sizeof growth) != static_cast<ssize_t>(sizeof growth)) growth = -1;
  ::close(channel[0]);
  // If the fork failed, status stays 0 and reads as a normal exit, and the -1 already in growth is
  // returned.
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? growth : -1;
}

// The 142-byte archive whose board listing claims 0xFFFFFFF1 bytes: the
// reader answers 100010, logs the entry, keeps nothing, and takes no more
// memory than reading a listing of the installed size.
TEST_F(ListingArchiveTest, AnEntryClaimingGigabytesIsRefusedWithoutTakingThem) {
  const std::string forged = (root() / "forged" / "VmKorva.lst").string();
  fs::create_directories(fs::path(forged).parent_path());
  std::ofstream(forged, std::ios::binary) << forgedSizeArchive();
  ASSERT_EQ(fs::file_size(forged), 142u);
  const std::string installed = (root() / "installed.lst").string();
  // A listing of 160029 bytes as the yardstick for a normal read.
  const std::string listing = "<BoardListing>" + std::string(160000, ' ') + "</BoardListing>";
  int error = 0;
  zip_t* zip = zip_open(installed.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(zip, nullptr);
  // The buffer is again not copied, so listing must live until zip_close.
  ASSERT_GE(zip_file_add(zip, "XML/BoardListing.xml", zip_source_buffer(zip, listing.data(), listing.size(), 0), 0), 0);
  ASSERT_EQ(zip_close(zip), 0);

  // Started after the archives are made, so the two lines expected below come from the two refused
  // reads.
  CapturedDevLog log(LogOnError);
  std::string text = "unchanged";
  EXPECT_EQ(loadListedFileFrom(forged, "XML", "BoardListing.xml", text), ERR_INTERNAL_ERROR);
  EXPECT_EQ(text, "unchanged");
  std::string path = "unchanged";
  EXPECT_EQ(loadListedFileDataFrom(forged, "XML", "BoardListing.xml", path), ERR_INTERNAL_ERROR);
  EXPECT_EQ(path, "unchanged");
  const std::vector<std::string> lines = log.texts();
  ASSERT_EQ(lines.size(), 2u) << log.all();
  EXPECT_NE(lines[0].find("XML/BoardListing.xml in " + forged + " claims more than"), std::string::npos) << lines[0];

  const long normal = peakGrowthKiB([&] {
    std::string read;
    // A test assertion in the child would not reach the parent. A wrong result therefore ends the
    // child with code 2, which peakGrowthKiB turns into -1.
    if (loadListedFileFrom(installed, "XML", "BoardListing.xml", read) != 0 || read != listing) ::_exit(2);
  });
  const long refused = peakGrowthKiB([&] {
    std::string read;
    if (loadListedFileFrom(forged, "XML", "BoardListing.xml", read) != ERR_INTERNAL_ERROR) ::_exit(2);
  });
  // Both results are checked first because a failed child gives -1, which would pass the
  // comparison below.
  ASSERT_GE(normal, 0);
  ASSERT_GE(refused, 0);
  // The allowance of 8 * 1024 KiB is 8 MiB for ordinary variation, far below the almost 4 GiB the
  // entry claims.
  EXPECT_LE(refused, normal + 8 * 1024) << "KiB of peak growth, a listing of the installed size taking " << normal;
}

}  // namespace
}  // namespace korva_test
