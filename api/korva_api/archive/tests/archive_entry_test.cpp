// The archive entry reader, alone and on an archive opened once: what it
// answers for found, missing and refused entries, and that a forged size
// claim is refused unread.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ArchiveEntry.h"
#include "korva_test/captured_dev_log.h"
#include "korva_test/forged_archive.h"
#include "korva_test/plat_root.h"

namespace {

namespace fs = std::filesystem;
using korva_archive::ArchiveRead;
using korva_archive::EntryMatch;
using korva_archive::readArchiveEntry;

class ArchiveEntryTest : public korva_test::PlatRootFixture {
 protected:
  // An archive of deflated entries, written with libzip.
  std::string writeArchive(const std::string& file, const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::string path = (root() / file).string();
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(zip, nullptr);
    for (const auto& [name, text] : entries) {
      zip_source_t* source = zip_source_buffer(zip, text.data(), text.size(), 0);
      EXPECT_GE(zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE), 0);
    }
    EXPECT_EQ(zip_close(zip), 0);
    return path;
  }
  std::string writeBytes(const std::string& file, const std::string& bytes) {
    const std::string path = (root() / file).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

TEST_F(ArchiveEntryTest, EntriesAreFoundByTheirNamesAsMatched) {
  const std::string archive = writeArchive("a.lst", {{"XML/Listing.xml", "<Listing/>"}, {"Empty", ""}});
  struct Case {
    const char* entry;
    EntryMatch match;
    ArchiveRead answer;
    const char* bytes;
  };
  const Case cases[] = {
      {"XML/Listing.xml", EntryMatch::Exact, ArchiveRead::Read, "<Listing/>"},
      {"xml/listing.XML", EntryMatch::IgnoringCase, ArchiveRead::Read, "<Listing/>"},
      {"xml/listing.XML", EntryMatch::Exact, ArchiveRead::Missing, ""},
      {"Empty", EntryMatch::Exact, ArchiveRead::Read, ""},
      {"XML", EntryMatch::Exact, ArchiveRead::Missing, ""},
  };
  // An archive opened once answers every read of the table, twice over, as
  // a read that opens it does.
  korva_archive::OpenedArchive opened(archive);
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      std::string bytes = "left over";
      EXPECT_EQ(readArchiveEntry(archive, c.entry, c.match, bytes), c.answer) << c.entry;
      EXPECT_EQ(bytes, c.bytes) << c.entry;
      bytes = "left over";
      EXPECT_EQ(opened.read(c.entry, c.match, bytes), c.answer) << c.entry;
      EXPECT_EQ(bytes, c.bytes) << c.entry;
    }
  }
  for (const std::string& path : {(root() / "none.lst").string(), writeBytes("text.lst", "no archive")}) {
    std::string bytes;
    EXPECT_EQ(readArchiveEntry(path, "Empty", EntryMatch::Exact, bytes), ArchiveRead::NoArchive);
    korva_archive::OpenedArchive unopened(path);
    EXPECT_EQ(unopened.read("Empty", EntryMatch::Exact, bytes), ArchiveRead::NoArchive);
  }
}

// The forged archive claims almost 4 GiB for 4 bytes: refused before a
// byte is read, and logged with the entry's name.
TEST_F(ArchiveEntryTest, AnEntryClaimingMoreThanTheLimitIsRefusedUnread) {
  const std::string forged = korva_test::forgedSizeArchive();
  ASSERT_EQ(forged.size(), 142u);
  const std::string archive = writeBytes("VmKorva.lst", forged);
  korva_test::CapturedDevLog log(LogOnError);
  std::string bytes = "left over";
  EXPECT_EQ(readArchiveEntry(archive, "XML/BoardListing.xml", EntryMatch::IgnoringCase, bytes), ArchiveRead::TooLarge);
  EXPECT_TRUE(bytes.empty());
  EXPECT_NE(log.all().find("XML/BoardListing.xml in " + archive + " claims more than the 67108864 bytes"),
            std::string::npos)
      << log.all();
}

TEST_F(ArchiveEntryTest, TheLimitHoldsForTheBytesThatDecompressWhateverTheHeadersClaim) {
  // Deflated text whose headers are then made to claim 100 bytes.
  const std::string text(5000, 'k');
  const std::string path = writeArchive("deflated.lst", {{"Big", text}});
  std::ifstream in(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  in.close();
  const std::string size = {'\x88', '\x13', '\0', '\0'};  // 5000
  const std::string claim = {'\x64', '\0', '\0', '\0'};   // 100
  for (std::size_t at = bytes.find(size); at != std::string::npos; at = bytes.find(size, at + 4))
    bytes.replace(at, 4, claim);
  const std::string forged = writeBytes("forged.lst", bytes);

  korva_test::CapturedDevLog log(LogOnError);
  std::string read = "left over";
  // Within the limit the reader takes no more than the data holds.
  const ArchiveRead within = readArchiveEntry(forged, "Big", EntryMatch::Exact, read, 100000);
  EXPECT_NE(within, ArchiveRead::TooLarge);
  if (within == ArchiveRead::Read) {
    EXPECT_LE(read.size(), text.size());
  }
  EXPECT_EQ(readArchiveEntry(forged, "Big", EntryMatch::Exact, read, 1000), ArchiveRead::TooLarge);
  EXPECT_TRUE(read.empty());
  EXPECT_NE(log.all().find("Big in " + forged + " decompresses to more than the 1000 bytes"), std::string::npos)
      << log.all();
  // The honest archive with the same limit is refused on its claim.
  EXPECT_EQ(readArchiveEntry(path, "Big", EntryMatch::Exact, read, 1000), ArchiveRead::TooLarge);
  EXPECT_EQ(readArchiveEntry(path, "Big", EntryMatch::Exact, read, 5000), ArchiveRead::Read);
  EXPECT_EQ(read, text);
}

}  // namespace
