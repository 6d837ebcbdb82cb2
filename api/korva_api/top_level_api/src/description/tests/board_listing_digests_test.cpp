// The start's digests of the board listing.
#include <gtest/gtest.h>

#include "BoardPropertyXML.h"
#include "description_fixture.h"
#include "xpugi/serialize.h"

namespace korva_test {
namespace {

// The sections stand side by side without a common root, and each carries edge cases: model text
// mixed with or split by a nested element, an entry with an empty BoardInfo, and KEYs that lack
// some or all of their parts.
constexpr const char* kDigestListing =
    "<BaseEEPromDefault>"
    "<BaseEEPROM Name='AI8'><BoardInfo><BaseModel> 02000005 <Note>n</Note></BaseModel>"
    "<BaseVersion>00010</BaseVersion></BoardInfo></BaseEEPROM>"
    "<BaseEEPROM><BoardInfo/></BaseEEPROM>"
    "</BaseEEPromDefault>"
    "<ConEEPromDefault>"
    "<ConEEPROM Name='D9'><BoardInfo><ConModel> 0000<B>0003</B> </ConModel><ConVersion>00002</ConVersion></BoardInfo>"
    "</ConEEPROM></ConEEPromDefault>"
    "<Key2Name>"
    "<KEY BaseModel='02000005' BaseVersion='01000' ConModel='00000003' ConVersion='2' FeatureSet='00000000'>"
    "<FamilyName> KORVA </FamilyName><Type>AI8</Type><ConBv>D9</ConBv></KEY>"
    "<KEY BaseModel='02000006'><FamilyName>KORVA</FamilyName><Type>AI4</Type></KEY>"
    "<KEY><FamilyName/><Type>T</Type><ConBv/></KEY>"
    "<KEY/>"
    "</Key2Name>"
    "<CrossBoardSamplingRates><Rate>1000</Rate></CrossBoardSamplingRates>"
    "<Peripherals><Listing><PeripheralDevice Model='0000ABCD'/></Listing></Peripherals>";

class BoardListingDigests : public DescriptionFixture {
 protected:
  // A null digest becomes "(none)", so a comparison fails with readable text instead of
  // dereferencing null.
  static std::string text(const std::shared_ptr<pugi::xml_document>& document) {
    return document ? xpugi::toString(document->document_element(), false) : "(none)";
  }
};

TEST_F(BoardListingDigests, SummariseTheirSections) {
  useListing(kDigestListing);
  // BaseModel gives 02000005: the blanks are trimmed and the text of the nested Note is left out.
  // The entry with an empty BoardInfo still yields an element, just without attributes.
  EXPECT_EQ(text(ProcessBoardListing_Base()),
            "<Entries><BaseEEPROM Name=\"AI8\" BaseModel=\"02000005\" BaseVersion=\"00010\"/><BaseEEPROM/></Entries>");
  // Here the nested text counts: " 0000", "0003" and " " join to 00000003 once trimmed.
  EXPECT_EQ(text(ProcessBoardListing_Con()),
            "<Entries><ConEEPROM Name=\"D9\" ConModel=\"00000003\" ConVersion=\"00002\"/></Entries>");
  // Name joins FamilyName, Type and ConBv as KORVA-AI8.D9, and a separator appears only where its
  // part has text: without ConBv it is KORVA-AI4, with Type alone it is T, and an empty KEY gives
  // an empty Name. Attributes the KEY lacks are omitted, and FeatureSet is not carried over.
  EXPECT_EQ(text(ProcessBoardListing_Key2Name()),
            "<Entries><Key2Name Name=\"KORVA-AI8.D9\" BaseModel=\"02000005\" BaseVersion=\"01000\""
            " ConModel=\"00000003\" ConVersion=\"2\"/>"
            "<Key2Name Name=\"KORVA-AI4\" BaseModel=\"02000006\"/><Key2Name Name=\"T\"/><Key2Name Name=\"\"/>"
            "</Entries>");
  // The last two digests keep their section's own root and content rather than building Entries.
  EXPECT_EQ(text(ProcessSamplingRateWhiteList()),
            "<CrossBoardSamplingRates><Rate>1000</Rate></CrossBoardSamplingRates>");
  EXPECT_EQ(text(ProcessPeripheralDevices()),
            "<Peripherals><Listing><PeripheralDevice Model=\"0000ABCD\"/></Listing></Peripherals>");
}

TEST_F(BoardListingDigests, AMissingSectionGivesNoDigest) {
  useListing("<Key2Name><KEY><Type>T</Type></KEY></Key2Name><BaseEEPromDefault/>");
  // A section that is present but empty counts like a missing one: the result is null, not an
  // empty Entries element.
  EXPECT_FALSE(ProcessBoardListing_Base()) << "no Entries without entries";
  EXPECT_FALSE(ProcessBoardListing_Con());
  EXPECT_FALSE(ProcessSamplingRateWhiteList());
  EXPECT_FALSE(ProcessPeripheralDevices());
  EXPECT_EQ(text(ProcessBoardListing_Key2Name()), "<Entries><Key2Name Name=\"T\"/></Entries>");
}

TEST_F(BoardListingDigests, WithoutAListingThereAreNone) {
  // No useListing call comes first. The five functions share one signature, which lets the braced
  // list deduce a single pointer type.
  for (auto digest : {&ProcessBoardListing_Base, &ProcessBoardListing_Con, &ProcessBoardListing_Key2Name,
                      &ProcessSamplingRateWhiteList, &ProcessPeripheralDevices})
    EXPECT_FALSE(digest());
}

}  // namespace
}  // namespace korva_test
