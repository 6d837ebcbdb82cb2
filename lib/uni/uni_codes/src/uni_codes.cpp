// The name table of the utility library's result codes.
#include "uni/uni_codes.h"

#include <array>

namespace uni {
namespace {

// Indexed by n of the interface form 700000 + n; the spelling is the one
// peers and logs know ("EINTERUPTED" with one R).
constexpr std::array<const char*, 21> kNames = {
    "ERR_UNI_OSAL_BASE",      "ERR_UNI_OSAL_EHANDLE",       "ERR_UNI_OSAL_ECONNECTION", "ERR_UNI_OSAL_EINIT",
    "ERR_UNI_OSAL_EOBJECT",   "ERR_UNI_OSAL_EARG",          "ERR_UNI_OSAL_EALLOC",      "ERR_UNI_OSAL_EBUSY",
    "ERR_UNI_OSAL_ETIMEOUT",  "ERR_UNI_OSAL_ERROR",         "ERR_UNI_OSAL_EAGAIN",      "ERR_UNI_OSAL_EEXIST",
    "ERR_UNI_OSAL_ENOT_IMPL", "ERR_UNI_OSAL_ENOPERMISSION", "ERR_UNI_OSAL_ENODATA",     "ERR_UNI_OSAL_EFORMAT",
    "ERR_UNI_OSAL_ESOCKET",   "ERR_UNI_OSAL_EACCESS",       "ERR_UNI_OSAL_EINTERUPTED", "ERR_UNI_OSAL_ECHECKSUM",
    "ERR_UNI_OSAL_ECOMMAND",
};

// The connect results that the conversion maps: one past the table's last
// kind is still converted, so that an unnamed kind shows as unknown rather
// than as a small negative number.
constexpr std::int32_t kLowestConverted = -21;

}  // namespace

std::int32_t toInterfaceCode(std::int32_t result) {
  if (result >= kLowestConverted && result <= -1) return kUniInterfaceBase - result;
  return result;
}

const char* interfaceCodeName(std::int32_t code) {
  if (code == kUniOk) return "ERR_UNI_OSAL_OK";
  const std::int64_t n = static_cast<std::int64_t>(code) - kUniInterfaceBase;
  if (n >= 0 && n < static_cast<std::int64_t>(kNames.size())) return kNames[static_cast<std::size_t>(n)];
  return "ERR_UNKNOWN";
}

}  // namespace uni
