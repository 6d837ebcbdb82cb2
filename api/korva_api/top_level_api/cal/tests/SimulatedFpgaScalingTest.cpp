// The FPGA linear scaling of a simulated 4130 LV in the assembled library,
// started in-process: the board's own name and base firmware (0) choose
// the plain gain format, and the register pair of a scaling channel reads
// back from the board's BAR 1.
#include <gtest/gtest.h>

#include <cstdint>

#include "ApiErrorCodes.h"
#include "BoardRegisters.h"
#include "FpgaLinearScaling.h"
#include "simulated_library.h"

namespace {

using SimulatedFpgaScaling = korva_test::SimulatedLibraryFixture;

TEST_F(SimulatedFpgaScaling, ThePlainFormatAndTheRegisterPairOfChannel3) {
  std::uint32_t gain = 0;
  // Plain: 2 x 524287 = 1048574; 40 x 524287 exceeds the 24-bit mantissa.
  EXPECT_EQ(fpga_linear_scaling::determineGainRegisterVal(0, 2.0f, &gain), ERR_NONE);
  EXPECT_EQ(gain, 0x000FFFFEu);
  std::uint32_t limited = 0;
  EXPECT_EQ(fpga_linear_scaling::determineGainRegisterVal(0, 40.0f, &limited), ERROR_AI_RANGE_NOT_VALID);
  EXPECT_EQ(limited, 0x00FFFFFFu);

  // -4194303.5 steps: magnitude 0x3FFFFF, inverted in 23 bits, bit 23 set.
  const std::uint32_t offset = fpga_linear_scaling::determineOffsetRegisterVal(-4194303.5f);
  EXPECT_EQ(offset, 0xC00000u);
  EXPECT_EQ(fpga_linear_scaling::writeFPGAGainOffsetRegister(0, 3, gain, offset), ERR_NONE);
  EXPECT_EQ(RtReadRegister(0, 1, 0x11C), 0x000FFFFEu);
  EXPECT_EQ(RtReadRegister(0, 1, 0x118), 0xC00000u);
}

}  // namespace
