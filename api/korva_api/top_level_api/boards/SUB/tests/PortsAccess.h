// A TEDS access that records the SUB current transducers' port writes
// ("<channel>:<A><B>") and answers them from a script (0 when empty), for
// the tests of the SUB module updaters and of the channel updaters that
// call them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TEDSHWAccess.h"

namespace sub_test {

class PortsAccess : public teds::TEDSHWAccessCommon {
 public:
  using teds::TEDSHWAccessCommon::writeIOPorts;
  int writeIOPorts(std::shared_ptr<IfTEDSData>, std::uint32_t, std::uint32_t channel,
                   const IOPortsData& ports) override {
    writes.push_back(std::to_string(channel) + ":" + (ports.channelA ? "1" : "0") + (ports.channelB ? "1" : "0"));
    if (results.empty()) return 0;
    const int result = results.front();
    results.erase(results.begin());
    return result;
  }
  std::int32_t getI2CBusMask(std::uint32_t, std::uint32_t) override { return 0x10000; }
  std::vector<std::string> writes;
  std::vector<int> results;
};

}  // namespace sub_test
