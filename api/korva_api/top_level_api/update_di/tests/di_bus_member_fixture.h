// The bus-enable updaters of the board families on a board whose BAR1
// registers are recorded: each case sets the Used bytes of the discrete
// channels, runs the updater the description names and reads BAR1 0x40A0,
// the two bus flags and the bank count back.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ApiErrorCodes.h"
#include "ParamUpdateDi.h"
#include "UpdateBoardFixture.h"

namespace update_test {

struct DiBusCase {
  const char* name;
  std::uint32_t channels;                          // MaxChannelCountDiscret
  std::vector<std::pair<int, std::uint8_t>> used;  // channel, Used byte
  std::uint32_t enables;                           // BAR1 0x40A0
  std::pair<std::uint8_t, std::uint8_t> busFlags;  // bus 0, bus 1
  std::pair<std::uint32_t, std::uint32_t> count;   // countActiveDIChannels
};

class DiBusMemberTest : public UpdateBoardTest {
 protected:
  // The updater of `type`, made as the DI pass makes it.
  std::shared_ptr<paramupdatedi::IfUpdateDI> updaterOf(const char* type) {
    describe(std::string("<DiUpdateType>") + type + "</DiUpdateType>");
    return paramupdatedi::createUpdateDI(0);
  }

  void run(const char* type, const std::vector<DiBusCase>& cases) {
    const std::shared_ptr<paramupdatedi::IfUpdateDI> updater = updaterOf(type);
    ASSERT_TRUE(updater) << type;
    EXPECT_EQ(updater->familyResult(), 0);
    for (const DiBusCase& c : cases) {
      SCOPED_TRACE(c.name);
      setUsed(c);
      registers->values[0x40A0] = 0xFFFF;
      EXPECT_EQ(updater->updateHardware(0), 0);
      EXPECT_EQ(registers->values[0x40A0], c.enables);
      EXPECT_EQ(record().DiTypeProp[0].Used, c.busFlags.first);
      EXPECT_EQ(record().DiTypeProp[1].Used, c.busFlags.second);
      EXPECT_EQ(updater->countActiveDIChannels(0), c.count);
    }
    // A bus left off is reported; the flags still describe the request.
    const DiBusCase& last = cases.back();
    setUsed(last);
    registers->failWrites.insert(0x40A0);
    EXPECT_EQ(updater->updateHardware(0), ERR_INTERNAL_ERROR);
    EXPECT_EQ(record().DiTypeProp[0].Used, last.busFlags.first);
    EXPECT_EQ(record().DiTypeProp[1].Used, last.busFlags.second);
    registers->failWrites.clear();
  }

 private:
  static void setUsed(const DiBusCase& c) {
    record().FeatureInfo.Board.MaxChannelCountDiscret = c.channels;
    for (auto& channel : record().DiChnProp) channel.Used = 0;
    for (auto& flag : record().DiTypeProp) flag.Used = 1;
    for (const auto& [channel, flag] : c.used) record().DiChnProp[channel].Used = flag;
  }
};

}  // namespace update_test
