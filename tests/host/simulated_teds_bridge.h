// The TEDS bridge of an opened simulated 4130 LV as a host drives it through
// the raw I2C items of board 0: the DS2482 (0x30 on the bus) and the AI
// channel select lines that route its 1-Wire line.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "simulated_chip_query.h"

namespace korva_host {

class TedsBridge : public SimulatedChipsOf4130Lv {
 protected:
  // The AI channel the select lines route the bridge to: bit 0 in output
  // bit 6 of the expander at 0x39, bits 1 and 2 in output bits 6 and 7 of
  // the one at 0x3B.
  static void route(int channel) {
    char frame[16];
    set("i2cchannel", "8000000");
    std::snprintf(frame, sizeof frame, "72 01%02X", (channel & 1) << 6);
    set("ctrlwordstop", frame);
    std::snprintf(frame, sizeof frame, "76 01%02X", (channel & 6) << 5);
    set("ctrlwordstop", frame);
  }
  static std::string status() {
    set("ctrlnostop", "31");
    return get("bytestop");
  }
  // A 1-Wire reset; the status then tells the presence pulse.
  static void resetLine() { set("ctrlbytestop", "30 B4"); }
  static void writeByte(std::uint8_t byte) {
    char frame[16];
    std::snprintf(frame, sizeof frame, "30 A5%02X", byte);
    set("ctrlwordstop", frame);
  }
  static std::uint8_t readByte() {
    set("ctrlbytestop", "30 96");
    set("ctrlwordstop", "30 E1E1");
    set("ctrlnostop", "31");
    return static_cast<std::uint8_t>(std::stoul(get("bytestop"), nullptr, 16));
  }
  static std::vector<std::uint8_t> readRom() {
    resetLine();
    EXPECT_EQ(status(), "13");
    writeByte(0x33);
    std::vector<std::uint8_t> rom;
    for (int i = 0; i < 8; ++i) rom.push_back(readByte());
    return rom;
  }
};

}  // namespace korva_host
