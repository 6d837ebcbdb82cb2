/*
 * Checks, character by character, the argument text that the command, EEPROM and self-test traces
 * render. A catalogue row joins a list of trace sites, the text expected for it and a lambda that
 * opens the matching trace with sample values at the site it is given. Expected text and lambda
 * meet in the sample objects at namespace scope: the text is built from their addresses and the
 * lambda passes those same objects. The last test leaves the catalogue and drives two traces by
 * hand, because it must change the traced objects between opening a trace and logging through it.
 */
#include <cstdint>
#include <string>

#include "signature_catalogue.h"
#include "signatures/ChannelEepromSignatures.h"
#include "signatures/CommandSignatures.h"
#include "signatures/SelfTestSignatures.h"

namespace {

using namespace korva_trace;
using trace_test::fakeAddress;
using trace_test::hexAddress;
using trace_test::kNullAddress;
using trace_test::openAt;

using trace_test::Node;
// Fills the parameters whose content is not printed, such as vectors, maps and property structs.
// The expected text for it is the fixed {...}, so no row depends on the value inside.
struct Record {
  int a;
};
// Stand-ins with the fields the traces read.
struct TestCase {
  // Both ids and the range text are printed under labels that spell out the access path, for
  // example TestCase->BoardId. The member names and their nesting have to match what the trace
  // reads, or the test no longer compiles.
  int BoardId;
  int ChannelId;
  struct {
    struct {
      std::string sRange;
    } Range;
  } ChannelInfo;
};
// Passed to the CAN step trace beside an XML node. The trace prints the member itself, so the text
// shows int m_can_chan = 2 and not {...} as it does for a Record.
struct CanStep {
  int m_can_chan;
};
// Shared by the CAN test and CAN combine rows. Both take the whole object and print just its name.
struct CanTest {
  std::string CAN_name;
};
// Plays the same part for the two I2C rows that print a name, one with a board number before it
// and one without.
struct I2cTest {
  std::string I2C_name;
};
struct I2cStep {
  // The declaration order is also the order of the aggregate initialisers below, so moving a
  // member would silently shift the sample values. In the text the address, command, response and
  // clock appear as eight hex digits, the command length as a decimal.
  int I2C_addr, I2C_cmd, I2C_cmdlen, I2C_resp, I2C_scl;
};

// The inner braces open ChannelInfo and then Range, so "10 V" lands in sRange. The row passes the
// address of this object, since the trace takes a pointer.
const TestCase g_testCase{2, 5, {{"10 V"}}};
// Lives at namespace scope because the row lambdas capture nothing and so cannot use a local of
// the test. Being negative, it also shows that the value behind an int pointer is printed with its
// sign.
int g_value = -4;
// 10.5 has an exact binary form, so the six decimals in the expected 10.500000 do not depend on
// rounding.
float g_boundary = 10.5f;
// Only the top bit is set, which is 2 to the power 63. The rows expect the value behind a uint64
// pointer as a signed number, hence -9223372036854775808; a smaller sample would read the same
// signed or unsigned.
std::uint64_t g_big = 0x8000000000000000ull;
// The trailing X makes the length visible: five bytes give '<E2P>' and all six give '<E2P>X'. A
// string function must not be used on this array, as it would run past the end.
const char g_eeprom[6] = {'<', 'E', '2', 'P', '>', 'X'};  // no NUL: only the length is read
// Expected text and call have to use this one pointer, because the address is printed after the
// quoted text. Repeating the literal "Range" in a row could yield a different address.
const char* const g_item = "Range";

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class CommandSignatures : public trace_test::SignatureCatalogueTest {};

// Covers the balance, range, board configuration and command lists. The comparison text keeps the
// leading space, the comma after the last argument and the doubled comma that follows some pointer
// arguments, so these belong to the format and must not be tidied away.
TEST_F(CommandSignatures, EveryListRendersItsSampleCall) {
  // An invented address is enough here, since the expected text for these arguments holds the
  // address alone and nothing that would be read from behind it.
  const std::string a = hexAddress(fakeAddress(0xA0));
  // A typed pointer prints the value it points to and then its own address in brackets. The
  // address is known only at run time, so the text has to be put together here.
  const std::string value = "-4 (" + hexAddress(&g_value) + ")";
  // The digits are those of the smallest signed 64-bit number, which has the same bit pattern as
  // the sample's 0x8000000000000000.
  const std::string big = "-9223372036854775808 (" + hexAddress(&g_big) + ")";
  // The site reaches the lambda as a parameter, so one sample call can be reused for whichever
  // site of the list is being checked. Number formats differ by row and not by type: an int of -1
  // is expected as 0xFFFFFFFF in the discrete group row but as -1 in the balance test map row.
  expectCatalogue({
      {kBalanceProcessingSites,
       " int nSamplesProcessed = 100, void* pDataAcq = " + a + ", void* fAcquisition = " + kNullAddress +
           ", void* fError = " + a + ",",
       [](const TraceSite& s) {
         // A bare nullptr would have the type std::nullptr_t, so the cast supplies a null of the
         // parameter's own pointer type. A null void pointer prints just the null address, whereas
         // a null int pointer elsewhere in this list prints *NA* before it.
         openAt<BalanceProcessingTrace>(s, 100, fakeAddress(0xA0), static_cast<void*>(nullptr), fakeAddress(0xA0));
       }},
      {kBalanceResultsSites, " int BoardNo = 1, int ChannelNo = 2, int eTestType = 3, std::string sval = '',",
       [](const TraceSite& s) { openAt<BalanceResultsTrace>(s, 1, 2, 3, std::string()); }},
      {kProcessBalanceResultsSites, " AvgDataAcq AvgDataAcq = " + a + ",,",
       [](const TraceSite& s) { openAt<ProcessBalanceResultsTrace>(s, fakeAddress(0xA0)); }},
      {kBalanceAvgAdminSites, " int nBoardNo = 1, vector<int> vChannels = {...}, AVGDATAACQ pAvgDataAcq = " + a + ",,",
       [](const TraceSite& s) { openAt<BalanceAvgAdminTrace>(s, 1, Record{}, fakeAddress(0xA0)); }},
      {kBalanceNextTestSites, " AvgDataAcq_tag pAvgAcqData = " + a + ",, std::vector<std::string> vec_chnname = {...},",
       [](const TraceSite& s) { openAt<BalanceNextTestTrace>(s, fakeAddress(0xA0), Record{}); }},
      {kTestResultTextSites, " uint32 eTestResult = 0x00000002,",
       [](const TraceSite& s) { openAt<TestResultTextTrace>(s, 2u); }},
      {kUsedChannelListSites, " int nBoardNo = 1, vector<int> vChannelNo = {...}, vector<string> vChannelName = {...},",
       [](const TraceSite& s) { openAt<UsedChannelListTrace>(s, 1, Record{}, Record{}); }},
      {kRangeInfoSites,
       " int nBoardNo = 1, int nChannelNo = 2, PBOARD_AI_CHANNEL_PROP Prop = " + a +
           ",, PRANGEINFO pRangeInfo = " + kNullAddress + ",, int eTestType = 4,",
       [](const TraceSite& s) { openAt<RangeInfoTrace>(s, 1, 2, fakeAddress(0xA0), static_cast<void*>(nullptr), 4); }},
      {kChannelOffsetTestSites,
       " int TestCase->BoardId = 2, int TestCase->ChannelId = 5, std::string TestCase->ChannelInfo.Range.sRange = '10 "
       "V',",
       [](const TraceSite& s) { openAt<ChannelOffsetTestTrace>(s, &g_testCase); }},
      {kTerminateBoardSites, " int nBoardId = 3,", [](const TraceSite& s) { openAt<TerminateBoardTrace>(s, 3); }},
      {kRangeBoundarySites,
       " int nBoardNo = 1, int nChannelNo = 2, PBOARD_AI_CHANNEL_PROP Prop = " + a + ",, float* Value = 10.500000 (" +
           hexAddress(&g_boundary) + "),",
       [](const TraceSite& s) { openAt<RangeBoundaryTrace>(s, 1, 2, fakeAddress(0xA0), &g_boundary); }},
      {kBalanceTestMapSites, " int nBoardNo = 1, int nChannelNo = -1, int eTestType = 3,",
       [](const TraceSite& s) { openAt<BalanceTestMapTrace>(s, 1, -1, 3); }},
      {kParamNodeSites, " std::string sPropertyPath = 'Acquisition/Timing',",
       [](const TraceSite& s) { openAt<ParamNodeTrace>(s, std::string("Acquisition/Timing")); }},
      {kBoardConfigSites, " _mBoardConfig mapBoardConfig = {...}, int nBoardNo = 1,",
       [](const TraceSite& s) { openAt<BoardConfigTrace>(s, Record{}, 1); }},
      {kBoardConfigMapSites, " _mBoardConfig mapBoardConfig = {...},",
       [](const TraceSite& s) { openAt<BoardConfigMapTrace>(s, Record{}); }},
      {kPropertyPathSites, " std::string property_path = 'AI/Range',",
       [](const TraceSite& s) { openAt<PropertyPathTrace>(s, std::string("AI/Range")); }},
      {kCommandValueSites, " int nBoardNo = 1, int nCommandId = 7, int nVal = 0,",
       [](const TraceSite& s) { openAt<CommandValueTrace>(s, 1, 7, 0); }},
      {kCommandValuePtrSites, " int nBoardNo = 1, int nCommandId = 7, int* pVal = " + value + ",",
       [](const TraceSite& s) { openAt<CommandValuePtrTrace>(s, 1, 7, &g_value); }},
      {kCommandChannelSites, " int nBoardNo = 1, int nCommandId = 7, int nChannelNo = 3,",
       [](const TraceSite& s) { openAt<CommandChannelTrace>(s, 1, 7, 3); }},
      {kCommandAddressSites, " int nBoardNo = 1, int nCommandId = 7, void* pVal = " + kNullAddress + ",",
       [](const TraceSite& s) { openAt<CommandAddressTrace>(s, 1, 7, static_cast<void*>(nullptr)); }},
      {kBufferQuerySites, " int nBoardNo = 1, int bs = 0, int* pVal = *NA* (" + kNullAddress + "),",
       [](const TraceSite& s) { openAt<BufferQueryTrace>(s, 1, 0, static_cast<int*>(nullptr)); }},
      {kSampleValueCountSites, " int nBoardNo = 1, int* pVal = " + value + ",",
       [](const TraceSite& s) { openAt<SampleValueCountTrace>(s, 1, &g_value); }},
      {kCallbackQuerySites, " int nBoardNo = 1, uint64* val = " + big + ",",
       [](const TraceSite& s) { openAt<CallbackQueryTrace>(s, 1, &g_big); }},
      {kBufferCommitSites, " int nBoardNo = 1, int bs = 1, int nVal = 4096,",
       [](const TraceSite& s) { openAt<BufferCommitTrace>(s, 1, 1, 4096); }},
      {kCommandNotUsedSites, " int boardno = 1, int cmdid = 9, int notused = 0,",
       [](const TraceSite& s) { openAt<CommandNotUsedTrace>(s, 1, 9, 0); }},
      {kDiscretStateSites, " int boardno = 1, int cmdid = 9, int chn = 2,",
       [](const TraceSite& s) { openAt<DiscretStateTrace>(s, 1, 9, 2); }},
      {kIdLedOnSites, " int boardno = 1, int cmdid = 9, int ledcol = 3,",
       [](const TraceSite& s) { openAt<IdLedOnTrace>(s, 1, 9, 3); }},
      {kIdLedOffSites, " int boardno = 1, int cmdid = 9, int val = 0,",
       [](const TraceSite& s) { openAt<IdLedOffTrace>(s, 1, 9, 0); }},
      {kDiscretGroup32Sites, " int boardno = 1, int cmdid = 9, int val = 0xFFFFFFFF,",
       [](const TraceSite& s) { openAt<DiscretGroup32Trace>(s, 1, 9, -1); }},
      {kCallbackSetSites, " int nBoardNo = 1, uint64 val = 0x00007F00DEADBEEF,",
       [](const TraceSite& s) { openAt<CallbackSetTrace>(s, 1, std::uint64_t{0x7F00DEADBEEFull}); }},
      {kFreeSamplesCallbackSites, " int boardno = 1, int samplestofree = 512,",
       [](const TraceSite& s) { openAt<FreeSamplesCallbackTrace>(s, 1, 512); }},
      {kSampleCount64Sites, " int nBoardNo = 1, int bs = 0, uint64* pVal64 = " + big + ",",
       [](const TraceSite& s) { openAt<SampleCount64Trace>(s, 1, 0, &g_big); }},
      {kSampleValuePointerSites, " int nBoardNo = 1, uint64* pVal64 = *NA* (" + kNullAddress + "),",
       [](const TraceSite& s) { openAt<SampleValuePointerTrace>(s, 1, static_cast<std::uint64_t*>(nullptr)); }},
  });
}

// Covers channel properties, EEPROM access, XML merging and check results. XML nodes appear by
// name without quotes, and three cases are told apart: a named node prints its name, a null name
// prints *NA* and an empty name prints nothing before the comma.
TEST_F(CommandSignatures, ChannelPropertiesEepromAndChecksRenderTheirSampleCalls) {
  const std::string a = hexAddress(fakeAddress(0xA0));
  // Character pointers put their text in single quotes before the address, unlike a std::string,
  // which shows the quoted text with no address.
  const std::string item = "'Range' (" + hexAddress(g_item) + ")";
  const std::string value = "-4 (" + hexAddress(&g_value) + ")";
  // The quoted part stops after five bytes although the array holds six, because the EEPROM data
  // row passes a length of 5. The address is still that of the whole array.
  const std::string eeprom = "'<E2P>' (" + hexAddress(g_eeprom) + ")";
  // Unsigned clock arguments are expected as eight hex digits, so the 400 of the stream write row
  // becomes 0x00000190, while plain int arguments such as the board number stay decimal.
  expectCatalogue({
      {kLimitMonitorAdcSites, " int nBoardNo = 1, int nChannelNo = 2, int ePolarity = 0, int* RawADC = " + value + ",",
       [](const TraceSite& s) { openAt<LimitMonitorAdcTrace>(s, 1, 2, 0, &g_value); }},
      {kLimitMonitorLimitSites,
       " int nBoardNo = 1, int nChannelNo = 2, int ePolarity = 1, int* LimLow = *NA* (" + kNullAddress +
           "), int* LimHigh = " + value + ",",
       [](const TraceSite& s) { openAt<LimitMonitorLimitTrace>(s, 1, 2, 1, static_cast<int*>(nullptr), &g_value); }},
      {kAiChannelSetterSites, " int nBoardNo = 1, int nChannelNo = 2, BOARD_AI_CHANNEL_PROP AiChnProp = {...},",
       [](const TraceSite& s) { openAt<AiChannelSetterTrace>(s, 1, 2, Record{}); }},
      {kAiItemGetterSites,
       " int nBoardNo = 1, int nChannelNo = 2, char* pcItem = " + item + ", std::string sval = 'x',",
       [](const TraceSite& s) { openAt<AiItemGetterTrace>(s, 1, 2, g_item, std::string("x")); }},
      {kAiValueGetterSites, " int nBoardNo = 1, int nChannelNo = 2, std::string sval = 'x',",
       [](const TraceSite& s) { openAt<AiValueGetterTrace>(s, 1, 2, std::string("x")); }},
      {kAiExcitationStepSites, " int nBoardNo = 1, int nChannelNo = 2,",
       [](const TraceSite& s) { openAt<AiExcitationStepTrace>(s, 1, 2); }},
      {kAiCheckGetterSites,
       " int Target.nNo = 1, int SubTarget.nNo = 2, const char* pcItem = *NA* (" + kNullAddress +
           "), std::string sval = '',",
       [](const TraceSite& s) {
         // Sets a null pointer beside an empty string to keep the two apart: the pointer gives
         // *NA* with the null address, the string gives a pair of quotes with nothing between.
         openAt<AiCheckGetterTrace>(s, 1, 2, static_cast<const char*>(nullptr), std::string());
       }},
      {kAiTestGetterSites, " int nTarget = 1, int nSubTarget = 2, std::string sval = 'ok',",
       [](const TraceSite& s) { openAt<AiTestGetterTrace>(s, 1, 2, std::string("ok")); }},
      {kAiTestSetterSites, " int BoardNo = 1, int ChannelNo = 2,",
       [](const TraceSite& s) { openAt<AiTestSetterTrace>(s, 1, 2); }},
      {kOffsetCompensationSetterSites, " int nBoardNo = 1, int nChannelNo = 2, char* string = " + item + ",",
       [](const TraceSite& s) { openAt<OffsetCompensationSetterTrace>(s, 1, 2, g_item); }},
      {kAiFeatureSites, " int nBoardNo = 1, int nChannelNo = 2, const char* szFeature = " + item + ",",
       [](const TraceSite& s) { openAt<AiFeatureTrace>(s, 1, 2, g_item); }},
      {kGenericSetterSites, " int nBoardNo = 1, int nChannelNo = 2,",
       [](const TraceSite& s) { openAt<GenericSetterTrace>(s, 1, 2); }},
      {kGenericGetterSites, " char* pcItem = " + item + ", std::string sval = '',",
       [](const TraceSite& s) { openAt<GenericGetterTrace>(s, g_item, std::string()); }},
      {kBoardCounterSetterSites, " int nBoardNo = 1, int nChannelNo = 2, BOARD_CNT_CHANNEL_PROP BdCntChnProp = {...},",
       [](const TraceSite& s) { openAt<BoardCounterSetterTrace>(s, 1, 2, Record{}); }},
      {kBdCntThresholdSites, " int nBoardNo = 1, int nChannelNo = 2, void* pEffThresHold = " + a + ",",
       [](const TraceSite& s) { openAt<BdCntThresholdTrace>(s, 1, 2, fakeAddress(0xA0)); }},
      {kEepromDataSites,
       " int nBoardNo = 1, int nFileSize = 5, char* pEepromData = " + eeprom +
           ", uint32 dwI2CClk = 0x00000064, char* BinStream = " + a + ",, size_t dwBinStreamSize = 6,",
       [](const TraceSite& s) {
         // The length travels with the pointer through traceBytes, which is what ends the text at
         // '<E2P>' without a terminator. The last argument is the full array size, so the line
         // shows 5 as file size and 6 as stream size. The clock of 100 becomes 0x00000064.
         openAt<EepromDataTrace>(s, 1, 5, traceBytes(g_eeprom, 5), 100u, fakeAddress(0xA0), sizeof g_eeprom);
       }},
      {kEepromHeaderSites,
       " int nBoardNo = 1, int* pFileSize =  (" + kNullAddress +
           "), uint32 dwI2CClk = 0x00000064, const char* BinStream = '<E2P>X' (" + hexAddress(g_eeprom) +
           "), size_t dwBinStreamSize = 6, std::string serial_number = 'SN1',",
       [](const TraceSite& s) {
         // Here a null int pointer leaves the value blank, which gives two spaces between the
         // equals sign and the bracket, where other rows have *NA*. All six bytes are passed this
         // time, so the X is part of the quoted text.
         openAt<EepromHeaderTrace>(s, 1, static_cast<int*>(nullptr), 100u, traceBytes(g_eeprom, sizeof g_eeprom),
                                   sizeof g_eeprom, std::string("SN1"));
       }},
      {kEepromStreamWriteSites, " int nBoardNo = 1, uint32 dwI2CClk = 0x00000190,",
       [](const TraceSite& s) { openAt<EepromStreamWriteTrace>(s, 1, 400u); }},
      {kEepromXmlSites, " int nBoardNo = 1, int eEEPromType = 2,",
       [](const TraceSite& s) { openAt<EepromXmlTrace>(s, 1, 2); }},
      {kEepromDestroySites, " int nBoardNo = 1, uint32 eEEPromType = 0x00000002,",
       [](const TraceSite& s) { openAt<EepromDestroyTrace>(s, 1, 2u); }},
      {kEepromRestoreSites, " int nBoardNo = 1, std::string backup_file_path = 'b.e2p',",
       [](const TraceSite& s) { openAt<EepromRestoreTrace>(s, 1, std::string("b.e2p")); }},
      {kDefaultBaseEEPromSites, " int board.getBoardId() = 2, bool bMatchVersion = true,",
       [](const TraceSite& s) { openAt<DefaultBaseEEPromTrace>(s, 2, true); }},
      {kZipStreamSites, " std::string pZipFileName = 'E2PromData.zip',",
       [](const TraceSite& s) { openAt<ZipStreamTrace>(s, std::string("E2PromData.zip")); }},
      {kExpandBlockSites, " pugi::xml_node pNode = Block,",
       [](const TraceSite& s) { openAt<ExpandBlockTrace>(s, Node{"Block"}); }},
      {kMergeAllSites, " xpugi::xml_element pGeneralNode = General, xpugi::xml_element pSubTypeNode = *NA*,",
       [](const TraceSite& s) { openAt<MergeAllTrace>(s, Node{"General"}, Node{nullptr}); }},
      {kMergeNodesSites, " xpugi::xml_element pBaseNode = Base, xpugi::xml_element pOverrideNode = ,",
       [](const TraceSite& s) { openAt<MergeNodesTrace>(s, Node{"Base"}, Node{""}); }},
      {kReplaceGeneralSites, " pugi::xml_node pResultNode = Result, pugi::xml_node pOverrideNode = Override,",
       [](const TraceSite& s) { openAt<ReplaceGeneralTrace>(s, Node{"Result"}, Node{"Override"}); }},
      {kHardwareCheckSetterSites,
       " int BrdNo = 1, int TargetNo = 2, std::string Target = 'ai', std::string Val = 'all',",
       [](const TraceSite& s) { openAt<HardwareCheckSetterTrace>(s, 1, 2, std::string("ai"), std::string("all")); }},
      {kCanCheckSetterSites, " int board_no = 1, int TargetNo = 2, std::string Target = 'can', std::string Val = '',",
       [](const TraceSite& s) { openAt<CanCheckSetterTrace>(s, 1, 2, std::string("can"), std::string()); }},
      {kCheckResultXmlSites, " int BrdNo = 1, int TargetNo = 2, int Target = 3,",
       [](const TraceSite& s) { openAt<CheckResultXmlTrace>(s, 1, 2, 3); }},
      {kDataTransferResultXmlSites, " int BrdNo = 1, int TargetNo = 2,",
       [](const TraceSite& s) { openAt<DataTransferResultXmlTrace>(s, 1, 2); }},
      {kBoardCommandTestSites, " int BrdNo = 1,", [](const TraceSite& s) { openAt<BoardCommandTestTrace>(s, 1); }},
      {kDataTransferAcquisitionSites,
       " vector<int> vBoards = {...}, Brd_Test pTestMaparr = " + a + ",, size_t time_out_sec = 30,",
       [](const TraceSite& s) {
         // The braces give the timeout the type std::size_t instead of int, to match the size_t in
         // its label. It prints as a plain decimal 30.
         openAt<DataTransferAcquisitionTrace>(s, Record{}, fakeAddress(0xA0), std::size_t{30});
       }},
  });
}

// A separate suite, so the self-test lists can be run or filtered apart from the command lists.
class SelfTestSignatures : public trace_test::SignatureCatalogueTest {};

// Channel 2 differs from the other values in its row, and the node ahead of it is named Step, so
// swapped arguments would show.
const CanStep g_canStep{2};
// The name contains spaces, which have to come through unchanged inside the quotes.
const CanTest g_canTest{"CAN loop 1"};
// Used by the row with a board number and by the one without; the name part of the text is the
// same in both.
const I2cTest g_i2cTest{"EEPROM"};
// In member order: 0x50 prints as 0x00000050, 0xA0 as 0x000000A0, the length as 2, 0xFF as
// 0x000000FF and the decimal 100 as 0x00000064.
const I2cStep g_i2cStep{0x50, 0xA0, 2, 0xFF, 100};

// Covers the executor, range, CAN, I2C, mode check and offset measurement lists. Most container
// arguments print as {...}, so in those rows the labels and their order carry the check.
TEST_F(SelfTestSignatures, EveryListRendersItsSampleCall) {
  const std::string a = hexAddress(fakeAddress(0xA0));
  const std::string value = "-4 (" + hexAddress(&g_value) + ")";
  // Some rows differ in little more than the type name before {...}, as the three-wire and offset
  // compensation lists do, so a copied row needs its label, site list and trace type changed
  // together.
  expectCatalogue({
      {kExecutorAvgAdminSites,
       " hwctestptrvec_t tstvec = {...}, bool bAPIBoard = true, AvgDataAcq_tag pAvgDataAcq = " + a + ",,",
       [](const TraceSite& s) { openAt<ExecutorAvgAdminTrace>(s, Record{}, true, fakeAddress(0xA0)); }},
      {kExecutorNextTestSites, " int boardno = 0, testtype_t checkblueprint = {...}, AVGDATAACQ DataAcq = {...},",
       [](const TraceSite& s) { openAt<ExecutorNextTestTrace>(s, 0, Record{}, Record{}); }},
      {kExecutorAcqPropsSites, " hwctestvec_t testvec = {...}, int boardno = 1,",
       [](const TraceSite& s) { openAt<ExecutorAcqPropsTrace>(s, Record{}, 1); }},
      {kExecutorAcquisitionSites, " hwctestvec_t testvec = {...}, std::vector<int> boardvec = {...},",
       [](const TraceSite& s) { openAt<ExecutorAcquisitionTrace>(s, Record{}, Record{}); }},
      {kExecutorBlockSizeSites,
       " hwctestvec_t testvec = {...}, int boardno = 1, int* pblocksize = " + value + ", int* pblockcount = *NA* (" +
           kNullAddress + "),",
       [](const TraceSite& s) {
         // One valid and one null pointer in the same call show that each is handled by itself:
         // the block size prints -4 with its address, the block count *NA* with the null address.
         openAt<ExecutorBlockSizeTrace>(s, Record{}, 1, &g_value, static_cast<int*>(nullptr));
       }},
      {kExecutorHwSettingsSites, " int boardno = 0, int chnno = 3, hwupdateneeded_tag hwupdateneeded = {...},",
       [](const TraceSite& s) { openAt<ExecutorHwSettingsTrace>(s, 0, 3, Record{}); }},
      {kExecutorRulesSites,
       " int boardno = 0, int chnno = 3, HWChecksAITestSetupRuleList rulelist = {...}, hwupdateneeded_tag "
       "hwupdateneeded = {...},",
       [](const TraceSite& s) { openAt<ExecutorRulesTrace>(s, 0, 3, Record{}, Record{}); }},
      {kExecutorTestcaseHardwareSites, " HWChecksAITestList::hwctestptrvec_t tcvec = {...},",
       [](const TraceSite& s) { openAt<ExecutorTestcaseHardwareTrace>(s, Record{}); }},
      {kHwCheckAppBoardsSites, " HWChecksAITestList testlist = {...}, vector<int> appboards_vec = {...},",
       [](const TraceSite& s) { openAt<HwCheckAppBoardsTrace>(s, Record{}, Record{}); }},
      {kTemperatureFromSensorSites, " int board_id = 1, std::string temperature_name = 'Board',",
       [](const TraceSite& s) { openAt<TemperatureFromSensorTrace>(s, 1, std::string("Board")); }},
      {kRangeTestMapSites, " HWChecksAITestList mapTestDefinition = {...}, int nBoardNo = 1, int nChannelNo = 2,",
       [](const TraceSite& s) { openAt<RangeTestMapTrace>(s, Record{}, 1, 2); }},
      {kRangeProcessingSites,
       " int nSamplesProcessed = 64, void* pDataAcq = " + a + ", void* pDataProc = " + a +
           ", void* fAcquisition = " + kNullAddress + ",",
       [](const TraceSite& s) {
         // Takes one pointer more than the plain processing row below, the pDataProc between the
         // other two. Acquisition and processing share an address here, so this row cannot reveal
         // those two being swapped.
         openAt<RangeProcessingTrace>(s, 64, fakeAddress(0xA0), fakeAddress(0xA0), static_cast<void*>(nullptr));
       }},
      {kProcessingSites, " int nSamplesProcessed = 64, void* pDataAcq = " + a + ", void* fAcquisition = " + a + ",",
       [](const TraceSite& s) { openAt<ProcessingTrace>(s, 64, fakeAddress(0xA0), fakeAddress(0xA0)); }},
      {kSetupRuleSites, " int boardno = 0, int chnno = 3,",
       [](const TraceSite& s) { openAt<SetupRuleTrace>(s, 0, 3); }},
      {kCanTestStepSites, " pugi::xml_node node = Step, int m_can_chan = 2,",
       [](const TraceSite& s) { openAt<CanTestStepTrace>(s, Node{"Step"}, g_canStep); }},
      {kCanTestSites, " int board_no = 1, std::string CAN_name = 'CAN loop 1',",
       [](const TraceSite& s) { openAt<CanTestTrace>(s, 1, g_canTest); }},
      {kCanTestCombineSites, " std::string CAN_name = 'CAN loop 1',",
       [](const TraceSite& s) { openAt<CanTestCombineTrace>(s, g_canTest); }},
      {kI2cTestSites, " int board_no = 1, std::string I2C_name = 'EEPROM',",
       [](const TraceSite& s) { openAt<I2cTestTrace>(s, 1, g_i2cTest); }},
      {kI2cTestCombineSites, " std::string I2C_name = 'EEPROM',",
       [](const TraceSite& s) { openAt<I2cTestCombineTrace>(s, g_i2cTest); }},
      {kI2cTestStepSites,
       " int board_no = 1, int I2C_addr = 0x00000050, int I2C_cmd = 0x000000A0, int I2C_cmdlen = 2, int I2C_resp = "
       "0x000000FF,"
       " int I2C_scl = 0x00000064,",
       [](const TraceSite& s) { openAt<I2cTestStepTrace>(s, 1, g_i2cStep); }},
      {kModeCheckResultSites, " int BoardNo = 1, int ChannelNo = 2, std::string sval = '',",
       [](const TraceSite& s) { openAt<ModeCheckResultTrace>(s, 1, 2, std::string()); }},
      {kModeCheckAppBoardsSites, " ModeChecksAITestList testlist = {...}, vector<int> appboards_vec = {...},",
       [](const TraceSite& s) { openAt<ModeCheckAppBoardsTrace>(s, Record{}, Record{}); }},
      {kModeCheckTestMapSites, " ModeChecksAITestList mapTestDefinition = {...}, int nBoardNo = 1, int nChannelNo = 2,",
       [](const TraceSite& s) { openAt<ModeCheckTestMapTrace>(s, Record{}, 1, 2); }},
      {kDynamicTestcaseDataSites, " listtype_t::hwctestptrvec_t filteredvec = {...},",
       [](const TraceSite& s) { openAt<DynamicTestcaseDataTrace>(s, Record{}); }},
      {kSelfCalEepromSites, " int nBoardNo = 1, int chnno = 2,",
       [](const TraceSite& s) { openAt<SelfCalEepromTrace>(s, 1, 2); }},
      {kGainErrorSites,
       " HWChecksAITestTest ptst = " + a + ",, HWChecksAITestList::hwctestptrvec_t meas_results = {...},",
       [](const TraceSite& s) { openAt<GainErrorTrace>(s, fakeAddress(0xA0), Record{}); }},
      {kThreeWireAppBoardsSites,
       " ThreeWireOffsetMeasurementTestList testlist = {...}, vector<int> appboards_vec = {...},",
       [](const TraceSite& s) { openAt<ThreeWireAppBoardsTrace>(s, Record{}, Record{}); }},
      {kThreeWireTestMapSites, " ThreeWireOffsetMeasurementTestList hwc_testlist = {...},",
       [](const TraceSite& s) { openAt<ThreeWireTestMapTrace>(s, Record{}); }},
      {kOffsetCompensationAppBoardsSites,
       " OffsetCompensationMeasurementTestList testlist = {...}, vector<int> appboards_vec = {...},",
       [](const TraceSite& s) { openAt<OffsetCompensationAppBoardsTrace>(s, Record{}, Record{}); }},
      {kOffsetCompensationTestMapSites, " OffsetCompensationMeasurementTestList hwc_testlist = {...},",
       [](const TraceSite& s) { openAt<OffsetCompensationTestMapTrace>(s, Record{}); }},
  });
}

// Pins down that a trace refers to the caller's object and does not copy its fields on opening.
// Such an object therefore has to outlive the trace, and a log line shows the fields as they are
// when its text is built.
TEST_F(SelfTestSignatures, TestFieldsAreReadWhenTheEntryTextIsBuilt) {
  // The level has to be set before the traces are opened. At this level opening them writes
  // nothing, so the first text recorded is the one for message a.
  setLevel(LogOnError);
  // Five different values, so that a field read from the wrong place cannot pass for the right
  // one. The command length starts at 3.
  I2cStep step{1, 2, 3, 4, 5};
  // Declared outside the inner block, like the step, so both objects are still alive when the
  // traces are destroyed.
  TestCase testCase{0, 0, {{"1 V"}}};
  {
    // Built directly and not through openAt, because the trace must stay open across the
    // assignments that follow. The function name is borrowed from the first site of the list.
    I2cTestStepTrace trace(getDevLogger(), 4, __FILE__, __LINE__, kI2cTestStepSites[0].function, 0, step);
    // Takes a pointer where the trace above takes the object itself, so both ways of referring to
    // the caller's data are covered.
    ChannelOffsetTestTrace offset(getDevLogger(), 4, __FILE__, __LINE__, kChannelOffsetTestSites[0].function,
                                  &testCase);
    // Falls between opening and the first log call. Had the field been copied on opening, the text
    // would still say 3.
    step.I2C_cmdlen = 9;
    // Also changes the length of the string, from "1 V" to "100 mV", which may make it move its
    // storage; the trace has to go through the string object to find the new text.
    testCase.ChannelInfo.Range.sRange = "100 mV";
    // The order of the two log calls fixes the indexes used below: a is text 0 and b is text 1.
    KORVA_TRACE_LOG(trace, LogOnError, "a");
    KORVA_TRACE_LOG(offset, LogOnError, "b");
  }
  // Fetched after the inner block has closed, so whatever the traces write on destruction is
  // included.
  const auto t = texts();
  // Two of the four texts are the messages and the other two come after them. The assertion is
  // fatal because the checks below index into the result.
  ASSERT_EQ(t.size(), 4u);
  // The comma is part of the search text, so 9 cannot match the start of a longer number.
  EXPECT_NE(t[0].find(" int I2C_cmdlen = 9,"), std::string::npos) << t[0];
  // Runs on past the argument to the closing bracket and the message, which proves that the range
  // is the last argument and that the list is placed in front of the logged text.
  EXPECT_NE(t[1].find(" std::string TestCase->ChannelInfo.Range.sRange = '100 mV',) : b"), std::string::npos) << t[1];
}

}  // namespace
