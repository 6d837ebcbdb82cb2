// The EEPROM manager and the XML data processors over a storage in memory:
// the reference images of reference/make_images.py read and unzipped, the
// version 2 merge, the self-calibration write, the zip of a write and the
// refusals of broken images.
#include <gtest/gtest.h>

#include "ApiLog.h"
#include "E2PromMgr.h"
#include "E2PromXMLDataMgr.h"
#include "e2prom_test_storage.h"
#include "korva_test/captured_dev_log.h"

namespace korva_test {
namespace {

// Tests take one of two routes: an image is read and unzipped into XML streams that a data manager
// merges into documents, or streams set by hand are zipped and written. The storage member points
// at the one made by the latest managerOver call, so counters checked after a second call belong
// to the new storage.
class E2PromMgrTest : public ::testing::Test {
 protected:
  // A manager over 16384 bytes holding `image`.
  std::shared_ptr<E2PromMgrBaseE2Prom> managerOver(const std::vector<std::uint8_t>& image) {
    storage = std::make_shared<MemoryAccess>(16384);
    // Copies without a length check, so the image may be at most 16384 bytes. An empty one leaves
    // the storage as constructed.
    std::copy(image.begin(), image.end(), storage->bytes.begin());
    auto manager = std::make_shared<E2PromMgrBaseE2Prom>();
    EXPECT_TRUE(manager->init(0, storage));
    return manager;
  }
  // The order matters: read the raw files, unzip them to XML, then attach the manager and load.
  // EXPECT is used because gtest's ASSERT macros return without a value and so do not compile in a
  // function that returns one.
  static std::shared_ptr<E2PromXMLDataMgrBaseE2Prom> loaded(const std::shared_ptr<E2PromMgrBaseE2Prom>& manager) {
    auto data = std::make_shared<E2PromXMLDataMgrBaseE2Prom>();
    EXPECT_TRUE(manager->readE2Prom());
    EXPECT_TRUE(manager->unzipRawStreams());
    EXPECT_TRUE(data->setE2PromMgr(manager));
    EXPECT_TRUE(data->loadFromE2PromMgr());
    return data;
  }
  // The path is relative to the document element. pugixml answers a path that does not exist with
  // a null node, whose value is an empty string, so a missing element reads as "" instead of
  // crashing.
  static std::string text(const std::shared_ptr<pugi::xml_document>& document, const char* path) {
    return document->document_element().first_element_by_path(path).child_value();
  }

