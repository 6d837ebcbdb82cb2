// The argument lists of the counter threshold calibration render their
// sample calls.
#include <string>

#include "signature_catalogue.h"
#include "signatures/CounterThresholdSignatures.h"

namespace {

using namespace korva_trace;
using trace_test::hexAddress;
using trace_test::kNullAddress;
using trace_test::openAt;

// A global, so that the lambdas can reach it without a capture and its address is the same in text
// and call.
int g_thresholdCode = 2000;

// Gives the calibration lists their own suite on top of the shared fixture.
class CounterThresholdSignatures : public trace_test::SignatureCatalogueTest {};

TEST_F(CounterThresholdSignatures, EveryListRendersItsSampleCall) {
  // Value first, then the address it was read from.
  const std::string code = "2000 (" + hexAddress(&g_thresholdCode) + ")";
  // A null int pointer has no value to read, so *NA* takes its place.
  const std::string none = "*NA* (" + kNullAddress + ")";
  expectCatalogue({
      {kCntThresholdCalSites,
       " int nBoardNo = 1, int nChannelNo = 2, float Threshold = 5.000000, float ReTrigger = 2.500000, "
       "int* DACThreshold = " +
           code + ", int* DACReTrigger = " + none + ",",
       [](const TraceSite& s) {
         // The second output is null while the first is valid, so a null in one position must not
         // affect the other. Floats print six decimals: 2.5f becomes 2.500000.
         openAt<CntThresholdCalTrace>(s, 1, 2, 5.0f, 2.5f, &g_thresholdCode, static_cast<int*>(nullptr));
       }},
      {kDaccThresholdCalSites,
       " int nBoardNo = 0, int nChannelNo = 1, float Range = 10.000000, float Threshold_volt = 7.500000, "
       "float ReTrigger_volt = 2.500000, int* DACThreshold = " +
           code + ", int* DACReTrigger = " + code + ",",
       [](const TraceSite& s) {
         // Both outputs point to the same variable, so their texts are equal and only the labels
         // tell them apart.
         openAt<DaccThresholdCalTrace>(s, 0, 1, 10.0f, 7.5f, 2.5f, &g_thresholdCode, &g_thresholdCode);
       }},
  });
}

}  // namespace
