// The names of the utility codes and the conversion of connect results into
// the node library's interface form.
#include "uni/uni_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UniCodeNames, NamesTheInterfaceFormAndNothingElse) {
  const struct {
    std::int32_t code;
    const char* name;
  } cases[] = {
      {0, "ERR_UNI_OSAL_OK"},
      {700000, "ERR_UNI_OSAL_BASE"},
      {700001, "ERR_UNI_OSAL_EHANDLE"},
      {700008, "ERR_UNI_OSAL_ETIMEOUT"},
      {700014, "ERR_UNI_OSAL_ENODATA"},
      {700016, "ERR_UNI_OSAL_ESOCKET"},
      {700018, "ERR_UNI_OSAL_EINTERUPTED"},
      {700020, "ERR_UNI_OSAL_ECOMMAND"},
      // One past the table, the library's own form and plain numbers.
      {700021, "ERR_UNKNOWN"},
      {699999, "ERR_UNKNOWN"},
      {-8, "ERR_UNKNOWN"},
      {5, "ERR_UNKNOWN"},
      {INT32_MIN, "ERR_UNKNOWN"},
      {INT32_MAX, "ERR_UNKNOWN"},
  };
  for (const auto& c : cases) EXPECT_EQ(std::string(uni::interfaceCodeName(c.code)), c.name) << c.code;
}

TEST(UniCodeConversion, MapsFailuresOfAConnectAndPassesTheRest) {
  const struct {
    std::int32_t result;
    std::int32_t converted;
  } cases[] = {
      {-16, 700016},
      {-1, 700001},
      {-20, 700020},
      {-21, 700021},
      // Not a failure of the table's range: success, byte counts, lower
      // negatives and codes already in the interface form.
      {0, 0},
      {7, 7},
      {-22, -22},
      {700016, 700016},
  };
  for (const auto& c : cases) EXPECT_EQ(uni::toInterfaceCode(c.result), c.converted) << c.result;
}

TEST(UniCodeConversion, EveryKindRoundTripsToItsOwnName) {
  // The library's -n for a kind, converted, is named as that kind.
  EXPECT_STREQ(uni::interfaceCodeName(uni::toInterfaceCode(uni::failure(uni::Failure::Socket))),
               "ERR_UNI_OSAL_ESOCKET");
  EXPECT_STREQ(uni::interfaceCodeName(uni::toInterfaceCode(uni::failure(uni::Failure::Timeout))),
               "ERR_UNI_OSAL_ETIMEOUT");
  EXPECT_STREQ(uni::interfaceCodeName(uni::toInterfaceCode(uni::failure(uni::Failure::Command))),
               "ERR_UNI_OSAL_ECOMMAND");
}

}  // namespace
