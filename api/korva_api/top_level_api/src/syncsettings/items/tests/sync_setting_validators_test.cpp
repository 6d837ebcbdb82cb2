// The validator templates over a hand-made mode map and record: what they
// answer and store for the outcomes a setter's error codes name, and the
// answer for an outcome whose code the setter left absent.
#include <gtest/gtest.h>

#include <string>

#include "ApiErrorCodes.h"
#include "SyncInDefaults.h"
#include "SyncSettingValidators.h"
#include "SyncSettings.h"

namespace sync_setting_validators_test {

using Record = BOARD_ACQUISITION_SYNC_IN_PROP;
using Reader = uint32_t (*)(Record&, const std::string&);
using Assigner = void (*)(const Prop::Property&, Record&, const std::string&);

constexpr int32_t kBase = 293500;

class SyncSettingValidators : public ::testing::Test {
 protected:
  SyncSettingValidators() {
    Prop::Property& timeout = settings.getOrCreate("AnnounceReceiptTimeout");
    timeout.attributes.setText("Resolution", "0.5");
    timeout.attributes.setText("ProgMin", "0");
    timeout.attributes.setText("ProgMax", "10");
    Prop::Property& domain = settings.getOrCreate("DomainNumber");
    domain.values.emplace_back(Prop::ValueVariant(0.0f));
  }
  SyncSettingScope<Record, Reader, Assigner> scope() {
    return {settings, record, &syncInSettingCode, &assignReferencedSyncInSetting, getSyncInValueNames()};
  }
  static FloatSteps request(float value) {
    FloatSteps steps;
    steps.count = 1;
    steps.step = value;
    return steps;
  }
  Prop::PropertyMap settings;
  Record record;
};

TEST_F(SyncSettingValidators, QuantisedFloatsAreStoredInWholeSteps) {
  const struct {
    float value;
    int result;
    std::int64_t steps;  // of 0.5
  } cases[] = {
      {1.3f, -(kBase + 11), 3},  // 2.6 steps
      {1.5f, 0, 3},
      {1.25f, -(kBase + 11), 2},  // 2.5 steps, half to even
      {1.75f, -(kBase + 11), 4},  // 3.5 steps
  };
  for (const auto& c : cases) {
    record.AnnounceReceiptTimeout.reset();
    EXPECT_EQ(validateQuantizedFloatSetting(scope(), "AnnounceReceiptTimeout", request(c.value),
                                            record.AnnounceReceiptTimeout, SettingErrorCodes::numeric(kBase)),
              c.result)
        << c.value;
    ASSERT_TRUE(record.AnnounceReceiptTimeout) << c.value;
    EXPECT_EQ(record.AnnounceReceiptTimeout->count, c.steps) << c.value;
    EXPECT_EQ(record.AnnounceReceiptTimeout->step, 0.5f) << c.value;
  }
}

TEST_F(SyncSettingValidators, RefusedRequestsLeaveTheFieldAndAbsentCodesAnswerInternalError) {
  const SettingErrorCodes all = SettingErrorCodes::numeric(kBase);
  const SettingErrorCodes none;
  record.AnnounceReceiptTimeout = stepsOfFloat(3.0f, 1.0f);
  const struct {
    const char* setting;
    float value;
    const SettingErrorCodes* codes;
    int result;
  } cases[] = {
      {"AnnounceReceiptTimeout", 11.0f, &all, kBase + 10},
      {"AnnounceReceiptTimeout", -1.0f, &all, kBase + 11},
      {"AnnounceReceiptTimeout", std::nanf(""), &all, kBase + 12},
      {"AnnounceReceiptTimeout", 11.0f, &none, ERR_INTERNAL_ERROR},
      {"announcereceipttimeout", 1.0f, &all, -(kBase + 10)},  // keys compare exactly
      {"NoSuchSetting", 1.0f, &none, ERR_INTERNAL_ERROR},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        validateQuantizedFloatSetting(scope(), c.setting, request(c.value), record.AnnounceReceiptTimeout, *c.codes),
        c.result)
        << c.setting << " " << c.value;
    EXPECT_EQ(scaledCount(*record.AnnounceReceiptTimeout), 3.0f) << c.setting << " " << c.value;
  }
  // A float setting listed without limits: off the list is not valid.
  float domain = 0.0f;
  EXPECT_EQ(validateFloatSetting(scope(), "DomainNumber", 5.0f, domain, all), kBase + 12);
  EXPECT_EQ(validateFloatSetting(scope(), "DomainNumber", 5.0f, domain, none), ERR_INTERNAL_ERROR);
  EXPECT_EQ(domain, 0.0f);
}

TEST(SyncSettingText, FloatsParseAsOneWholeNumber) {
  const struct {
    const char* text;
    bool parses;
    float value;
  } cases[] = {{"1e3", true, 1000.0f}, {"-2.5", true, -2.5f}, {" 1", false, 7.0f},
               {"1a", false, 7.0f},    {"", false, 7.0f},     {"1e", false, 7.0f}};
  for (const auto& c : cases) {
    float out = 0.0f;
    EXPECT_EQ(parseFloatText(c.text, out, 7.0f), c.parses) << c.text;
    EXPECT_EQ(out, c.value) << c.text;
  }
  float out = 0.0f;
  EXPECT_TRUE(parseFloatText("nan", out, 7.0f));
  EXPECT_TRUE(std::isnan(out));
}

}  // namespace sync_setting_validators_test
