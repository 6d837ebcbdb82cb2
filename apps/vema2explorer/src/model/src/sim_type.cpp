// One table of simulation type keys and display names, read both ways.
#include "exq/sim_type.h"

#include <array>
#include <string_view>

namespace exq {
namespace {

struct SimTypeName {
  std::string_view key;
  std::string_view displayName;
};

// The first row is what an unknown text stands for.
constexpr std::array<SimTypeName, 3> kSimTypes{{
    {"auto", "Auto"},
    {"preinit", "Pre-initialized"},
    {"preinit+marker", "Pre-initialized with block-marker"},
}};

}  // namespace

std::string simTypeDisplayName(const std::string& key) {
  for (const SimTypeName& row : kSimTypes)
    if (row.key == key) return std::string(row.displayName);
  return std::string(kSimTypes.front().displayName);
}

std::string simTypeKey(const std::string& displayName) {
  for (const SimTypeName& row : kSimTypes)
    if (row.displayName == displayName) return std::string(row.key);
  return std::string(kSimTypes.front().key);
}

}  // namespace exq
