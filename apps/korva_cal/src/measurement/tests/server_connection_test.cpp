// The measurement's ties to the server without a device library bound, as
// before the system opens: its lines reach "CAL_LOG", the scan descriptor
// read through the binding gives no entries and says why, and a CAN job
// reading through `KorvaAccess` changes no record.
#include "server_connection.h"

#include <gtest/gtest.h>

#include "cal_log.h"
#include "korva_cal/korva_access.h"
#include "meas_results.h"
#include "measurement_job.h"

namespace korva_cal {
namespace {

TEST(ServerConnection, WithoutALibraryNothingIsReadAndTheReasonIsLogged) {
  korva_cal_test::CalLog log;
  calLog()("WARNING: a line of the measurement");
  EXPECT_EQ(log.find("WARNING: a line of the measurement").size(), 1u);

  ScanDescriptorReader reader(boundScanDescriptorCalls(), calLog());
  EXPECT_TRUE(reader.readScanDescriptor(0).empty());
  EXPECT_EQ(log.find("Cannot get ScanDescriptor from API").size(), 1u);

  auto results = std::make_shared<MeasResults>();
  results->access().channelResults("CANFD0").lastFrame.Id = 0x42;
  KorvaCalCANFDJob job(std::make_shared<KorvaAccessFrames>(std::make_shared<KorvaAccess>()), 0, {0}, results, calLog());
  job.evaluate({}, 0, 0);
  EXPECT_EQ(results->resultText("CANFD0", "LASTFRAME"), "MSG:42, DLEN:00, DATA:");
}

}  // namespace
}  // namespace korva_cal