  CapturedDevLog log{LogDeveloperDebug};
  std::shared_ptr<MemoryAccess> storage;
};

TEST_F(E2PromMgrTest, AVersion2ImageLoadsStream1sSelfCalOverStream0s) {
  auto manager = managerOver(referenceImage("v2_16k.bin"));
  auto data = loaded(manager);
  EXPECT_EQ(manager->getVersion(), 2);
  EXPECT_EQ(manager->getSerialNumber(), "0A1B2C3D");
  // Counts the bytes of the two files, without the headers.
  EXPECT_EQ(manager->getBytesRead(), kReferenceSize0 + kReferenceSize1);
  auto base = data->getBaseXML();
  ASSERT_TRUE(base);
  EXPECT_EQ(text(base, "BoardInfo/SelfCal/FeatureSet"), "0x3");
  // The absence of Stale here and of Old below shows that stream 1's SelfCal parts replace those
  // of stream 0 as a whole; a merge of children would have kept them.
  EXPECT_FALSE(base->document_element().first_element_by_path("BoardInfo/SelfCal/Stale"));
  EXPECT_FALSE(base->document_element().first_element_by_path("SelfCal/Old"));
  EXPECT_STREQ(base->document_element().first_element_by_path("SelfCal/New").attribute("Offset").value(), "7");
  EXPECT_TRUE(base->document_element().first_element_by_path("BaseCal/AI0"));
  EXPECT_EQ(text(data->getSelfCalXML(), "BoardInfo/SelfCal/FeatureSet"), "0x3");
}

TEST_F(E2PromMgrTest, AVersion2LoadKeepsTheSelfCalPartsStream1Lacks) {
  auto manager = managerOver({});
  ASSERT_TRUE(manager->setXmlStream(0,
                                    "<B><BoardInfo><SelfCal><FeatureSet>0x1</FeatureSet></SelfCal></BoardInfo>"
                                    "<SelfCal><Kept/></SelfCal></B>"));
  ASSERT_TRUE(manager->setXmlStream(1, "<B><BoardInfo/></B>"));
  // The streams were set directly, without a read that would have found the version in a header,
  // so it has to be given before loadFromE2PromMgr.
  manager->setVersion(2);
  E2PromXMLDataMgrBaseE2Prom data;
  ASSERT_TRUE(data.setE2PromMgr(manager));
  ASSERT_TRUE(data.loadFromE2PromMgr());
  auto base = data.getBaseXML();
  EXPECT_EQ(text(base, "BoardInfo/SelfCal/FeatureSet"), "0x1") << "the feature set survives";
  EXPECT_TRUE(base->document_element().first_element_by_path("SelfCal/Kept"));
  // And a second round through the stores keeps it.
  ASSERT_TRUE(data.storeAllXmlStreams());
  EXPECT_NE(manager->getXmlStream(0).find("<FeatureSet>0x1</FeatureSet>"), std::string::npos);
}

TEST_F(E2PromMgrTest, AZipOfTwoEntriesIsRefused) {
  auto manager = managerOver(referenceImage("v1_two_entries.bin"));
  ASSERT_TRUE(manager->readE2Prom());
  EXPECT_EQ(manager->getVersion(), 1);
  EXPECT_FALSE(manager->unzipRawStreams());
  EXPECT_NE(log.all().find("API : DevUnzipEepromXmlFile<> : Failed to get number of files!"), std::string::npos);
}

TEST_F(E2PromMgrTest, ASpoiltArchiveDoesNotOpen) {
  auto manager = managerOver(referenceImage("v2_16k_eocd.bin"));
  ASSERT_TRUE(manager->readE2Prom());
  EXPECT_FALSE(manager->unzipRawStreams());
  EXPECT_NE(log.all().find("mz_zip_reader_init_mem failed"), std::string::npos);
}

TEST_F(E2PromMgrTest, AFileBeyondTheStorageFailsTheReadBeforeAnyFileIsRead) {
  auto image = referenceImage("v2_16k.bin");
  image[12] = 0xFF;  // file 0 claims about 4 GiB
  auto manager = managerOver(image);
  EXPECT_FALSE(manager->readE2Prom());
  EXPECT_TRUE(manager->rawStreams().empty());
  // Three reads leave none for a file: the size of file 0 is rejected while the headers are still
  // being processed.
  EXPECT_EQ(storage->reads, 3) << "the primary header and the extended header read twice";
  EXPECT_NE(log.all().find("Error Reading E2Prom Header"), std::string::npos);
}

// The lengths an extended header claims in bytes 4 to 7, as a damaged
// board presents them: refused before a read of that length is asked for
// (the manager makes its buffer first), the storage untouched. A short
// claim is read again with its length and refused by the parse.
TEST_F(E2PromMgrTest, AForgedExtendedHeaderLengthIsRefusedBeforeItIsRead) {
  // The extended header is 24 bytes long, so 25 is the nearest wrong claim above it, while 16 and
  // 0 lie below.
  for (std::uint32_t length : {0x7FFFFFFFu, 0xFFFFFFF0u, 0x00FFFFFFu, 25u, 16u, 0u}) {
    SCOPED_TRACE(length);
    auto image = referenceImage("v2_16k.bin");
    constexpr std::size_t kExtended = 16384 - 56;
    // Writes the length high byte first: i = 0 shifts by 24 and i = 3 by 0, so 25 becomes 00 00 00
    // 19 in hex.
    for (int i = 0; i < 4; ++i) image[kExtended + 4 + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    auto manager = managerOver(image);
    const std::vector<std::uint8_t> before = storage->bytes;
    EXPECT_FALSE(manager->readE2Prom());
    EXPECT_EQ(storage->largestRead, 32u) << "no read beyond the primary header's";
    EXPECT_TRUE(manager->rawStreams().empty());
    EXPECT_EQ(storage->writes, 0);
    EXPECT_EQ(storage->bytes, before);
  }
  EXPECT_NE(log.all().find("Error Reading E2Prom Header"), std::string::npos);
}

// An extended header placed so that its claimed length would run past the
// end of the storage is refused without that read, also where the length
// is the format's own.
TEST_F(E2PromMgrTest, AnExtendedHeaderRunningPastTheStorageIsRefused) {
  auto image = referenceImage("v2_16k.bin");
  // 16380 + 24 = 16404, 20 bytes past the end. The position alone is enough for a refusal, so the
  // extended header is not read even once.
  image[28] = 0x00, image[29] = 0x00, image[30] = 0x3F, image[31] = 0xFC;  // 16380: 4 bytes left
  auto manager = managerOver(image);
  EXPECT_FALSE(manager->readE2Prom());
  EXPECT_EQ(storage->largestRead, 32u) << "only the primary header was asked for";
  EXPECT_EQ(storage->reads, 1);
}

TEST_F(E2PromMgrTest, CreateDataProcOfAnUnknownVersionKeepsTheManagersVersion) {
  auto manager = managerOver(referenceImage("v2_16k.bin"));
  E2PromXMLDataMgrBaseE2Prom data;
  EXPECT_FALSE(data.createDataProc(1)) << "no manager yet";
  ASSERT_TRUE(data.setE2PromMgr(manager));
  EXPECT_FALSE(data.setE2PromMgr(manager));
  // An accepted version is passed on to the manager. The refused 3 that follows must not be, so
  // the manager still says 1.
  ASSERT_TRUE(data.createDataProc(1));
  EXPECT_FALSE(data.createDataProc(3));
  EXPECT_EQ(manager->getVersion(), 1);
}

TEST_F(E2PromMgrTest, ASelfCalibrationWriteChangesNoByteOfFile0) {
  const auto image = referenceImage("v2_16k.bin");
  auto manager = managerOver(image);
  auto data = loaded(manager);
  auto selfCal = data->getSelfCalXML();
  selfCal->document_element().child("SelfCal").append_child("Added");
  auto write = std::make_shared<E2PromXMLDataMgrBaseE2Prom>();
  ASSERT_TRUE(write->setE2PromMgr(manager));
  ASSERT_TRUE(write->createDataProc(write->getLatestVersion()));
  ASSERT_TRUE(write->setBaseXML(data->getBaseXML()));
  ASSERT_TRUE(write->setSelfCalXML(selfCal));
  // All three steps name file 1: store the document as an XML stream, zip that stream, write that
  // file. File 0 is not zipped again, so its bytes can be compared exactly with the original
  // image.
  ASSERT_TRUE(write->storeXmlStream(1));
  ASSERT_TRUE(manager->zipToRawStreams(1));
  ASSERT_TRUE(manager->writeE2PromFile(1));
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + 32 + kReferenceSize0, storage->bytes.begin()));

