// The CY22150 divider search and register values against the table an
// independent search made (cy22150_reference.py beside this file).
#include "cy22150_search.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks both searches and the register packing against a text table, then one register set and
// the charge pump bands by hand. readTable turns each line into a TableRow; the first test runs
// every row through both searches and feeds each choice found to calcRegisters_CY22150. A row
// marked none expects the search to fail, and its divider fields stay 0.
struct TableRow {
  std::string line;
  double rate = 0;
  std::uint32_t overClock = 0;
  bool none = false;
  std::uint32_t n = 0, d = 0, q = 0, p = 0;
  double clock = 0, actual = 0;
  unsigned r40 = 0, r41 = 0, r42 = 0;
};

std::vector<TableRow> readTable() {
  // A file that cannot be opened yields no rows rather than an error; the row count check in the
  // test catches that.
  std::ifstream in(KORVA_CY22150_TABLE);
  std::vector<TableRow> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    TableRow row;
    row.line = line;
    std::string rate, word;
    fields >> rate >> row.overClock >> word;
    row.rate = std::strtod(rate.c_str(), nullptr);
    // The third column is either the word none or already the FPGA divider, which is why it is
    // read as text first.
    if (word == "none") {
      row.none = true;
    } else {
      row.n = static_cast<std::uint32_t>(std::stoul(word));
      std::string clock, actual, r40, r41, r42;
      fields >> row.d >> row.q >> row.p >> clock >> actual >> r40 >> r41 >> r42;
      row.clock = std::strtod(clock.c_str(), nullptr);
      row.actual = std::strtod(actual.c_str(), nullptr);
      // The register columns are hexadecimal, with or without a 0x prefix.
      row.r40 = static_cast<unsigned>(std::stoul(r40, nullptr, 16));
      row.r41 = static_cast<unsigned>(std::stoul(r41, nullptr, 16));
      row.r42 = static_cast<unsigned>(std::stoul(r42, nullptr, 16));
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(Cy22150SearchTest, BothSearchesMeetTheIndependentTable) {
  const std::vector<TableRow> rows = readTable();
  ASSERT_GE(rows.size(), 5u) << KORVA_CY22150_TABLE;
  for (const TableRow& row : rows) {
    SCOPED_TRACE(row.line);
    for (auto search : {&pll::searchCy22150, &pll::searchCy22150Plain}) {
      pll::Cy22150Choice choice;
      const bool found = search(row.rate, row.overClock, choice);
      // Has to be an ASSERT: after a miss the choice holds only defaults, and comparing those
      // would bury the real failure.
      ASSERT_EQ(found, !row.none);
      if (row.none) continue;
      EXPECT_EQ(choice.plldivider, row.n);
      EXPECT_EQ(choice.values.PDiv, row.d);
      EXPECT_EQ(choice.values.Q, row.q);
      EXPECT_EQ(choice.values.P, row.p);
      // Compared without tolerance, so even a reordered multiplication or division in the search
      // that changes the last bit shows up here.
      EXPECT_EQ(choice.values.PllClk, row.clock);
      EXPECT_EQ(choice.actualRate, row.actual);
      pll::Cy22150Registers regs{};
      ASSERT_EQ(pll::calcRegisters_CY22150(choice.values, &regs), 0);
      // Entries 2 to 4 are registers 0x40, 0x41 and 0x42, which carry P, the charge pump and Q. Of
      // the rest only 0x0C varies, with the post divider.
      EXPECT_EQ(regs[2].second, row.r40);
      EXPECT_EQ(regs[3].second, row.r41);
      EXPECT_EQ(regs[4].second, row.r42);
    }
  }
}

TEST(Cy22150SearchTest, RegisterSetOfTenKilohertz) {
  pll::Cy22150Registers regs{};
  // 12.8 MHz x 156 / 5 / 4 is 99.84 MHz. Half of 156 less 4 is 0x4A, 5 less 2 is 0x03, and an even
  // P leaves bit 7 of 0x42 clear.
  ASSERT_EQ(pll::calcRegisters_CY22150({156, 5, 4, 99840000.0}, &regs), 0);
  const pll::Cy22150Registers expected{{{0x09, 0x11},
                                        {0x0C, 0x04},
                                        {0x40, 0xC4},
                                        {0x41, 0x4A},
                                        {0x42, 0x03},
                                        {0x44, 0x3F},
                                        {0x45, 0xF3},
                                        {0x46, 0xFF},
                                        {0x12, 0x20}}};
  EXPECT_EQ(regs, expected);
  // Charge pump bands by P.
  const std::pair<std::uint32_t, unsigned> pumps[] = {{44, 0xC0},  {45, 0xC4},  {479, 0xC4}, {480, 0xC8},
                                                      {640, 0xCC}, {799, 0xCC}, {800, 0xD0}, {1023, 0xD0}};
  for (const auto& [p, pump] : pumps) {
    ASSERT_EQ(pll::calcRegisters_CY22150({p, 2, 4, 0.0}, &regs), 0);
    // The mask drops the two low bits, which hold the top of P's stored half: P 800 gives 0xD1 in
    // the register, of which 0xD0 is the pump.
    EXPECT_EQ(regs[2].second & 0xFCu, pump) << p;
  }
  // 1024 is the first P refused; 1023 above is the last one accepted.
  EXPECT_EQ(pll::calcRegisters_CY22150({1024, 2, 4, 0.0}, &regs), 100010);
}

}  // namespace
