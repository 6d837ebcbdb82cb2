// The hosts' header vmpxi_api_codes.h holds exactly the library's tables: the
// same names with the same values, nothing missing and nothing extra.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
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
  std::istringstream body(header.substr(begin, end - begin));
  for (std::string l; std::getline(body, l);) {
    // "  NAME = value," with a decimal or 0x-hexadecimal value.
    const auto first = l.find_first_not_of(" \t");
    const auto equals = l.find(" = ");
    const auto comma = l.find_last_not_of(" \t\r");
    if (first == std::string::npos || equals == std::string::npos || l[comma] != ',') continue;
    const std::string name = l.substr(first, equals - first);
    const std::string value = l.substr(equals + 3, comma - equals - 3);
    const bool nameOk = !name.empty() && std::all_of(name.begin(), name.end(),
                                                     [](unsigned char c) { return std::isalnum(c) || c == '_'; });
    std::size_t used = 0;
    long parsed = 0;
    try {
      parsed = std::stol(value, &used, 0);
    } catch (const std::exception&) {
      used = 0;
    }
    if (!nameOk || value.empty() || used != value.size()) continue;
    EXPECT_TRUE(found.emplace(name, parsed).second) << "declared twice: " << name;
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

TEST(HostHeader, CompilesAsC) { EXPECT_EQ(hostHeaderSampleC(), -100017); }

}  // namespace
