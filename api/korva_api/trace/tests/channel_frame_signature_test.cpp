#include <cstdint>
#include <string>

#include "signature_catalogue.h"
#include "signatures/ChannelFrameSignatures.h"

namespace {

using namespace korva_trace;
using trace_test::fakeAddress;
using trace_test::hexAddress;
using trace_test::kNullAddress;
using trace_test::Node;
using trace_test::openAt;

struct FrameRecord {
  int a;
};

std::uint8_t g_changeFlag = 1;
float g_stored = 2.5f;
const char* const g_path = "AI/Range";

class ChannelFrameSignatures : public trace_test::SignatureCatalogueTest {};

TEST_F(ChannelFrameSignatures, EveryListRendersItsSampleCall) {
  const std::string flag = "1 (" + hexAddress(&g_changeFlag) + ")";
  const std::string stored = "2.500000 (" + hexAddress(&g_stored) + ")";
  const std::string path = "'AI/Range' (" + hexAddress(g_path) + ")";
  const std::string node = hexAddress(fakeAddress(0xC0));
  const auto record = [](const char* decl) {
    return " int nBoardNo = 1, int nChannelNo = 2, " + std::string(decl) + " = {...},";
  };
  expectCatalogue({
      {kChannelFloatAdjustSites,
       " uint8* pChangeFlag = " + flag + ", float* pTarget = " + stored +
           ", float fValueToSet = 4.000000, Property rProp = {...},",
       [](const TraceSite& s) { openAt<ChannelFloatAdjustTrace>(s, &g_changeFlag, &g_stored, 4.0f, FrameRecord{}); }},
      // A null change flag and target print "*NA*".
      {kChannelFloatLowerSites,
       " uint8* pChangeFlag = *NA* (" + kNullAddress + "), float* pTarget = *NA* (" + kNullAddress +
           "), float fValueToSet = 3.000000, Property rProp = {...}, uint32 bAllowZero = 0x00000001,",
       [](const TraceSite& s) {
         openAt<ChannelFloatLowerTrace>(s, static_cast<std::uint8_t*>(nullptr), static_cast<float*>(nullptr), 3.0f,
                                        FrameRecord{}, 1u);
       }},
      {kXmlNodeEqualBoardSites,
       " int board_no = 0, const char* node_path = " + path + ", float val = 1.500000, _sValNode* val_node = " + node +
           ",,",
       [](const TraceSite& s) { openAt<XmlNodeEqualBoardTrace>(s, 0, g_path, 1.5f, fakeAddress(0xC0)); }},
      {kXmlNodeEqualNodeSites,
       " pugi::xml_node pParentNode = Ranges, const char* node_path = " + path +
           ", float val = 1.500000, _sValNode* val_node = " + kNullAddress + ",,",
       [](const TraceSite& s) {
         openAt<XmlNodeEqualNodeTrace>(s, Node{"Ranges"}, g_path, 1.5f, static_cast<const void*>(nullptr));
       }},
      {kDiRecordSetterSites, record("BOARD_DI_CHANNEL_PROP DiChnProp"),
       [](const TraceSite& s) { openAt<DiRecordSetterTrace>(s, 1, 2, FrameRecord{}); }},
      {kCntRecordSetterSites, record("BOARD_CNT_CHANNEL_PROP CntChnProp"),
       [](const TraceSite& s) { openAt<CntRecordSetterTrace>(s, 1, 2, FrameRecord{}); }},
      {kCanRecordSetterSites, record("BOARD_CAN_CHANNEL_PROP_EX CanChnProp"),
       [](const TraceSite& s) { openAt<CanRecordSetterTrace>(s, 1, 2, FrameRecord{}); }},
      {kCanFdRecordSetterSites, record("BOARD_CANFD_CHANNEL_PROP_EX CanFDChnProp"),
       [](const TraceSite& s) { openAt<CanFdRecordSetterTrace>(s, 1, 2, FrameRecord{}); }},
      {kUartRecordSetterSites, record("tagBOARD_UART_CHANNEL_PROP_EX ChnProp"),
       [](const TraceSite& s) { openAt<UartRecordSetterTrace>(s, 1, 2, FrameRecord{}); }},
  });
}

}  // namespace
