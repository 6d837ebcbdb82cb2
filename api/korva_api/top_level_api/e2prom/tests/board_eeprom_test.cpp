// The storage behind a board's EEPROM manager and the write-back of the
// EEPROM documents: feature masks, the network node identity and what is
// (not) written for each document source.
#include <gtest/gtest.h>

#include "ApiErrorCodes.h"
#include "BoardE2PromAccess.h"
#include "E2PromFacet.h"
#include "KorvaBoard.h"
#include "board_fixture.h"
#include "uni/buffer.h"

namespace korva_test {
namespace {

class FakeAccess : public IfE2PromAccess {
 public:
  FakeAccess(E2PromAccessKind kind, std::string path) : path(std::move(path)), kind_(kind) {}
  bool init(std::uint32_t, std::uint8_t, std::uint32_t, int) override { return true; }
  bool read(std::shared_ptr<uni::ManagedBuffer>, std::size_t, std::size_t, std::size_t*) override { return false; }
  bool write(std::shared_ptr<uni::ManagedBuffer>, std::size_t, std::size_t, std::size_t*) override { return false; }
  bool isSizeKnown() override { return true; }
  std::size_t getSize() override { return 16384; }
  std::uint32_t getRetryCount() override { return retries; }
  bool erase(E2PromKind) override { return false; }
  E2PromAccessKind kind() const override { return kind_; }
  std::string path;
  std::uint32_t retries = 0;

 private:
  E2PromAccessKind kind_;
};

class FakeManager : public IfE2PromMgr {
 public:
  bool init(std::uint32_t, std::shared_ptr<IfE2PromAccess> a) override {
    access_ = std::move(a);
    return true;
  }
  std::shared_ptr<IfE2PromAccess> access() const { return access_; }
  std::uint8_t getVersion() override { return version; }
  void setVersion(std::uint8_t v) override { version = v; }
  void setSerialNumber(const std::string& s) override { serial = s; }
  bool zipToRawStreams(std::size_t stream) override { return log("zip " + std::to_string(stream)); }
  bool zipToRawStreams() override { return log("zip all"); }
  bool writeE2PromFile(std::size_t stream) override { return log("write file " + std::to_string(stream)) && writeOk; }
  bool writeE2Prom() override { return log("write image") && writeOk; }
  bool readE2Prom() override { return log("read image") && readOk; }
  bool unzipRawStreams() override { return log("unpack") && unpackOk; }
  bool imageFits() override { return fits; }
  std::size_t getXmlStreamCount() override { return 0; }
  std::string getXmlStream(std::size_t) override { return {}; }
  bool setXmlStream(std::size_t, const std::string&) override { return true; }
  std::string getSerialNumber() override { return serial; }
  void eraseRawStream(std::size_t) override {}
  void eraseXmlStream(std::size_t) override {}
  std::uint32_t getRetryCount() override { return access_ ? access_->getRetryCount() : 0u; }
  bool log(const std::string& step) {
    steps.push_back(step);
    return true;
  }
  std::uint8_t version = 2;
  bool writeOk = true;
  bool readOk = true;
  bool unpackOk = true;
  bool fits = true;
  std::string serial;
  std::vector<std::string> steps;

