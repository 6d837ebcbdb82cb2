/*
 * Checks the rendered argument lists of the linearization table and interpolation point traces by
 * running sample calls through the shared catalogue check.
 */
#include <gtest/gtest.h>

#include <string>

#include "signature_catalogue.h"
#include "signatures/LinearizationSignatures.h"

namespace {

using namespace korva_trace;
using trace_test::openAt;

class LinearizationSignatures : public trace_test::SignatureCatalogueTest {};

// A null pPoints prints as the plain zero address, without *NA*.
TEST_F(LinearizationSignatures, EveryListRendersItsSampleCall) {
  expectCatalogue({
      {kLinTableBoardSites, " int nBoardNo = 2,", [](const TraceSite& s) { openAt<LinTableBoardTrace>(s, 2); }},
      {kInterpolPointsSites, " int nBoardNo = 1, int nHWChannel = 5, int* pPoints = 0x0000000000000000,",
       [](const TraceSite& s) { openAt<InterpolPointsTrace>(s, 1, 5, nullptr); }},
  });
}

}  // namespace
