// The result codes the node library answers with itself, beside the device
// library's codes that it passes on unchanged: the utility library's
// interface form 700000 + n for a node that cannot be reached, and the two
// device-library codes a local node gives without calling the library.
#pragma once
#include <cstdint>

#include "uni/uni_codes.h"
#include "vmpxi_api_codes.h"

namespace korvanet_api {

constexpr std::int32_t interfaceCode(uni::Failure kind) {
  return uni::kUniInterfaceBase + static_cast<std::int32_t>(kind);
}

// "ERR_UNI_OSAL_ECONNECTION": no connection to the node, and the answer of
// a facade that holds no node.
inline constexpr std::int32_t kNotConnected = interfaceCode(uni::Failure::Connection);
// "ERR_UNI_OSAL_ERROR": a request the node cannot take (a board the node
// does not have) or that it did not answer.
inline constexpr std::int32_t kRequestFailed = interfaceCode(uni::Failure::Error);
// The node refuses changes.
inline constexpr std::int32_t kRefused = uni::kUniInterfaceBase + 21;

// The entry point the call needs is not bound (ERR_API_NOT_LOADED).
inline constexpr std::int32_t kNotBound = ERR_API_NOT_LOADED;
// A command code without a device-library equivalent (ERR_INVALID_PARAM_ID).
inline constexpr std::int32_t kUnknownCommand = ERR_INVALID_PARAM_ID;

}  // namespace korvanet_api
