// The listing build program: how it joins the skeleton and the family files,
// which faults of a family file stop the build and what they say, and what
// it writes (the two documents and the archive with both entries).
#include <gtest/gtest.h>
#include <zip.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <list>

#include "ListingBuild.h"
#include "korva_test/plat_root.h"

namespace {

namespace fs = std::filesystem;
using listing_build::ListingSource;

constexpr const char* kSkeletonText =
    "<BoardListing><XMLVersion>1</XMLVersion><BaseRevision>1.0</BaseRevision>"
    "<PropertyTemplate><BoardProperty><Properties Version='00001'/></BoardProperty></PropertyTemplate>"
    "<Key2Name/>"
    "<Listing><Board FamilyName='KORVA' BoardName='UNKNOWN' BaseModel='FFFFFFFF'><General/></Board></Listing>"
    "<BaseEEPromDefault/><ConEEPromDefault><ConEEPROM Name='a'><BoardInfo><ConModel>FFFFFFFF</ConModel>"
    "<ConVersion>00000</ConVersion></BoardInfo></ConEEPROM></ConEEPromDefault>"
    "<Peripherals><Listing/></Peripherals></BoardListing>";

// A family file with one key and its board, named by family and model.
std::string familyText(const std::string& family, const std::string& model, const std::string& extra = {}) {
  return "<BoardListing><Key2Name><KEY BaseModel='" + model + "' ConModel='FFFFFFFF' FeatureSet='00000000'>" +
         "<FamilyName>KORVA</FamilyName><Type>" + family + "</Type></KEY></Key2Name>" +
         "<Listing><Board FamilyName='KORVA' BoardName='" + family + "' BaseModel='" + model +
         "'><General/></Board></Listing>" + extra + "</BoardListing>";
}

class ListingMerge : public ::testing::Test {
 protected:
  ListingSource& source(const std::string& name, const std::string& text) {
    sources_.emplace_back();
    listing_build::parseListingSource(name, text, sources_.back());
    return sources_.back();
  }
  // The merge's message, or "" when it succeeded.
  std::string mergeFault(std::vector<const ListingSource*> families) {
    try {
      listing_build::mergeBoardListing(source("skeleton.xml", kSkeletonText), families, result_);
    } catch (const listing_build::ListingBuildError& error) {
      return error.what();
    }
    return {};
  }
  pugi::xml_node root() const { return result_.document_element(); }

