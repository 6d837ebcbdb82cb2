// The AK4452 register writes: one register or the whole image in one
// transaction, with the bus selected on every attempt.
#include "Ak4452.h"

#include <gtest/gtest.h>

#include <functional>

#include "ApiErrorCodes.h"
#include "i2c_bus_fixture.h"

namespace i2c_test {
namespace {

using Ak4452Test = I2CBusFixture;

// Register i holds 0xA0 + i, so each byte in the bus log shows which register it belongs to, and a
// swapped or missing one stands out.
i2c_ak4452::AK4452RegMap ak4452Image() {
  i2c_ak4452::AK4452RegMap image{};
  for (std::size_t i = 0; i < image.size(); ++i) image[i].value = static_cast<std::uint8_t>(0xA0 + i);
  return image;
}

// Runs each write against a willing bus, a bus that refuses at first, one that refuses everything,
// and a mask of 0. A single S and a single P in the log show that the image goes out as the
// register number 00 followed by all values, not as one transaction per register.
TEST_F(Ak4452Test, RegistersAndTheImageGoOutInOneTransactionEach) {
  // The cases capture it by reference, so it has to be declared before them and outlive them.
  const i2c_ak4452::AK4452RegMap image = ak4452Image();
  struct Case {
    const char* name;
    std::function<int()> call;
    // Returning true refuses the byte; a null function leaves the bus willing.
    std::function<bool(const BusByte&)> refuse;
    int result;
    std::string log;
    // Counts the attempts, as each one selects the bus again: two failures and a success make 3,
    // and a bus that never works is given up after 11. The mask 0 is turned down before a
    // selection is written, hence 0.
    std::size_t selections;
    const char* retryRecord;  // the debug record, if any
  };
  const Case cases[] = {
      {"register 5",
       [] {
         return i2c_ak4452::set_AK4452Reg(0, 0x20, 0x40000, 5, {0xA3, true});
       },
       nullptr, ERR_NONE, "S 20 05 A3 P", 1, nullptr},
      {"whole image", [&] { return i2c_ak4452::set_AK4452RegMap(0, 0x20, 0x40000, image); }, nullptr, ERR_NONE,
       "S 20 00 A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC P", 1, nullptr},
      {"register after two failures",
       [] {
         return i2c_ak4452::set_AK4452Reg(0, 0x20, 0x40000, 5, {0xA3, true});
       },
       refuseFirstStarts(2), ERR_NONE, "S 20 05 A3 P", 3, "Set_AK4452Reg ok after retries: 2"},
      {"image after one failure", [&] { return i2c_ak4452::set_AK4452RegMap(0, 0x20, 0x40000, image); },
       refuseFirstStarts(1), ERR_NONE, "S 20 00 A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC P", 2,
       "Set_AK4452RegMap ok after retries: 1"},
      // The failing byte's own code is not passed on.
      {"bus that never works",
       [] {
         return i2c_ak4452::set_AK4452Reg(0, 0x20, 0x40000, 5, {0xA3, true});
       },
       [](const BusByte&) { return true; }, ERR_SET_VALUE, "", 11, nullptr},
      {"no bus",
       [] {
         return i2c_ak4452::set_AK4452Reg(0, 0x20, 0, 5, {0xA3, true});
       },
       nullptr, ERR_SET_VALUE, "", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Created anew for each case, so records of earlier cases are not counted.
    korva_test::CapturedDevLog devLog(LogDeveloperDebug);
    bus->clear();
    bus->refuse = c.refuse;
    boards[0]->clearRequests();
    EXPECT_EQ(c.call(), c.result);
    EXPECT_EQ(bus->log(), c.log);
    EXPECT_EQ(busSelectWrites().size(), c.selections);
    std::vector<std::string> retryRecords;  // the refused bytes write debug records of their own
    for (const auto& record : devLog.recordsAt(SpdLevel::debug))
      if (record.text.find("ok after") != std::string::npos) retryRecords.push_back(record.text);
    // A retry record is expected only for a success that needed more than one attempt; a
    // first-time success and a final failure must both leave none.
    if (c.retryRecord) {
      ASSERT_EQ(retryRecords.size(), 1u);
      EXPECT_NE(retryRecords[0].find(c.retryRecord), std::string::npos) << retryRecords[0];
    } else {
      EXPECT_TRUE(retryRecords.empty());
    }
    int failures = 0;  // the register write's own, not those of the refused bytes
    for (const auto& record : devLog.recordsAt(SpdLevel::err))
      failures += record.function.find("AK4452") != std::string::npos &&
                  record.text.find("ERR_SET_VALUE (0x0308)") != std::string::npos;
    // A failed write reports itself exactly once, even after 11 attempts.
    EXPECT_EQ(failures, c.result == ERR_SET_VALUE ? 1 : 0);
  }
}

}  // namespace
}  // namespace i2c_test
