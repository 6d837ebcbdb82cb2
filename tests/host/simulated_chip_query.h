// The chips of an opened simulated 4130 LV as the host tests of the chip
// models reach them.
#pragma once
#include <pugixml.hpp>
#include <string>

#include "sim_support.h"

namespace korva_host {

// The chips of an opened simulated 4130 LV (OpenSimulated4130Lv): their
// Device element from the simulator's I2C query (8-bit address, bus word)
// and the raw I2C items of board 0.
class SimulatedChipsOf4130Lv : public OpenSimulated4130Lv {
 protected:
  static pugi::xml_node device(pugi::xml_document& document, const std::string& address8, const std::string& bus) {
    const TextAnswer answer =
        getText(kSystemSim, "<i2c board=\"0\" address=\"" + address8 + "\" clock=\"" + bus + "\"/>");
    EXPECT_EQ(answer.result, 0) << address8 << " on " << bus;
    EXPECT_TRUE(document.load_string(answer.text.c_str())) << answer.text;
    return document.child("Device");
  }
  static void set(const char* item, const std::string& value) {
    EXPECT_EQ(setText("BoardId0/i2c", item, value), 0) << item << " " << value;
  }
  static std::string get(const char* item) {
    const TextAnswer answer = getText("BoardId0/i2c", item);
    EXPECT_EQ(answer.result, 0) << item;
    return answer.text;
  }
};

}  // namespace korva_host