  std::list<ListingSource> sources_;
  pugi::xml_document result_;
};

TEST_F(ListingMerge, FamiliesJoinTheSkeletonsSectionsInTheOrderOfTheirNames) {
  const ListingSource& later = source("board/52XX.xml", familyText("5212", "02000005"));
  const ListingSource& first = source("board/41XX_XXX.xml", familyText("4130", "02000001",
                                                                       "<Peripherals><Listing><PeripheralDevice "
                                                                       "Model='0000ABCD'/></Listing></Peripherals>"));
  ASSERT_EQ(mergeFault({&later, &first}), "");

  // Keys and boards stand in one section each, 41XX before 52XX, after the
  // skeleton's own fallback board.
  std::vector<std::string> keys, boards;
  for (pugi::xml_node key : root().child("Key2Name").children()) keys.push_back(key.attribute("BaseModel").value());
  for (pugi::xml_node board : root().child("Listing").children())
    boards.push_back(board.attribute("BaseModel").value());
  EXPECT_EQ(keys, (std::vector<std::string>{"02000001", "02000005"}));
  EXPECT_EQ(boards, (std::vector<std::string>{"FFFFFFFF", "02000001", "02000005"}));
  EXPECT_EQ(std::distance(root().children("Key2Name").begin(), root().children("Key2Name").end()), 1);
  EXPECT_EQ(std::distance(root().children("Listing").begin(), root().children("Listing").end()), 1);
  // A nested section joins at its own depth.
  EXPECT_TRUE(root().select_node("Peripherals/Listing/PeripheralDevice[@Model='0000ABCD']"));
  EXPECT_EQ(std::distance(root().child("Peripherals").children().begin(), root().child("Peripherals").children().end()),
            1);
  // The skeleton's own sections stay as they were.
  EXPECT_STREQ(root().child("BaseRevision").text().get(), "1.0");
}

TEST_F(ListingMerge, ASectionTheSkeletonLacksIsAddedAtTheEnd) {
  const ListingSource& family =
      source("41XX_XXX.xml",
             familyText("4130", "02000001", "<CrossBoardSamplingRates><Rate Value='1000'/></CrossBoardSamplingRates>"));
  ASSERT_EQ(mergeFault({&family}), "");
  EXPECT_STREQ(root().last_child().name(), "CrossBoardSamplingRates");
  EXPECT_TRUE(root().select_node("CrossBoardSamplingRates/Rate[@Value='1000']"));
}

// Faults of a family file stop the build with a text that names the file and
// the fault.
struct FamilyFault {
  const char* what;
  std::string text;
  const char* message;
};

class FamilyFaults : public ListingMerge, public ::testing::WithParamInterface<FamilyFault> {};

TEST_P(FamilyFaults, StopTheBuildNamingTheFileAndTheFault) {
  const ListingSource& family = source("board/41XX_XXX.xml", GetParam().text);
  const std::string fault = mergeFault({&family});
  EXPECT_NE(fault.find("board/41XX_XXX.xml: "), std::string::npos) << fault;
  EXPECT_NE(fault.find(GetParam().message), std::string::npos) << fault;
}

INSTANTIATE_TEST_SUITE_P(
    Listing, FamilyFaults,
    ::testing::Values(
        FamilyFault{"other root", "<Listing><Key2Name/></Listing>", "root element Listing is not BoardListing"},
        FamilyFault{"skeleton section", familyText("4130", "02000001", "<BaseRevision>2.0</BaseRevision>"),
                    "section BaseRevision is not one a family file adds to"},
        FamilyFault{"nested skeleton section",
                    familyText("4130", "02000001", "<Peripherals><Version>2</Version></Peripherals>"),
                    "section Peripherals/Version is not one a family file adds to"},
        FamilyFault{"text in a section", "<BoardListing><Key2Name>KEY</Key2Name></BoardListing>",
                    "Key2Name holds text"},
        FamilyFault{"repeated entry",
                    familyText("4130", "02000001",
                               "<Key2Name><KEY ConModel='FFFFFFFF' BaseModel='02000001' FeatureSet='00000000'/>"
                               "</Key2Name>"),
                    "Key2Name/KEY ConModel=\"FFFFFFFF\" BaseModel=\"02000001\" FeatureSet=\"00000000\" is listed "
                    "already"},
        FamilyFault{"second default of one model and version",
                    "<BoardListing><ConEEPromDefault><ConEEPROM Name='b'><BoardInfo><ConModel>FFFFFFFF</ConModel>"
                    "<ConVersion>00000</ConVersion></BoardInfo></ConEEPROM></ConEEPromDefault></BoardListing>",
                    "ConEEPromDefault/ConEEPROM of BoardInfo/ConModel FFFFFFFF, BoardInfo/ConVersion 00000 is listed "
                    "already"},
        FamilyFault{"board of the fallback repeated",
                    "<BoardListing><Listing><Board FamilyName='KORVA' BoardName='UNKNOWN' BaseModel='FFFFFFFF'/>"
                    "</Listing></BoardListing>",
                    "Listing/Board FamilyName=\"KORVA\" BoardName=\"UNKNOWN\" BaseModel=\"FFFFFFFF\" is listed"}),
    [](const ::testing::TestParamInfo<FamilyFault>& info) {
      std::string name;
      for (const char* c = info.param.what; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      return name;
    });

TEST_F(ListingMerge, AKeyWithoutABoardDescriptionStopsTheBuild) {
  const ListingSource& family =
      source("41XX_XXX.xml",
             "<BoardListing><Key2Name><KEY BaseModel='02000001' ConModel='FFFFFFFF' FeatureSet='00000000'>"
             "<FamilyName>KORVA</FamilyName><Type>4130</Type></KEY></Key2Name>"
             "<Listing><Board FamilyName='KORVA' BoardName='4131' BaseModel='02000001'><General/></Board></Listing>"
             "</BoardListing>");
  EXPECT_NE(mergeFault({&family}).find("(KORVA 4130) has no Listing/Board with a General description"),
            std::string::npos);
}

TEST(ListingSourceParse, AMalformedFileIsNamedWithItsLine) {
  ListingSource source;
  try {
    listing_build::parseListingSource("41XX_XXX.xml", "<BoardListing>\n<Key2Name>\n</Listing>\n", source);
    FAIL() << "a malformed file parsed";
  } catch (const listing_build::ListingBuildError& error) {
    EXPECT_STREQ(error.what(), "41XX_XXX.xml: Start-end tags mismatch at line 3");
  }
}

// The program as the build runs it, on files in a folder of the test's own.
class ListingBuildRun : public korva_test::PlatRootFixture {
 protected:
  fs::path write(const std::string& name, const std::string& text) {
    const fs::path path = root() / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::vector<std::string> arguments(const fs::path& family) {
    return {"--skeleton",      write("in/skeleton.xml", kSkeletonText).string(),
            "--family",        family.string(),
            "--enclosure",     write("in/EnclosureListing.xml", kEnclosureText).string(),
            "--board-out",     (root() / "out/BoardListing.xml").string(),
            "--enclosure-out", (root() / "out/EnclosureListing.xml").string(),
            "--archive-out",   (root() / "out/VmKorva.lst").string()};
  }
  static std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static constexpr const char* kEnclosureText =
      "<EnclosureListing><BaseRevision>1.0</BaseRevision><Key2Name><KEY EncName='01FFFFF0'/></Key2Name>"
      "</EnclosureListing>";
};

// The named entry of the archive, read back with libzip.
std::string archiveEntry(const fs::path& archivePath, const char* name) {
  int error = 0;
  zip_t* archive = zip_open(archivePath.c_str(), ZIP_RDONLY, &error);
  if (!archive) return "<no archive>";
  std::string bytes = "<no entry>";
  zip_stat_t stat;
  if (zip_stat(archive, name, 0, &stat) == 0) {
    zip_file_t* file = zip_fopen(archive, name, 0);
    bytes.assign(stat.size, '\0');
    if (!file || zip_fread(file, bytes.data(), stat.size) != static_cast<zip_int64_t>(stat.size)) bytes = "<unread>";
    if (file) zip_fclose(file);
  }
  zip_discard(archive);
  return bytes;
}

TEST_F(ListingBuildRun, WritesBothListingsAndTheArchiveWithBothEntries) {
  fs::create_directories(root() / "out");
  std::string errors;
  ASSERT_EQ(listing_build::runListingBuild(arguments(write("in/41XX_XXX.xml", familyText("4130", "02000001"))), errors),
            0)
      << errors;
  const std::string board = readFile(root() / "out/BoardListing.xml");
  EXPECT_EQ(board.rfind("<?xml version=\"1.0\"", 0), 0u);
  EXPECT_NE(board.find("<KEY BaseModel=\"02000001\""), std::string::npos);
  EXPECT_EQ(readFile(root() / "out/EnclosureListing.xml"), kEnclosureText);
  EXPECT_EQ(archiveEntry(root() / "out/VmKorva.lst", "XML/BoardListing.xml"), board);
  EXPECT_EQ(archiveEntry(root() / "out/VmKorva.lst", "XML/EnclosureListing.xml"), kEnclosureText);
  // Nothing but the three outputs is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(root() / "out"), fs::directory_iterator()), 3);

  // The same inputs give the same archive, byte for byte.
  const std::string firstArchive = readFile(root() / "out/VmKorva.lst");
  ASSERT_EQ(listing_build::runListingBuild(arguments(root() / "in/41XX_XXX.xml"), errors), 0) << errors;
  EXPECT_EQ(readFile(root() / "out/VmKorva.lst"), firstArchive);
}

TEST_F(ListingBuildRun, FurtherFilesArePackedUnderTheirEntryNames) {
  fs::create_directories(root() / "out");
  std::string errors;
  auto args = arguments(write("in/41XX_XXX.xml", familyText("4130", "02000001")));
  const std::string text = "TEMPLATE 0, 8, 25,\r\nENDTEMPLATE\n";
  for (const std::string& file : {"TDL/default.tdl=" + write("in/default.tdl", text).string(),
                                  "TDL/power.tdl=" + write("in/power.tdl", "").string()}) {
    args.push_back("--file");
    args.push_back(file);
  }
  ASSERT_EQ(listing_build::runListingBuild(args, errors), 0) << errors;
  EXPECT_EQ(archiveEntry(root() / "out/VmKorva.lst", "TDL/default.tdl"), text);
  EXPECT_EQ(archiveEntry(root() / "out/VmKorva.lst", "TDL/power.tdl"), "");

  for (const char* bad : {"TDL/x.tdl", "=in/default.tdl", "TDL/x.tdl="}) {
    auto wrong = arguments(root() / "in/41XX_XXX.xml");
    wrong.push_back("--file");
    wrong.push_back(bad);
    EXPECT_EQ(listing_build::runListingBuild(wrong, errors), 1) << bad;
  }
}

TEST_F(ListingBuildRun, AMalformedFamilyFileFailsAndWritesNothing) {
  fs::create_directories(root() / "out");
  std::string errors;
  EXPECT_EQ(listing_build::runListingBuild(arguments(write("in/41XX_XXX.xml", "<BoardListing><Key2Name>")), errors), 1);
  EXPECT_NE(errors.find("listing_build: "), std::string::npos);
  EXPECT_NE(errors.find("41XX_XXX.xml: "), std::string::npos) << errors;
  EXPECT_TRUE(fs::is_empty(root() / "out"));
}

TEST_F(ListingBuildRun, AnEnclosureListingWithoutTheDefaultKeyFails) {
  fs::create_directories(root() / "out");
  std::vector<std::string> args = arguments(write("in/41XX_XXX.xml", familyText("4130", "02000001")));
  args[5] =
      write("in/EnclosureListing.xml", "<EnclosureListing><BaseRevision>1</BaseRevision></EnclosureListing>").string();
  std::string errors;
  EXPECT_EQ(listing_build::runListingBuild(args, errors), 1);
  EXPECT_NE(errors.find("no default Key2Name/KEY EncName=\"01FFFFF0\""), std::string::npos) << errors;
}

TEST(ListingBuildCommandLine, AnIncompleteCommandLineIsAUsageError) {
  std::string errors;
  EXPECT_EQ(listing_build::runListingBuild({"--skeleton", "a.xml"}, errors), 2);
  EXPECT_NE(errors.find("usage: listing_build"), std::string::npos);
  EXPECT_EQ(listing_build::runListingBuild({"--skeleton"}, errors), 2);
  EXPECT_EQ(listing_build::runListingBuild({"--colour", "red"}, errors), 2);
}

}  // namespace
