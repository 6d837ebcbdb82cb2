// The hosts' header vmpxi_api_codes.h holds exactly the library's tables: the
// same names with the same values, nothing missing and nothing extra.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "ApiErrorCodes.h"
#include "CommandCodes.h"

#ifndef KORVA_CODES_HOST_HEADER
#error "KORVA_CODES_HOST_HEADER must name vmpxi_api_codes.h"
#endif

extern "C" int hostHeaderSampleC(void);

namespace {

// The "NAME = value," lines of one enum of the header.
std::map<std::string, long> enumerators(const std::string& enumName) {
  std::ifstream in(KORVA_CODES_HOST_HEADER);
  std::stringstream text;
  text << in.rdbuf();
  std::string header = text.str();
  auto begin = header.find("enum " + enumName + " {");
  auto end = header.find("};", begin);
  EXPECT_NE(begin, std::string::npos) << enumName;
  std::map<std::string, long> found;
  std::regex line(R"(^\s*(\w+) = (-?(?:0x[0-9A-Fa-f]+|\d+)),\s*$)");
  std::istringstream body(header.substr(begin, end - begin));
  for (std::string l; std::getline(body, l);) {
    std::smatch m;
    if (!std::regex_match(l, m, line)) continue;
    EXPECT_TRUE(found.emplace(m[1], std::stol(m[2], nullptr, 0)).second) << "declared twice: " << m[1];
  }
  return found;
}

TEST(HostHeader, ResultCodesEqualTheTable) {
  std::map<std::string, long> expected;
  for (const auto& e : resultCodeTable()) expected[e.name] = e.code;
  EXPECT_EQ(enumerators("VeMaResultCode"), expected);
}

TEST(HostHeader, CommandCodesEqualTheTable) {
  std::map<std::string, long> expected;
  for (const auto& e : commandNameTable()) expected[e.name] = e.word;
  EXPECT_EQ(enumerators("VeMaCommandCode"), expected);
}

TEST(HostHeader, CompilesAsC) {
  EXPECT_EQ(hostHeaderSampleC(), -100017);
}

}  // namespace
