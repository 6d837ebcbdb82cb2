#include <cstdint>
#include <string>
#include <vector>

#include "signature_catalogue.h"
#include "signatures/ClockingSignatures.h"
#include "signatures/PropertyReaderSignatures.h"

namespace {

using namespace korva_trace;
using trace_test::fakeAddress;
using trace_test::hexAddress;
using trace_test::kNullAddress;
using trace_test::openAt;

// Stand-ins with the shape the traces rely on.
using trace_test::Node;
struct PllDevice {
  int m_board_no;
};
struct PllValues {
  int p, q;
};

double g_realRate = 48000.125;
PllValues g_pllValues{};
const PllDevice g_device{6};
const char* const g_mode = "Voltage";
const char* const g_key = "GGA";
bool pllLookup(float, char*) { return false; }

class ClockingSignatures : public trace_test::SignatureCatalogueTest {};

TEST_F(ClockingSignatures, EveryListRendersItsSampleCall) {
  const std::string rate = hexAddress(&g_realRate);
  const std::string values = hexAddress(&g_pllValues);
  const std::string board = hexAddress(fakeAddress(0xB0A4D));
  expectCatalogue({
      {kWantedSamplingRateSites, " float wanted_sampling_rate = 1000.000000,",
       [](const TraceSite& s) { openAt<WantedSamplingRateTrace>(s, 1000.0f); }},
      {kBoardWantedSamplingRateSites, " int board_no = 2, float wanted_sampling_rate = 1000.000000,",
       [](const TraceSite& s) { openAt<BoardWantedSamplingRateTrace>(s, 2, 1000.0f); }},
      {kAcqSrcDivSites, " int boardno = 1, int plldivider = 4,",
       [](const TraceSite& s) { openAt<AcqSrcDivTrace>(s, 1, 4); }},
      {kAdcModeSites, " uint32 adc_mode = -1,", [](const TraceSite& s) { openAt<AdcModeTrace>(s, 0xFFFFFFFFu); }},
      {kInitFunctionSites, " std::string init_function_name = 'initKorva_43xx_ACC',",
       [](const TraceSite& s) { openAt<InitFunctionTrace>(s, std::string("initKorva_43xx_ACC")); }},
      {kMcuReadDataSites, " uint32 start_address = 0x08000000, size_t data_len = 256,",
       [](const TraceSite& s) { openAt<McuReadDataTrace>(s, 0x08000000u, std::size_t{256}); }},
      {kMcuSendAddressSites, " uint32 address = 0x1FFF0000,",
       [](const TraceSite& s) { openAt<McuSendAddressTrace>(s, 0x1FFF0000u); }},
      {kMcuWriteDataBlockSites, " uint32 start_address = 0x08004000, size_t data.size() = 0,",
       [](const TraceSite& s) { openAt<McuWriteDataBlockTrace>(s, 0x08004000u, std::vector<std::uint8_t>{}.size()); }},
      {kMcuSendCommandSites, " uint32 command = 0x00000031,",
       [](const TraceSite& s) { openAt<McuSendCommandTrace>(s, 0x31u); }},
      {kMcuWriteDataSites, " uint32 start_address = 0x08000100,",
       [](const TraceSite& s) { openAt<McuWriteDataTrace>(s, 0x08000100u); }},
      {kMcuResetSites, " uint32 static_cast<uint32>(boot_mode) = 0x00000001,",
       [](const TraceSite& s) { openAt<McuResetTrace>(s, 1u); }},
      {kI2cReadByteSites, " uint32 dev_addr = 0x0A, uint32 clk = 0x00000064,",
       [](const TraceSite& s) { openAt<I2cReadByteTrace>(s, std::uint8_t{0x0A}, 100u); }},
      {kI2cCommandSites, " uint32 dev_addr = 0x50, uint32 clk = 0x00000064, uint32 command = 0xFF,",
       [](const TraceSite& s) { openAt<I2cCommandTrace>(s, std::uint8_t{0x50}, 100u, std::uint8_t{0xFF}); }},
      {kI2cCommandByteSites,
       " uint32 dev_addr = 0x50, uint32 clk = 0x00000064, uint32 command = 0x01, uint32 byte_value = 0x00,",
       [](const TraceSite& s) {
         openAt<I2cCommandByteTrace>(s, std::uint8_t{0x50}, 100u, std::uint8_t{1}, std::uint8_t{0});
       }},
      {kPllDeviceCalcSites,
       " int m_board_no = 6, float WantedSR = 100.099998, float* pRealSamplerate = 48000.125000 (" + rate +
           "), PLL_VALUES pPLLValues = " + values + ",,",
       [](const TraceSite& s) { openAt<PllDeviceCalcTrace>(s, g_device, 100.1f, &g_realRate, &g_pllValues); }},
      {kPllDeviceSampleRateSites, " int m_board_no = 6,",
       [](const TraceSite& s) { openAt<PllDeviceSampleRateTrace>(s, g_device); }},
      {kPllSampleRateSites, " int nBoardNo = 2, PllValues PLLValues = {...},",
       [](const TraceSite& s) { openAt<PllSampleRateTrace>(s, 2, g_pllValues); }},
      {kPllCalcSites,
       " int nBoardNo = 2, float WantedSR = 100.100000, float* pRealSamplerate = 48000.125000 (" + rate +
           "), PllValues pPLLValues = " + values + ",, int* plldivider = *NA* (" + kNullAddress + "),",
       [](const TraceSite& s) {
         openAt<PllCalcTrace>(s, 2, 100.1, &g_realRate, &g_pllValues, static_cast<int*>(nullptr));
       }},
      {kScanDescriptorUpdateSites, " void* korva = " + board + ",",
       [](const TraceSite& s) { openAt<ScanDescriptorUpdateTrace>(s, fakeAddress(0xB0A4D)); }},
  });
}

TEST_F(ClockingSignatures, PllBoardNumberIsReadWhenTheEntryTextIsBuilt) {
  setLevel(LogOnError);
  PllDevice device{1};
  {
    PllDeviceSampleRateTrace trace(getDevLogger(), 3, __FILE__, __LINE__, kPllDeviceSampleRateSites[0].function,
                                   device);
    device.m_board_no = 9;
    KORVA_TRACE_LOG(trace, LogOnError, "late");
  }
  EXPECT_EQ(texts().at(0), "Entering pll::PLL_CY22150_Device::setSampleRate( int m_board_no = 9,) : late");
}

TEST_F(ClockingSignatures, PropertyReadersRenderTheirSampleCalls) {
  const std::string bd = hexAddress(fakeAddress(0xBD));
  const std::string mode = "'Voltage' (" + hexAddress(g_mode) + ")";
  const std::string key = "'GGA' (" + hexAddress(g_key) + ")";
  const std::string lookup = hexAddress(reinterpret_cast<const void*>(&pllLookup));
  expectCatalogue({
      {kProcessNodeSites, " pugi::xml_node pNode = Channel, void* pBd = " + bd + ", int nChannelNo = 3,",
       [](const TraceSite& s) { openAt<ProcessNodeTrace>(s, Node{"Channel"}, fakeAddress(0xBD), 3); }},
      {kElementsSites, " IDElementVec& Elm = {...}, pugi::xml_node pNode = *NA*,",
       [](const TraceSite& s) { openAt<ElementsTrace>(s, 0, Node{nullptr}); }},
      {kElementsLookupSites,
       " IDElementVec& Elm = {...}, pugi::xml_node pNode = Range, uint32 dwContext = 0x00010000,"
       " (funcp) fpFloatStringLookup LookupFunction = " +
           lookup + ",,",
       [](const TraceSite& s) { openAt<ElementsLookupTrace>(s, 0, Node{"Range"}, 0x10000u, &pllLookup); }},
      {kNamedElementsSites, " NamedElement& Elm = {...}, pugi::xml_node pNode = ,",
       [](const TraceSite& s) { openAt<NamedElementsTrace>(s, 0, Node{""}); }},
      {kAcqControlReaderSites, " pugi::xml_node pNode = AcqCtrl, void* pBd = " + bd + ", int nBoardRole = 1,",
       [](const TraceSite& s) { openAt<AcqControlReaderTrace>(s, Node{"AcqCtrl"}, fakeAddress(0xBD), 1); }},
      {kNodeBoardSites, " pugi::xml_node pNode = Timing, void* pBd = " + bd + ",",
       [](const TraceSite& s) { openAt<NodeBoardTrace>(s, Node{"Timing"}, fakeAddress(0xBD)); }},
      {kBoardFeatureChannelsSites,
       " pugi::xml_node pNode = AI, void* pBd = " + bd + ", uint32 nChannelType = 0x00000002,",
       [](const TraceSite& s) { openAt<BoardFeatureChannelsTrace>(s, Node{"AI"}, fakeAddress(0xBD), 2u); }},
      {kChannelModeReaderSites,
       " pugi::xml_node pNode = Range, void* pBd = " + bd + ", int nChannelNo = 0, const char* szModeName = " + mode +
           ",",
       [](const TraceSite& s) { openAt<ChannelModeReaderTrace>(s, Node{"Range"}, fakeAddress(0xBD), 0, g_mode); }},
      {kGenericAiReaderSites,
       " pugi::xml_node pNode = Range, void* pBd = " + bd +
           ", int nChannelNo = 0, const char* nPassThroughParameter = *NA* (" + kNullAddress + "),",
       [](const TraceSite& s) {
         openAt<GenericAiReaderTrace>(s, Node{"Range"}, fakeAddress(0xBD), 0, static_cast<const char*>(nullptr));
       }},
      {kChannelSectionReaderSites, " pugi::xml_node pNode = AI, void* pBd = " + bd + ", int nIndex = 4,",
       [](const TraceSite& s) { openAt<ChannelSectionReaderTrace>(s, Node{"AI"}, fakeAddress(0xBD), 4); }},
      {kAiModeReaderSites, " pugi::xml_node pNode = Mode, void* pBd = " + bd + ", int channel_id = 5,",
       [](const TraceSite& s) { openAt<AiModeReaderTrace>(s, Node{"Mode"}, fakeAddress(0xBD), 5); }},
      {kChannelReaderSites, " pugi::xml_node pNode = Used, void* pBd = " + bd + ", int nChannelNo = 1,",
       [](const TraceSite& s) { openAt<ChannelReaderTrace>(s, Node{"Used"}, fakeAddress(0xBD), 1); }},
      {kChannelSectionPassThroughSites,
       " pugi::xml_node pNode = CAN, void* pBd = " + bd + ", int nIndex = 2, int nPassThroughParameter = 7,",
       [](const TraceSite& s) { openAt<ChannelSectionPassThroughTrace>(s, Node{"CAN"}, fakeAddress(0xBD), 2, 7); }},
      {kNmeaMessageReaderSites,
       " pugi::xml_node pNode = NMEA, void* pBd = " + bd + ", int nChannelNo = 0, const char* szModeName = " + mode +
           ", const char* Key = " + key + ", uint32 usedmasked = 0x00000004,",
       [](const TraceSite& s) {
         openAt<NmeaMessageReaderTrace>(s, Node{"NMEA"}, fakeAddress(0xBD), 0, g_mode, g_key, 4u);
       }},
      {kNmeaUpdateRateReaderSites,
       " pugi::xml_node pNode = NMEA, void* pBd = " + bd + ", int nChannelNo = 0, const char* szModeName = " + mode +
           ", const char* Key = " + key + ",",
       [](const TraceSite& s) {
         openAt<NmeaUpdateRateReaderTrace>(s, Node{"NMEA"}, fakeAddress(0xBD), 0, g_mode, g_key);
       }},
      {kSignalSourcesSites, " pugi::xml_node xml_node = Signal, void* board_prop = " + kNullAddress + ",",
       [](const TraceSite& s) { openAt<SignalSourcesTrace>(s, Node{"Signal"}, static_cast<void*>(nullptr)); }},
      {kSignalThresholdRetriggerSites,
       " pugi::xml_node xml_node = Signal, void* board_prop = " + bd + ", const char* mode_name = " + mode + ",",
       [](const TraceSite& s) { openAt<SignalThresholdRetriggerTrace>(s, Node{"Signal"}, fakeAddress(0xBD), g_mode); }},
  });
}

}  // namespace