 private:
  std::shared_ptr<IfE2PromAccess> access_;
};

class FakeDataMgr : public IfE2PromXMLDataMgr {
 public:
  bool setE2PromMgr(std::shared_ptr<IfE2PromMgr>) override { return attachOk; }
  bool createDataProc(std::uint32_t v) override { return v == 1 || v == 2; }
  std::uint32_t getLatestVersion() override { return 2; }
  bool loadFromE2PromMgr() override { return decodeOk; }
  bool storeXmlStream(std::size_t) override { return ready; }
  bool storeAllXmlStreams() override { return ready; }
  std::shared_ptr<pugi::xml_document> getBaseXML() override { return decodedBase; }
  std::shared_ptr<pugi::xml_document> getSelfCalXML() override { return decodedSelfCal; }
  bool setBaseXML(std::shared_ptr<pugi::xml_document> d) override {
    base = std::move(d);
    return true;
  }
  bool setSelfCalXML(std::shared_ptr<pugi::xml_document> d) override {
    selfCal = std::move(d);
    return true;
  }
  std::uint8_t getVersion() override { return 2; }
  bool attachOk = true;
  bool ready = true;
  bool decodeOk = true;
  std::shared_ptr<pugi::xml_document> base, selfCal;
  std::shared_ptr<pugi::xml_document> decodedBase, decodedSelfCal;
};

class BoardEepromTest : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    korva_seams::makeE2PromManager.refill([](std::shared_ptr<IfE2PromMgr>& manager) {
      manager = std::make_shared<FakeManager>();
      return 0;
    });
    korva_seams::makeE2PromAccess.refill(
        [this](E2PromAccessKind kind, int, const std::string& path, std::shared_ptr<IfE2PromAccess>& access) {
          ++accessesMade;
          access = std::make_shared<FakeAccess>(kind, path);
          return 0;
        });
    korva_seams::makeE2PromXMLDataMgr.refill([this](std::shared_ptr<IfE2PromXMLDataMgr>& manager) {
      manager = data;
      return 0;
    });
    releaseBoardMgr();
    createBoardMgr();
    board(0).bindBoardProp(0, &g_boardProps[0]);
  }
  // Board 0 without manager, and none to be made: the EEPROM code's answer
  // when it has no manager to give.
  void withoutManager() {
    korva_seams::makeE2PromManager.clear();
    board(0).setE2PromMgr(nullptr);
  }
  // The manager the EEPROM code made for board 0 (on this first use).
  FakeManager& manager() { return static_cast<FakeManager&>(*board_e2prom::managerOf(board(0))); }
  FakeAccess* access() { return static_cast<FakeAccess*>(manager().access().get()); }
  // A base document of the given source with a self-calibration document.
  void documents(std::int32_t source, const char* featureSet = "0x1") {
    board(0).setBaseE2PromXML(parseDocument("<Base><BoardInfo><SerialNumber>4711</SerialNumber></BoardInfo></Base>"),
                              source);
    std::string selfCal =
        std::string("<Cal><BoardInfo><SelfCal><FeatureSet>") + featureSet + "</FeatureSet></SelfCal></BoardInfo></Cal>";
    board(0).setSelfCalE2PromXML(parseDocument(selfCal.c_str()), source);
  }

  int accessesMade = 0;
  std::shared_ptr<FakeDataMgr> data = std::make_shared<FakeDataMgr>();
};

TEST_F(BoardEepromTest, StorageIsChosenByFpgaTypeAndKeptWhereThePartSays) {
  KorvaBoard& b = board(0);
  g_boardProps[0].TypeInfo.FPGAType = kBreskBaseModel;
  board_e2prom::setupEepromAccess(b);
  ASSERT_NE(access(), nullptr);
  EXPECT_EQ(access()->kind(), E2PromAccessKind::File);
  std::string expected = (root() / "PublicDocuments" / "Velmaris" / "Korva" / "SystemXML" / "eeprom0").string();
  EXPECT_EQ(access()->path, expected);
  g_boardProps[3].TypeInfo.FPGAType = kBreskBaseModel;
  board_e2prom::setupEepromAccess(board(3));
  auto* third = static_cast<FakeAccess*>(board(3).facet<E2PromFacet>().access().get());
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(std::filesystem::path(third->path).filename(), "eeprom3");
  EXPECT_EQ(std::filesystem::path(third->path).parent_path().filename(), "SystemXML");
  auto first = manager().access();
  board_e2prom::setupEepromAccess(b);
  EXPECT_EQ(manager().access(), first) << "a second rebuild reuses the file access";

  g_simulatedMode = true;
  board_e2prom::setupEepromAccess(b);
  EXPECT_EQ(access()->kind(), E2PromAccessKind::Sim);

  g_boardProps[0].TypeInfo.FPGAType = 0x8200000Cu;  // keeps whatever it holds
  auto held = manager().access();
  board_e2prom::setupEepromAccess(b);
  EXPECT_EQ(manager().access(), held);

  g_boardProps[0].TypeInfo.FPGAType = 0x02000012u;
  int before = accessesMade;
  board_e2prom::setupEepromAccess(b);
  board_e2prom::setupEepromAccess(b);
  EXPECT_EQ(access()->kind(), E2PromAccessKind::I2C24LCXX);
  EXPECT_EQ(accessesMade, before + 2) << "an I2C EEPROM access is made anew every time";
}

