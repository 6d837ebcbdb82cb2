// The host tests' simulated four-channel 67xx AO board, opened: the
// fixture of the generator, calibration and discrete tests.
#pragma once
#include "sim_support.h"
#include "vmpxi_api_codes.h"

namespace korva_host {

class OpenAo67xxBoard : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(loggerSection("LogOnError") +
                       simulatedBoards({"<KEY BaseModel='02000040' BaseVersion='01000' ConModel='FFFFFFFF' "
                                        "FeatureSet='00000000'/><EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"},
                                       simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"})));
    skipSimulatedWaits();
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  }
};

}  // namespace korva_host
