// A register group of a simulated expander of board 0, as the simulator's
// I2C query shows it (8-bit address, bus word).
#pragma once
#include <cstdint>
#include <cstdio>
#include <pugixml.hpp>
#include <string>

#include "front_end_chips.h"
#include "sim_support.h"

namespace korva_host {

inline std::uint32_t simulatedExpander(int address8, std::uint32_t bus, const std::string& semantic = "Output") {
  char request[96];
  std::snprintf(request, sizeof request, "<i2c board=\"0\" address=\"0x%X\" clock=\"%X\"/>",
                static_cast<unsigned>(address8), static_cast<unsigned>(bus));
  const TextAnswer answer = getText(kSystemSim, request);
  EXPECT_EQ(answer.result, 0) << request;
  pugi::xml_document document;
  EXPECT_TRUE(document.load_string(answer.text.c_str())) << request << "\n" << answer.text;
  return expanderGroup(document.child("Device"), semantic);
}

}  // namespace korva_host
