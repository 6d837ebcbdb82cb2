// The text form of a CAN bit-timing parameter set: formatting, parsing and
// the texts a parse refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "CANBitTiming.h"

namespace {

// n / 1000 as the parser forms it: the integer step count divided in single
// precision.
float bitTimingThousandths(int32_t n) { return static_cast<float>(n) / 1000.0f; }

void expectBitTiming(const CANBitTiming& t, float samplePoint, int32_t prescaler, int32_t btl, int32_t tseg1,
                     int32_t tseg2, const std::string& text) {
  EXPECT_EQ(t.SamplePoint, samplePoint) << text;
  EXPECT_EQ(t.Prescaler, prescaler) << text;
  EXPECT_EQ(t.BTL, btl) << text;
  EXPECT_EQ(t.TSeg1, tseg1) << text;
  EXPECT_EQ(t.TSeg2, tseg2) << text;
}

TEST(CANBitTimingText, FormatsAndParsesBack) {
  const CANBitTiming timing{0.875f, 4, 16, 13, 2};
  const std::string plain = formatCANBitTimingXML(timing, false);
  const std::string withPrescaler = formatCANBitTimingXML(timing, true);
  EXPECT_EQ(plain,
            "<?xml version=\"1.0\"?><CANBitTimingParameters SamplePoint=\"87.50\" BTL=\"16\" TSeg1=\"13\" "
            "TSeg2=\"2\"/>");
  EXPECT_EQ(withPrescaler,
            "<?xml version=\"1.0\"?><CANBitTimingParameters SamplePoint=\"87.50\" BTL=\"16\" TSeg1=\"13\" "
            "TSeg2=\"2\" Prescaler=\"4\"/>");
  EXPECT_EQ(formatCANBitTimingXML({0.8f, -1, 10, 5, 4}, true),
            "<?xml version=\"1.0\"?><CANBitTimingParameters SamplePoint=\"80.00\" BTL=\"10\" TSeg1=\"5\" "
            "TSeg2=\"4\" Prescaler=\"-1\"/>");

  CANBitTiming parsed{1.0f, 9, 9, 9, 9};
  ASSERT_TRUE(parseCANBitTimingXML(plain.c_str(), parsed));
  expectBitTiming(parsed, bitTimingThousandths(875), 0, 16, 13, 2, plain);
  ASSERT_TRUE(parseCANBitTimingXML(withPrescaler.c_str(), parsed));
  expectBitTiming(parsed, bitTimingThousandths(875), 4, 16, 13, 2, withPrescaler);
}

struct BitTimingParseCase {
  const char* attributes;  // of <CANBitTimingParameters .../>
  bool accepted;
  float samplePoint = 0.0f;
  int32_t prescaler = 0;
  int32_t tseg1 = 13;
};

TEST(CANBitTimingText, ParsesOnlyCompleteSets) {
  const std::string rest = " BTL='16' TSeg2='2'";
  const BitTimingParseCase cases[] = {
      {"SamplePoint='80' TSeg1='13'", true, bitTimingThousandths(800)},
      {"SamplePoint='80.04' TSeg1='13'", true, bitTimingThousandths(800)},
      {"SamplePoint='80.05' TSeg1='13'", true, bitTimingThousandths(801)},
      {"SamplePoint='87.5' TSeg1='13'", true, bitTimingThousandths(875)},
      {"SamplePoint='87.56' TSeg1='13'", true, bitTimingThousandths(876)},
      {"SamplePoint='87.5' TSeg1='+13'", true, bitTimingThousandths(875)},
      {"SamplePoint='87.5' TSeg1='-3' Prescaler='7'", true, bitTimingThousandths(875), 7, -3},
      {"SamplePoint='87.5%' TSeg1='13'", false},
      {"SamplePoint='' TSeg1='13'", false},
      {"SamplePoint=' 87.5' TSeg1='13'", false},
      {"SamplePoint='nan' TSeg1='13'", false},
      {"TSeg1='13'", false},
      {"SamplePoint='87.5' TSeg1='13.0'", false},
      {"SamplePoint='87.5' TSeg1=''", false},
      {"SamplePoint='87.5' TSeg1='+-13'", false},
      {"SamplePoint='87.5' TSeg1='2147483648'", false},
      {"SamplePoint='87.5' TSeg1='13' Prescaler=''", false},
  };
  for (const BitTimingParseCase& c : cases) {
    const std::string text = std::string("<CANBitTimingParameters ") + c.attributes + rest + "/>";
    CANBitTiming parsed{0.5f, 9, 9, 9, 9};
    ASSERT_EQ(parseCANBitTimingXML(text.c_str(), parsed), c.accepted) << text;
    if (c.accepted) {
      expectBitTiming(parsed, c.samplePoint, c.prescaler, 16, c.tseg1, 2, text);
    } else {
      expectBitTiming(parsed, 0.5f, 9, 9, 9, 9, text);  // the caller's record stays as it was
    }
  }
  CANBitTiming untouched{0.5f, 9, 9, 9, 9};
  for (const char* text : {"<canbittimingparameters SamplePoint='87.5' BTL='16' TSeg1='13' TSeg2='2'/>",
                           "<CANBitTimingParameters SamplePoint='87.5'", "", "<a/>"}) {
    EXPECT_FALSE(parseCANBitTimingXML(text, untouched)) << text;
  }
  EXPECT_FALSE(parseCANBitTimingXML(nullptr, untouched));
  expectBitTiming(untouched, 0.5f, 9, 9, 9, 9, "refused texts");
}

}  // namespace
