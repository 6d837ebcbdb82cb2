// The exhaustive divider search of the CY22150 and its register values.
#include "cy22150_search.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ApiErrorCodes.h"
#include "ApiLog.h"

namespace pll {
namespace {

// Finds the P, Q, post divider and FPGA divider n that bring the reference closest to a wanted
// rate from above, and packs the chip's share into register bytes. search walks the dividers and
// hands each Q to tryQ, which keeps the best candidate so far in one SearchState. Both public
// searches run this template and differ in the work they skip, not in the choice they return.
// calcRegisters_CY22150 stands apart and relies on the ranges the search keeps: P from 8, Q from 2
// to 129.
constexpr double kMinOutput = 10000000.0;
constexpr double kMinVco = 100000000.0;
constexpr double kMaxVco = 400000000.0;

struct SearchState {
  double best = static_cast<double>(std::numeric_limits<float>::max());
  bool found = false;
  Cy22150Choice choice;
};

// Tries both P of one Q; true once an exact candidate is held.
inline bool tryQ(double h, std::uint32_t n, std::uint32_t d, double ratio, std::uint32_t q, SearchState& s) {
  const double qc = q * ratio;
  // The floor mostly lands below h and is skipped. It counts when rounding lifts a whole product
  // just above its integer, so that the ceiling overshoots by one.
  const double candidates[2] = {std::ceil(qc), std::floor(qc)};
  for (double raw : candidates) {
    const double p = std::clamp(raw, 8.0, 1023.0);
    const double f = kCy22150Reference * p / q / d;
    if (f < h || f < kMinOutput) continue;
    const double vco = kCy22150Reference / q * p;
    if (vco >= kMinVco && vco <= kMaxVco && f - h < s.best) {
      s.best = f - h;
      s.found = true;
      s.choice.values = {static_cast<std::uint32_t>(p), q, d, 0.0};
      s.choice.plldivider = n;
      if (s.best == 0.0) return true;
    }
  }
  return false;
}

template <bool Pruned>
bool search(double wantedRate, std::uint32_t overClock, Cy22150Choice& choice) {
  const double c = overClock * wantedRate;
  SearchState s;
  for (std::uint32_t n = 2048; n >= 2; --n) {
    const double h = n * c;
    if (h < kMinOutput) continue;
    // The VCO limit decides here: at the smallest h of 10 MHz it gives 40, the other two 655 and
    // 127.
    const double highest =
        std::min({std::floor(kCy22150Reference / h * 1023 * 0.5) + 1, std::trunc(400000000.0 / h), 127.0});
    double lowest = std::floor(kCy22150Reference / h * 8 / 129);
    if (lowest < 1) lowest = 4;
    for (double dd = highest; dd >= lowest; dd -= 1) {
      const auto d = static_cast<std::uint32_t>(dd);
      if constexpr (Pruned) {
        // Every candidate's VCO lies within f_ref / Q (at most f_ref / 2) of
        // h x d; below the VCO range even then, the post divider offers
        // nothing, and the ones below it less still.
        if (h * d + kCy22150Reference / 2 + 1.0 < kMinVco) break;
      }
      const double ratio = h * d / kCy22150Reference;
      const double qLow = std::max(2.0, std::floor(8 / ratio));
      const double qHigh = std::min(129.0, std::floor(1023 / ratio) + 1);
      for (double qq = qLow; qq <= qHigh; qq += 1) {
        // The plain search runs on after an exact hit, yet keeps it: best is then 0 and the strict
        // comparison in tryQ lets no later candidate replace it.
        if (tryQ(h, n, d, ratio, static_cast<std::uint32_t>(qq), s) && Pruned) {
          n = 1;  // the first exact candidate stands
          break;
        }
      }
      // Leaves the post dividers; the outer --n then makes 0 and ends that loop too. The choice
      // already holds its own copy of n.
      if (n == 1) break;
    }
  }
  if (!s.found) return false;
  PllValues& v = s.choice.values;
  v.PllClk = kCy22150Reference * v.P / v.Q / v.PDiv;
  s.choice.actualRate = v.PllClk / (static_cast<double>(overClock) * s.choice.plldivider);
  choice = s.choice;
  return true;
}

}  // namespace

bool searchCy22150(double wantedRate, std::uint32_t overClock, Cy22150Choice& choice) {
  return search<true>(wantedRate, overClock, choice);
}

bool searchCy22150Plain(double wantedRate, std::uint32_t overClock, Cy22150Choice& choice) {
  return search<false>(wantedRate, overClock, choice);
}

int calcRegisters_CY22150(const PllValues& values, Cy22150Registers* registers) {
  if (!registers) return ERR_PARAM_INVALID;
  if (values.P >= 1024) {
    KORVA_LOG(LogDeveloperDebug, "Invalid P-Factor uint32 PLLValues.P = {},", values.P);
    return ERR_INTERNAL_ERROR;
  }
  const std::uint32_t po = values.P & 1u;
  // P is stored as its half less 4 plus a parity bit: 156 gives 74 (0x4A) and parity 0, 1023 gives
  // 507 and parity 1.
  const std::uint32_t pb = (values.P - po) / 2 - 4;
  std::uint8_t pump = 0xC0;
  if (values.P >= 800) {
    pump = 0xD0;
  } else if (values.P >= 640) {
    pump = 0xCC;
  } else if (values.P >= 480) {
    pump = 0xC8;
  } else if (values.P >= 45) {
    pump = 0xC4;
  }
  *registers = {{{0x09, 0x11},
                 {0x0C, static_cast<std::uint8_t>(values.PDiv & 0x7F)},
                 {0x40, static_cast<std::uint8_t>(pump | ((pb >> 8) & 3))},
                 {0x41, static_cast<std::uint8_t>(pb & 0xFF)},
                 {0x42, static_cast<std::uint8_t>((po << 7) | (values.Q - 2))},
                 {0x44, 0x3F},
                 {0x45, 0xF3},
                 {0x46, 0xFF},
                 {0x12, 0x20}}};
  return 0;
}

}  // namespace pll
