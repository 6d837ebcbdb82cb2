// Where the explorer's settings read the computer's network interfaces
// from: the machine's adapters in the program, a fixed list in tests.
#pragma once
#include "uni/network_interfaces.h"

namespace net {

class NetworkInterfaceModelDataSource {
 public:
  virtual ~NetworkInterfaceModelDataSource() = default;
  virtual uni::NetworkInterfaceList networkInterfaces() const = 0;
};

}  // namespace net