TEST_F(BoardEepromTest, SelfCalFeatureSetMustLieWithinTheFeatureList) {
  KorvaBoard& b = board(0);
  b.setPropertiesXML(parseDocument(R"(<P><BoardInfo><FeatureList>
      <FeatureItem Mask="0x0F"/><FeatureItem Mask="30"/><FeatureItem Mask="zz"/>
    </FeatureList></BoardInfo></P>)"));
  struct Case {
    const char* featureSet;
    bool allowed;
  } cases[] = {{"0x21", true}, {"0x40", false}, {"0X3F", true}, {"21", true}};  // no prefix reads 0
  for (const Case& c : cases) {
    documents(E2PromSourceE2Prom, c.featureSet);
    EXPECT_EQ(board_e2prom::checkSelfCalFeatureSet(b), c.allowed) << c.featureSet;
  }
  b.setPropertiesXML(parseDocument("<P><BoardInfo><FeatureList><FeatureItem Mask='0'/></FeatureList></BoardInfo></P>"));
  documents(E2PromSourceE2Prom, "0x40");
  EXPECT_TRUE(board_e2prom::checkSelfCalFeatureSet(b)) << "a mask of 0 allows everything";
}

TEST_F(BoardEepromTest, ANetworkNodeGetsTheIdentityOfItsFeatureSetAndTheWholeImage) {
  KorvaBoard& b = board(0);
  b.setArchetype(18);
  b.setBaseE2PromXML(parseDocument("<Base><EncIdentData Name='QUELTA-200'><EncName>40000000</EncName></EncIdentData>"
                                   "<BoardInfo><SerialNumber>9</SerialNumber></BoardInfo></Base>"),
                     E2PromSourceE2Prom);
  b.setSelfCalE2PromXML(
      parseDocument("<Cal><BoardInfo><SelfCal><FeatureSet>0x10000000</FeatureSet></SelfCal></BoardInfo>"
                    "</Cal>"),
      E2PromSourceE2Prom);
  bool changed = board_e2prom::updateEnclosureIdentity(b);
  ASSERT_TRUE(changed);
  pugi::xml_node ident = b.getBaseE2PromXML()->document_element().child("EncIdentData");
  EXPECT_STREQ(ident.attribute("Name").value(), "QUELTA-1000");
  EXPECT_STREQ(ident.child_value("EncName"), "40001000");
  EXPECT_FALSE(board_e2prom::updateEnclosureIdentity(b)) << "already right";

  EXPECT_EQ(board_e2prom::writeEepromDocuments(b, changed), 0);
  EXPECT_EQ(manager().steps, (std::vector<std::string>{"zip all", "write image"}));
  EXPECT_EQ(manager().serial, "9");
  ASSERT_TRUE(data->base);
  EXPECT_FALSE(data->base->document_element().child("Source")) << "the copy carries no source stamp";

  b.setArchetype(9);
  EXPECT_FALSE(board_e2prom::updateEnclosureIdentity(b)) << "only network nodes";
}

TEST_F(BoardEepromTest, OnlyDocumentsFromARealSourceAreWrittenBack) {
  struct Case {
    std::int32_t source;
    bool onSimulator;
    int expected;
    bool written;
  } cases[] = {
      {E2PromSourceE2Prom, false, 0, true},
      {E2PromSourceDefault, false, 0, true},
      {E2PromSourceSimulation, true, 0, true},
      {E2PromSourceSimulation, false, board_e2prom::kE2PromNothingWritten, false},
      {E2PromSourceSafeDefault, false, board_e2prom::kE2PromNothingWritten, false},
      {E2PromSourceUnknown, false, board_e2prom::kE2PromNothingWritten, false},
  };
  for (const Case& c : cases) {
    g_simulatedMode = c.onSimulator;
    documents(c.source);
    manager().steps.clear();
    EXPECT_EQ(board_e2prom::writeEepromDocuments(board(0), false), c.expected) << e2PromSourceName(c.source);
    // Header version 2 and no identity change: the self-calibration stream alone.
    std::vector<std::string> expected;
    if (c.written) expected = {"zip 1", "write file 1"};
    EXPECT_EQ(manager().steps, expected) << e2PromSourceName(c.source);

    // The base write-back follows the same rule and writes the whole image.
    manager().steps.clear();
    EXPECT_EQ(board_e2prom::writeBaseE2PromXMLToE2Prom(board(0)), c.expected) << e2PromSourceName(c.source);
    expected.clear();
    if (c.written) expected = {"zip all", "write image"};
    EXPECT_EQ(manager().steps, expected) << e2PromSourceName(c.source);
  }
}

// "Nothing written" has an answer of its own: it is not success, and it is
// not the refusal of a feature set either.
TEST_F(BoardEepromTest, NothingWrittenIsToldApartFromSuccessAndFromARefusedFeatureSet) {
  EXPECT_NE(board_e2prom::kE2PromNothingWritten, 0);
  EXPECT_NE(board_e2prom::kE2PromNothingWritten, ERROR_BASEEEPROM_WRITE_ERROR);
  EXPECT_NE(board_e2prom::kE2PromNothingWritten, ERR_INTERNAL_ERROR);
  documents(E2PromSourceSafeDefault);
  EXPECT_EQ(board_e2prom::writeEepromDocuments(board(0), true), ERR_NOT_SUPPORTED_FUNCTION);
}

TEST_F(BoardEepromTest, BaseWriteBackCarriesBothDocumentsAndCountsWriteErrors) {
  g_boardProps[0].TypeInfo.FPGAType = 0x02000012u;
  board_e2prom::setupEepromAccess(board(0));
  documents(E2PromSourceE2Prom);
  access()->retries = 2;
  ASSERT_EQ(board_e2prom::writeBaseE2PromXMLToE2Prom(board(0)), 0);
  EXPECT_EQ(manager().serial, "4711");
  ASSERT_TRUE(data->base && data->selfCal);
  EXPECT_FALSE(data->base->document_element().child("Source"));
  EXPECT_TRUE(data->selfCal->document_element().child("BoardInfo"));
  EXPECT_EQ(board(0).facet<E2PromFacet>().accessErrors().writeErrors(), 2u);

  data->ready = false;
  EXPECT_EQ(board_e2prom::writeBaseE2PromXMLToE2Prom(board(0)), ERR_INTERNAL_ERROR);
  data->ready = true;
  manager().writeOk = false;
  EXPECT_EQ(board_e2prom::writeBaseE2PromXMLToE2Prom(board(0)), ERR_INTERNAL_ERROR);
  withoutManager();
  EXPECT_EQ(board_e2prom::writeBaseE2PromXMLToE2Prom(board(0)), ERR_INTERNAL_ERROR);
}

TEST_F(BoardEepromTest, ReadingTheEepromFillsBothDocumentsOrKeepsTheOldOnes) {
  g_boardProps[0].TypeInfo.FPGAType = 0x02000012u;
  board_e2prom::setupEepromAccess(board(0));
  documents(E2PromSourceDefault);
  const auto oldBase = board(0).getBaseE2PromXML();
  data->decodedBase = parseDocument("<Base><BoardInfo><SerialNumber>77</SerialNumber></BoardInfo></Base>");
  data->decodedSelfCal = parseDocument("<Cal/>");

  struct Case {
    const char* what;
    bool readOk, unpackOk, decodeOk;
    int expected;
  } failures[] = {
      {"read fails", false, true, true, ERROR_E2PROM_I2C_ERROR},
      {"image does not unpack", true, false, true, ERR_INTERNAL_ERROR},
      {"image does not decode", true, true, false, ERR_INTERNAL_ERROR},
  };
  for (const Case& c : failures) {
    manager().readOk = c.readOk;
    manager().unpackOk = c.unpackOk;
    data->decodeOk = c.decodeOk;
    EXPECT_EQ(board_e2prom::readBaseE2PromXML(board(0)), c.expected) << c.what;
    EXPECT_EQ(board(0).getBaseE2PromXML(), oldBase) << c.what;
  }
  manager().readOk = manager().unpackOk = data->decodeOk = true;
  access()->retries = 4;
  ASSERT_EQ(board_e2prom::readBaseE2PromXML(board(0)), 0);
  EXPECT_EQ(board(0).getBaseE2PromXML(), data->decodedBase);
  EXPECT_EQ(board(0).getSelfCalE2PromXML(), data->decodedSelfCal);
  EXPECT_EQ(board(0).getBaseE2PromXMLSource(), E2PromSourceE2Prom);
  EXPECT_EQ(board(0).getSerialNumberFromE2Prom(), "77");
  EXPECT_EQ(board(0).facet<E2PromFacet>().accessErrors().readErrors(), 4u);

  withoutManager();
  EXPECT_EQ(board_e2prom::readBaseE2PromXML(board(0)), ERR_INTERNAL_ERROR);
}

TEST_F(BoardEepromTest, ClonesAreDeepCopiesAndNullWithoutADocument) {
  EXPECT_EQ(board(0).cloneBaseE2PromXML(), nullptr);
  EXPECT_EQ(board(0).cloneSelfCalE2PromXML(), nullptr);
  documents(E2PromSourceE2Prom);
  auto base = board(0).cloneBaseE2PromXML();
  auto selfCal = board(0).cloneSelfCalE2PromXML();
  ASSERT_TRUE(base && selfCal);
  EXPECT_NE(base, board(0).getBaseE2PromXML());
  base->document_element().append_child("Changed");
  EXPECT_FALSE(board(0).getBaseE2PromXML()->document_element().child("Changed")) << "the held document is untouched";
  EXPECT_TRUE(selfCal->document_element().child("BoardInfo"));
}

TEST_F(BoardEepromTest, WriteBackFailuresAreInternalErrorsAndWriteErrorsAreCounted) {
  g_boardProps[0].TypeInfo.FPGAType = 0x02000012u;
  board_e2prom::setupEepromAccess(board(0));
  documents(E2PromSourceE2Prom);

  data->ready = false;
  EXPECT_EQ(board_e2prom::writeEepromDocuments(board(0), false), ERR_INTERNAL_ERROR);
  data->ready = true;
  data->attachOk = false;
  EXPECT_EQ(board_e2prom::writeEepromDocuments(board(0), false), ERR_INTERNAL_ERROR);
  data->attachOk = true;

  access()->retries = 3;
  manager().writeOk = false;
  manager().version = 1;
  EXPECT_EQ(board_e2prom::writeEepromDocuments(board(0), false), ERR_INTERNAL_ERROR);
  EXPECT_EQ(manager().steps.back(), "write image") << "header version 1 writes the whole image";
  EXPECT_EQ(board(0).facet<E2PromFacet>().accessErrors().writeErrors(), 3u);

  withoutManager();
  EXPECT_EQ(board_e2prom::writeEepromDocuments(board(0), false), ERR_INTERNAL_ERROR);
}

TEST_F(BoardEepromTest, FilesThatDoNotFitTheStorageAreNotWritten) {
  g_boardProps[0].TypeInfo.FPGAType = 0x02000012u;
  board_e2prom::setupEepromAccess(board(0));
  documents(E2PromSourceE2Prom);
  manager().fits = false;
  for (bool whole : {false, true}) {
    manager().steps.clear();
    EXPECT_EQ(board_e2prom::writeEepromDocuments(board(0), whole), ERROR_E2PROM_SIZE);
    for (const std::string& step : manager().steps) EXPECT_EQ(step.rfind("write", 0), std::string::npos) << step;
  }
}

}  // namespace
}  // namespace korva_test