  auto again = managerOver(storage->bytes);
  EXPECT_TRUE(loaded(again)->getBaseXML()->document_element().first_element_by_path("SelfCal/Added"));
}

TEST_F(E2PromMgrTest, AWrittenImageReadsBackAndOneDocumentGivesTheSameBytes) {
  auto manager = managerOver({});
  ASSERT_TRUE(manager->setXmlStream(0, "<?xml version=\"1.0\"?><B><BoardInfo/></B>"));
  ASSERT_TRUE(manager->setXmlStream(1, "<?xml version=\"1.0\"?><B><SelfCal/></B>"));
  manager->setVersion(2);
  manager->setSerialNumber("00C0FFEE");
  ASSERT_TRUE(manager->zipToRawStreams());
  const auto first = bytesOf(*manager->rawStreams()[0]);
  // Local file header: the entry's time and date are the zip epoch.
  ASSERT_GT(first.size(), 30u);
  // The date is 0x0021, low byte first: (1 << 5) + 1, month 1 and day 1 of the format's first
  // year. This fixed stamp is what lets a second zip of the same document give the same bytes.
  EXPECT_EQ(std::vector<std::uint8_t>(first.begin() + 10, first.begin() + 14),
            (std::vector<std::uint8_t>{0x00, 0x00, 0x21, 0x00}));
  EXPECT_EQ(std::string(first.begin() + 30, first.begin() + 40), "E2PromData");
  ASSERT_TRUE(manager->zipToRawStreams(0));
  EXPECT_EQ(bytesOf(*manager->rawStreams()[0]), first);
  ASSERT_TRUE(manager->writeE2Prom());

  auto back = managerOver(storage->bytes);
  ASSERT_TRUE(back->readE2Prom());
  ASSERT_TRUE(back->unzipRawStreams());
  EXPECT_EQ(back->getSerialNumber(), "00C0FFEE");
  EXPECT_EQ(back->getXmlStream(1), "<?xml version=\"1.0\"?><B><SelfCal/></B>");
}

TEST_F(E2PromMgrTest, AVersion1WriteOverAVersion2ImageReadsAsVersion1) {
  auto manager = managerOver(referenceImage("v2_16k.bin"));
  ASSERT_TRUE(manager->setXmlStream(0, "<B/>"));
  // A version 1 header has zeros in bytes 24 to 31, which removes the EXT mark of the old image,
  // so a reader no longer looks for an extended header or a second file.
  manager->setVersion(1);
  ASSERT_TRUE(manager->zipToRawStreams());
  ASSERT_TRUE(manager->writeE2Prom());
  auto back = managerOver(storage->bytes);
  ASSERT_TRUE(back->readE2Prom());
  EXPECT_EQ(back->getVersion(), 1);
  ASSERT_TRUE(back->unzipRawStreams());
  EXPECT_EQ(back->getXmlStreamCount(), 1u) << "the old file 1 stays away";
}

TEST_F(E2PromMgrTest, FilesTooLargeForTheStorageWriteNothing) {
  auto manager = managerOver({});
  std::string big = "<B>";
  // Text that does not compress: a pseudo-random sequence of digits.
  std::uint32_t x = 12345;
  // 40000 random digits at about 3.3 bits each need some 16600 bytes however well they are packed,
  // just above the 16384 of the storage; noticeably fewer would let the image fit. The digits come
  // from bit 16 upwards because the low bits of such a generator repeat quickly.
  for (int i = 0; i < 40000; ++i) {
    x = x * 1103515245u + 12345u;
    big += static_cast<char>('0' + (x >> 16) % 10);
  }
  big += "</B>";
  ASSERT_TRUE(manager->setXmlStream(0, big));
  ASSERT_TRUE(manager->setXmlStream(1, "<B/>"));
  manager->setVersion(2);
  // Zipping still succeeds, as the size is judged afterwards. writeE2Prom gives up before its
  // first write, so no header is left behind without its files.
  ASSERT_TRUE(manager->zipToRawStreams());
  EXPECT_FALSE(manager->imageFits());
  EXPECT_FALSE(manager->writeE2Prom());
  EXPECT_EQ(storage->writes, 0);
}

}  // namespace
}  // namespace korva_test
