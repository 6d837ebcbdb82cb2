#include <cstdint>
#include <string>

#include "TraceValueUnit.h"
#include "signature_catalogue.h"
#include "signatures/ApiEntrySignatures.h"
#include "signatures/CanFilterCalSignatures.h"
#include "signatures/PropertyHandlerSignatures.h"
#include "signatures/TedsAccessSignatures.h"

namespace {

using namespace korva_trace;
using trace_test::fakeAddress;
using trace_test::hexAddress;
using trace_test::kNullAddress;
using trace_test::openAt;

using trace_test::Node;
struct CanBackend {
  int m_board_id;
};
struct CanRecord {
  int a;
};

const CanBackend g_backend{3};
int g_realCount = 4;
std::uint32_t g_gain = 0x80000000u;
float g_span = 0.5f;
const char* const g_rateText = "1 kHz";

class CanFilterCalSignatures : public trace_test::SignatureCatalogueTest {};

TEST_F(CanFilterCalSignatures, EveryListRendersItsSampleCall) {
  const std::string frames = hexAddress(fakeAddress(0xF0));
  const std::string count = "4 (" + hexAddress(&g_realCount) + ")";
  const std::string exc = hexAddress(fakeAddress(0xE0));
  expectCatalogue({
      {kCanBaudRateSites, " uint32 wanted_baud_rate = 500000,",
       [](const TraceSite& s) { openAt<CanBaudRateTrace>(s, 500000u); }},
      {kCanReadFramesNgSites,
       " int m_board_id = 3, PBOARD_CAN_FD_FRAME_NG pCanFrames = " + frames +
           ",, int nMaxFrameCount = 10, int* nRealFrameCount = " + count + ",",
       [](const TraceSite& s) { openAt<CanReadFramesNgTrace>(s, g_backend, fakeAddress(0xF0), 10, &g_realCount); }},
      {kCanReadFramesSites,
       " int m_board_id = 3, PBOARD_CAN_FRAME pCanFrames = " + frames +
           ",, int nMaxFrameCount = 10, int* nRealFrameCount = *NA* (" + kNullAddress + "),",
       [](const TraceSite& s) {
         openAt<CanReadFramesTrace>(s, g_backend, fakeAddress(0xF0), 10, static_cast<int*>(nullptr));
       }},
      {kCanBufferFreeFramesSites, " uint32 buffer_idx = 1,",
       [](const TraceSite& s) { openAt<CanBufferFreeFramesTrace>(s, 1u); }},
      {kCanChannelSites, " int chn = 2,", [](const TraceSite& s) { openAt<CanChannelTrace>(s, 2); }},
      {kCanFdReadFramesSites,
       " int m_board_id = 3, PBOARD_CAN_FD_FRAME pCanFrames = " + frames +
           ",, int nMaxFrameCount = 1, int* nRealFrameCount = " + count + ",",
       [](const TraceSite& s) { openAt<CanFdReadFramesTrace>(s, g_backend, fakeAddress(0xF0), 1, &g_realCount); }},
      {kCanChannelPropertySites, " int chn = 0, tagBOARD_CAN_FD_PARAM prop = {...},",
       [](const TraceSite& s) { openAt<CanChannelPropertyTrace>(s, 0, CanRecord{}); }},
      {kCanPostUpdateSites, " int channel = 1,", [](const TraceSite& s) { openAt<CanPostUpdateTrace>(s, 1); }},
      {kCanWriteFramesSites, " uint32 nFrameCount = 16,",
       [](const TraceSite& s) { openAt<CanWriteFramesTrace>(s, 16u); }},
      {kSyncOutDividerSites, " float wanted_frequency = 10.000000,",
       [](const TraceSite& s) { openAt<SyncOutDividerTrace>(s, 10.0f); }},
      {kResistorNodeSites, " int boardno = 1, int channelno = 2, _sValNode pValnode = " + exc + ",,",
       [](const TraceSite& s) { openAt<ResistorNodeTrace>(s, 1, 2, fakeAddress(0xE0)); }},
      {kBridgeResValueNodeSites,
       " int boardno = 1, VALUEUNIT value = {Val = 350.000000; Unit = 0x00030000},  _sValNode pValnode = " + exc + ",,",
       [](const TraceSite& s) {
         openAt<BridgeResValueNodeTrace>(s, 1, VALUEUNIT{350.0f, 0x30000u}, fakeAddress(0xE0));
       }},
      {kFilterNodeSites, " int nBoardNo = 1, int nChannelNo = 2, _sValNode pValNode = " + exc + ",,",
       [](const TraceSite& s) { openAt<FilterNodeTrace>(s, 1, 2, fakeAddress(0xE0)); }},
      {kDualDacValuesSites,
       " int boardno = 1, int channelno = 2, ExcVals dac_a = " + exc + ",, ExcVals dac_b = " + kNullAddress +
           ",, int* TableTag_a =  (" + kNullAddress + "), int* TableTag_b =  (" + hexAddress(&g_realCount) + "),",
       [](const TraceSite& s) {
         openAt<DualDacValuesTrace>(s, 1, 2, fakeAddress(0xE0), static_cast<void*>(nullptr), static_cast<int*>(nullptr),
                                    &g_realCount);
       }},
      {kDualDacVoltageSites,
       " int boardno = 1, int channelno = 2, Scalar excvu = {...}, bool current_given = false, ExcVals dacout_a = " +
           exc + ",, ExcVals dacout_b = " + exc + ",,",
       [](const TraceSite& s) {
         openAt<DualDacVoltageTrace>(s, 1, 2, CanRecord{}, std::uint8_t{2}, fakeAddress(0xE0), fakeAddress(0xE0));
       }},
      {kDualDacCurrentSites,
       " int boardno = 1, int channelno = 2, Scalar excvu = {...}, bool voltage_given = true, ExcVals dacout_a = " +
           exc + ",, ExcVals dacout_b = " + exc + ",,",
       [](const TraceSite& s) {
         openAt<DualDacCurrentTrace>(s, 1, 2, CanRecord{}, true, fakeAddress(0xE0), fakeAddress(0xE0));
       }},
      {kCalValueWindowSites, " pugi::xml_node basenode = *NA*, float val = 2.500000,",
       [](const TraceSite& s) { openAt<CalValueWindowTrace>(s, Node{nullptr}, 2.5f); }},
      {kCalculateDacSites, " int boardno = 1, int channelno = 2, Scalar excvu = {...}, ExcVals dac = " + exc + ",,",
       [](const TraceSite& s) { openAt<CalculateDacTrace>(s, 1, 2, CanRecord{}, fakeAddress(0xE0)); }},
      {kExcitationCalculatorCalDataSites,
       " int channelno = 2, Scalar excvu = {...}, ExcVals upperExc = {...}, ExcVals lowerExc = {...}, int* TagTarget = "
       " (" +
           kNullAddress + "),",
       [](const TraceSite& s) {
         openAt<ExcitationCalculatorCalDataTrace>(s, 2, CanRecord{}, CanRecord{}, CanRecord{},
                                                  static_cast<int*>(nullptr));
       }},
      {kPtp4lSetupSites, " int ptp_mode = 1, int board_no = 0,",
       [](const TraceSite& s) { openAt<Ptp4lSetupTrace>(s, 1, 0); }},
      {kIirFilterParamsSites,
       " uint32 type = 0x0000000A, uint32 characteristic = 2, int order = 4, float freq.f_low = 100.100000,"
       " float samplingrate = 48000.000000,",
       [](const TraceSite& s) { openAt<IirFilterParamsTrace>(s, 10u, 2u, 4, 100.1, 48000.0); }},
      {kIirBypassSites, " int brdno = 1, int chnno = 2,", [](const TraceSite& s) { openAt<IirBypassTrace>(s, 1, 2); }},
      {kIirUpdateSites, " int BrdNo = 1, int ChNo = 2, uint32 filter_characteristic = 0x00000003,",
       [](const TraceSite& s) { openAt<IirUpdateTrace>(s, 1, 2, 3u); }},
      {kIirRegisterSetSites, " int brd_no = 1, int chn_no = 2,",
       [](const TraceSite& s) { openAt<IirRegisterSetTrace>(s, 1, 2); }},
      {kFirWriterSites, " int board_no = 1, int channelno = 2,",
       [](const TraceSite& s) { openAt<FirWriterTrace>(s, 1, 2); }},
      {kGainRegisterValueSites,
       " int nBoardNo = 1, float desiredGain = 1.250000, uint32* gain_register_value = -2147483648 (" +
           hexAddress(&g_gain) + "),",
       [](const TraceSite& s) { openAt<GainRegisterValueTrace>(s, 1, 1.25f, &g_gain); }},
      {kGainOffsetRegisterSites,
       " int board_no = 1, int static_cast<int>(chn_no) = 7, uint32 gain_register_value = 0x80000000,"
       " uint32 offset_register_value = 0xFFFFFFFF,",
       [](const TraceSite& s) { openAt<GainOffsetRegisterTrace>(s, 1, std::uint8_t{7}, 0x80000000u, 0xFFFFFFFFu); }},
      {kModeOffsetSites,
       " BOARD_AI_CHANNEL_PROP channel = {...}, float (float)dOffset = 100.099998, float (float)lfOffsetV = -0.500000,",
       [](const TraceSite& s) { openAt<ModeOffsetTrace>(s, CanRecord{}, 100.1, -0.5); }},
      {kCalPointRangeSites, " int nBoardNo = 1, int nChannelNo = 2, int RID = 3,",
       [](const TraceSite& s) { openAt<CalPointRangeTrace>(s, 1, 2, 3); }},
      {kPolynomialCoefficientsSites, " int nBoardNo = 1, int SRID = 5,",
       [](const TraceSite& s) { openAt<PolynomialCoefficientsTrace>(s, 1, 5); }},
      {kCalPointSampleRateSites, " int nBoardNo = 1, int nChannelNo = 2, int SRID = 5,",
       [](const TraceSite& s) { openAt<CalPointSampleRateTrace>(s, 1, 2, 5); }},
      {kCalPointConnectorSites, " int board = 0, int channel = 31,",
       [](const TraceSite& s) { openAt<CalPointConnectorTrace>(s, 0, 31); }},
  });
}

TEST_F(CanFilterCalSignatures, BackEndBoardIsReadWhenTheEntryTextIsBuilt) {
  setLevel(LogOnError);
  CanBackend backend{1};
  {
    CanReadFramesTrace trace(getDevLogger(), 3, __FILE__, __LINE__, kCanReadFramesSites[0].function, backend,
                             static_cast<void*>(nullptr), 0, static_cast<int*>(nullptr));
    backend.m_board_id = 12;
    KORVA_TRACE_LOG(trace, LogOnError, "late");
  }
  EXPECT_EQ(texts().at(0).substr(0, 63), "Entering can::CANBackendKorva::readFrames( int m_board_id = 12,");
}

TEST_F(CanFilterCalSignatures, MessagesWithValuesUseTheItemForms) {
  TraceLineBuffer message("Failed to setup Filter: ");
  appendItem<TraceValueUnit<"VALUEUNIT vu">>(message, VALUEUNIT{1.5f, 0x00011003u});
  appendItem<TraceString<"std::string sval">>(message, std::string("abc"));
  EXPECT_EQ(message.getText(),
            "Failed to setup Filter:  VALUEUNIT vu = {Val = 1.500000; Unit = 0x00011003},  std::string sval = 'abc',");
}

class PropertyHandlerSignatures : public trace_test::SignatureCatalogueTest {};

TEST_F(PropertyHandlerSignatures, EveryListRendersItsSampleCall) {
  const std::string connection = hexAddress(fakeAddress(0xC0FFEE));
  const std::string value = "'1 kHz' (" + hexAddress(g_rateText) + ")";
  expectCatalogue({
      {kTedsConnectionSites, " IfTEDSHWConnection connection = " + connection + ",,",
       [](const TraceSite& s) { openAt<TedsConnectionTrace>(s, fakeAddress(0xC0FFEE)); }},
      {kTedsIoPortsSites, " IfTEDSHWConnection connection = " + connection + ",, IOPortsData ports = {...},",
       [](const TraceSite& s) { openAt<TedsIoPortsTrace>(s, fakeAddress(0xC0FFEE), CanRecord{}); }},
      {kTedsRomCodeSites, " IfTEDSHWConnection connection = " + connection + ",, rompagedata_t romcode_vec = {...},",
       [](const TraceSite& s) { openAt<TedsRomCodeTrace>(s, fakeAddress(0xC0FFEE), CanRecord{}); }},
      {kTedsWritePageSites,
       " IfTEDSHWConnection connection = " + connection +
           ",, int regionidx = 1, int pageno = 2, rompagedata_t pagedata = {...},",
       [](const TraceSite& s) { openAt<TedsWritePageTrace>(s, fakeAddress(0xC0FFEE), 1, 2, CanRecord{}); }},
      {kTedsWriteRegionSites,
       " IfTEDSHWConnection connection = " + connection + ",, int memregion_idx = 0, memorydata_t memdata = {...},",
       [](const TraceSite& s) { openAt<TedsWriteRegionTrace>(s, fakeAddress(0xC0FFEE), 0, CanRecord{}); }},
      {kTedsApplicationPageSites,
       " IfTEDSHWConnection connection = " + connection +
           ",, IfTEDSData& TEDSData = {...}, int regionidx = 3, rompagedata_t& rompage = {...},",
       [](const TraceSite& s) {
         openAt<TedsApplicationPageTrace>(s, fakeAddress(0xC0FFEE), CanRecord{}, 3, CanRecord{});
       }},
      {kTedsMemorySites, " IfTEDSHWConnection connection = " + connection + ",, memorydata_t memdata = {...},",
       [](const TraceSite& s) { openAt<TedsMemoryTrace>(s, fakeAddress(0xC0FFEE), CanRecord{}); }},
      {kTedsReadPageSites,
       " IfTEDSHWConnection connection = " + connection +
           ",, IfTEDSData& TEDSData = {...}, int regionidx = 3, int pageno = 4, rompagedata_t& rompage = {...},",
       [](const TraceSite& s) { openAt<TedsReadPageTrace>(s, fakeAddress(0xC0FFEE), CanRecord{}, 3, 4, CanRecord{}); }},
      {kAcqGetterSites, " int nBoardNo = 1, int nTargetNo = 0, std::string sval = '',",
       [](const TraceSite& s) { openAt<AcqGetterTrace>(s, 1, 0, std::string()); }},
      {kAcqSetterSites, " int nBoardNo = 1, int nTargetNo = 0, BOARD_ACQUISITION_PROP BrdAcqProp = {...},",
       [](const TraceSite& s) { openAt<AcqSetterTrace>(s, 1, 0, CanRecord{}); }},
      {kAnalogResolutionSites, " int nBoardNo = 1, int nTargetNo = 0, uint32 resolution = -1, int bs = 0,",
       [](const TraceSite& s) { openAt<AnalogResolutionTrace>(s, 1, 0, 0xFFFFFFFFu, 0); }},
      {kIntSigSetterSites, " int nBoardNo = 1, int nTargetNo = 2, BOARD_INT_SIG_PROP BrdIntSigProp = {...},",
       [](const TraceSite& s) { openAt<IntSigSetterTrace>(s, 1, 2, CanRecord{}); }},
      {kSigRouteGetterSites,
       " int Target.nNo = 1, int SubTarget.nNo = 3, const char* pcTarget = " + value + ", std::string sval = 'x',",
       [](const TraceSite& s) { openAt<SigRouteGetterTrace>(s, 1, 3, g_rateText, std::string("x")); }},
      {kAdcDelayForRateSites,
       " int nBoardNo = 1, float fSR = 1000.000000, int* nADCDelay = 4 (" + hexAddress(&g_realCount) + "),",
       [](const TraceSite& s) { openAt<AdcDelayForRateTrace>(s, 1, 1000.0f, &g_realCount); }},
      {kStringSetterSites, " int nBoardNo = 1, int nChannelNo = 2, const char* String = " + value + ",",
       [](const TraceSite& s) { openAt<StringSetterTrace>(s, 1, 2, g_rateText); }},
      {kAdcDelaySites, " int nBoardNo = 1, int* nADCDelay = *NA* (" + kNullAddress + "),",
       [](const TraceSite& s) { openAt<AdcDelayTrace>(s, 1, static_cast<int*>(nullptr)); }},
      {kAdcFeaturesNodeSites, " int nBoardNo = 1, float fSR = 51200.000000,",
       [](const TraceSite& s) { openAt<AdcFeaturesNodeTrace>(s, 1, 51200.0f); }},
      {kSampleRateSetterSites,
       " int nBoardNo = 1, int nTargetNo = 0, ANALOG_DATA_ACQUISITION_PARAMETER BrdAcqProp = {...},",
       [](const TraceSite& s) { openAt<SampleRateSetterTrace>(s, 1, 0, CanRecord{}); }},
      {kStringGetterSites, " int nBoardNo = 1, int nChannelNo = 2, std::string sval = '10 V',",
       [](const TraceSite& s) { openAt<StringGetterTrace>(s, 1, 2, std::string("10 V")); }},
      {kExternalFilterGetterSites, " int nBoardNo = 1, int nTargetNo = 0,",
       [](const TraceSite& s) { openAt<ExternalFilterGetterTrace>(s, 1, 0); }},
      {kSigRouteSetterSites, " int nBoardNo = 1, int nTargetNo = 5, BOARD_SIG_ROUTE_PROP BrdRouteProp = {...},",
       [](const TraceSite& s) { openAt<SigRouteSetterTrace>(s, 1, 5, CanRecord{}); }},
      {kExternalFilterSetterSites, " int nBoardNo = 1, int nTargetNo = 0, const char* pcVal = " + value + ",",
       [](const TraceSite& s) { openAt<ExternalFilterSetterTrace>(s, 1, 0, g_rateText); }},
      {kTargetItemVarSites, " std::string Target = 'ai', std::string Item = 'Range', std::string Var = '',",
       [](const TraceSite& s) {
         openAt<TargetItemVarTrace>(s, std::string("ai"), std::string("Range"), std::string());
       }},
      {kGetParamI32Sites, " int nBoardNo = 0, UNKNOWN COMMAND (0x7fff0001),  int* pVal = " + kNullAddress + ",,",
       [](const TraceSite& s) { openAt<GetParamI32Trace>(s, 0, 0x7FFF0001u, static_cast<int*>(nullptr)); }},
      {kTargetItemLenSites,
       " std::string Target = 'ai', std::string Item = 'Range', int* Len = 4 (" + hexAddress(&g_realCount) + "),",
       [](const TraceSite& s) {
         openAt<TargetItemLenTrace>(s, std::string("ai"), std::string("Range"), &g_realCount);
       }},
      {kInternalReadCanSites,
       " int nBoardNo = 1, PBOARD_CAN_FRAME pCanFrames = " + kNullAddress +
           ",, int nMaxFrameCount = 8, int* nRealFrameCount = *NA* (" + kNullAddress + "),",
       [](const TraceSite& s) {
         openAt<InternalReadCanTrace>(s, 1, static_cast<void*>(nullptr), 8, static_cast<int*>(nullptr));
       }},
      {kInternalReadCanNgSites,
       " int nBoardNo = 1, PBOARD_CAN_FD_FRAME_NG pCanFrames = " + kNullAddress +
           ",, int nMaxFrameCount = 8, int* nRealFrameCount = 4 (" + hexAddress(&g_realCount) + "),",
       [](const TraceSite& s) { openAt<InternalReadCanNgTrace>(s, 1, static_cast<void*>(nullptr), 8, &g_realCount); }},
      {kSwFlushUartSites, " int boardno = 1, int chn_no = 0, uint32 to_ms = -1,",
       [](const TraceSite& s) { openAt<SwFlushUartTrace>(s, 1, 0, 0xFFFFFFFFu); }},
      {kReadUartLineSites, " int nBoardNo = 1, uint32 to_ms = 100, std::string sLine = '$GPGGA',",
       [](const TraceSite& s) { openAt<ReadUartLineTrace>(s, 1, 100u, std::string("$GPGGA")); }},
      {kApiConfigSetSites,
       " int tgt.nNo = 0, int stgt.nNo = 1, const char* pcTarget = " + value + ", const char* sval = *NA* (" +
           kNullAddress + "),",
       [](const TraceSite& s) { openAt<ApiConfigSetTrace>(s, 0, 1, g_rateText, static_cast<const char*>(nullptr)); }},
      {kSystemVersionsSites, " int Item = 2, int SubItem = 3, std::string sval = '',",
       [](const TraceSite& s) { openAt<SystemVersionsTrace>(s, 2, 3, std::string()); }},
      {kApiConfigGetSites,
       " int tgt.nNo = 0, int stgt.nNo = 1, const char* pcTarget = " + value + ", std::string sval = 'v',",
       [](const TraceSite& s) { openAt<ApiConfigGetTrace>(s, 0, 1, g_rateText, std::string("v")); }},
      {kSimCommandSites, " const char* cmd = " + value + ", const char* mode = " + value + ",",
       [](const TraceSite& s) { openAt<SimCommandTrace>(s, g_rateText, g_rateText); }},
      {kBackgroundAvgAcqSites, " uint64 consumablesamples = -1, void* pDataAcq = " + connection + ",",
       [](const TraceSite& s) { openAt<BackgroundAvgAcqTrace>(s, ~std::uint64_t{0}, fakeAddress(0xC0FFEE)); }},
      {kBoardBufferInfoSites, " int nBoardNo = 1, BufferInfo* pBufferInfo = " + connection + ",,",
       [](const TraceSite& s) { openAt<BoardBufferInfoTrace>(s, 1, fakeAddress(0xC0FFEE)); }},
      {kPumpOtherBoardsSites, " vector<int> vOtherBoards = {...},",
       [](const TraceSite& s) { openAt<PumpOtherBoardsTrace>(s, CanRecord{}); }},
      {kBackgroundAcqErrorSites, " int nBoardNo = 1, int nErrorCode = 100008,",
       [](const TraceSite& s) { openAt<BackgroundAcqErrorTrace>(s, 1, 100008); }},
      {kAfSpanForRateSites,
       " int nBoardNo = 1, float fSR = 1000.000000, float* pAFSpan = 0.500000 (" + hexAddress(&g_span) + "),",
       [](const TraceSite& s) { openAt<AfSpanForRateTrace>(s, 1, 1000.0f, &g_span); }},
  });
}

}  // namespace
