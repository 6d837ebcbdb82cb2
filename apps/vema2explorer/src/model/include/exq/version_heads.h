// The version comparison behind the remote node's software warnings: two
// version texts compared by their first two dot-separated numbers.
#pragma once
#include <cstdint>
#include <string>

namespace exq {

// The version the explorer reports about itself; node versions are
// compared with it.
inline constexpr const char* kExplorerVersion = "8.3.1.11034";

// -1: `other` is older than `reference` or cannot be read (fewer than two
// parts, or a part that is no whole signed 32-bit decimal); 0: the same
// first two numbers; 1: `other` is newer. Later parts are not compared.
std::int32_t compareVersionHeads(const std::string& reference, const std::string& other);

}  // namespace exq
