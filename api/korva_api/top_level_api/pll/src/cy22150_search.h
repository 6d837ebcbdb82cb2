// The divider search and register values of the CY22150, apart from the
// board so that tests and the benchmark reach them.
#pragma once
#include <array>
#include <cstdint>
#include <utility>

#include "PllAccess.h"

namespace pll {

inline constexpr double kCy22150Reference = 12800000.0;

// The nine {register, value} pairs in their write order.
using Cy22150Registers = std::array<std::pair<std::uint8_t, std::uint8_t>, 9>;

struct Cy22150Choice {
  PllValues values;
  std::uint32_t plldivider = 0;
  double actualRate = 0.0;
};

// The best synthesiser setting for a wanted rate W at over-clock factor k:
// the FPGA divider from 2048 down, the post divider from its highest down,
// Q upwards, the rounded-up P before the rounded-down one; the smallest
// output not below the needed one wins, the first exact one at once. False
// when no candidate meets the chip's limits.
bool searchCy22150(double wantedRate, std::uint32_t overClock, Cy22150Choice& choice);
// The same search candidate by candidate, without skipping the post
// dividers whose VCO lies out of range (the benchmark's baseline).
bool searchCy22150Plain(double wantedRate, std::uint32_t overClock, Cy22150Choice& choice);

// 100010 for a P the registers cannot hold (1024 or more).
int calcRegisters_CY22150(const PllValues& values, Cy22150Registers* registers);

}  // namespace pll
