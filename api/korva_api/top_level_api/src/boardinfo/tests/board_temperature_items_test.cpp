// The temperature items through the real router over a temperature source
// of their own: the text of a value, a warning and an error of the read.
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <map>
#include <memory>
#include <string>

#include "ApiErrorCodes.h"
#include "ApiStrCommands.h"
#include "BoardBackendAccess.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "TemperatureAccess.h"
#include "boardInfoSystemInfo.h"
#include "config_rows.h"
#include "korva_core/Seams.h"

namespace config_test {
namespace {

struct Reading {
  int result;
  double value;  // written also before an error
};

// The source answers each slot from the table; 100018 for another.
class TableSource final : public sensors::IfTemperatureAccess {
 public:
  int readTemperature(int index, double* value) override {
    const auto found = readings.find(index);
    if (found == readings.end()) return ERR_FUNCTION_NOT_VALID_FOR_BOARD;
    *value = found->second.value;
    return found->second.result;
  }
  static std::map<int, Reading> readings;
};
std::map<int, Reading> TableSource::readings;

std::shared_ptr<sensors::IfTemperatureAccess> makeTableSource(int) { return std::make_shared<TableSource>(); }

struct CommaDecimals : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

class BoardTemperatureItems : public ConfigDocumentTest {
 protected:
  void SetUp() override {
    ConfigDocumentTest::SetUp();
    useOneItemsBoard();
    kept_ = backendFactories().temperatureAccess;
    backendFactories().temperatureAccess = &makeTableSource;
    getBoardMgr().part<BoardBackendAccess>(0)->getBackends()->createAll(0);
  }
  void TearDown() override {
    std::locale::global(std::locale::classic());
    TableSource::readings.clear();
    backendFactories().temperatureAccess = kept_;
    korva_seams::ResetBoardLogical.clear();
    ConfigDocumentTest::TearDown();
  }
  decltype(backendFactories().temperatureAccess) kept_{};
};

TEST_F(BoardTemperatureItems, TheTextIsTheValueInTwoDecimalsWithAPoint) {
  std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
  const struct {
    const char* item;
    int slot;
    Reading reading;
    int result;
    const char* text;
  } cases[] = {
      {"BaseTemp", 0, {0, 0.5}, 0, "0.50"},
      {"BaseTemp", 0, {0, -12.25}, 0, "-12.25"},
      {"FpgaTemp", 2, {0, 41.254}, 0, "41.25"},
      {"CPUTemp", 3, {0, 5.0}, 0, "5.00"},
      // A warning keeps its code and delivers the value.
      {"BaseTemp", 0, {-5, -3.5}, -5, "-3.50"},
  };
  for (const auto& c : cases) {
    TableSource::readings = {{c.slot, c.reading}};
    std::string text = "caller's";
    EXPECT_EQ(InternalGetParamStruct_str("BoardId0", c.item, text), c.result) << c.item << " " << c.reading.value;
    EXPECT_EQ(text, c.text) << c.item << " " << c.reading.value;
  }
  // A failed read leaves the text as it came: no "0.00" that reads as a
  // temperature.
  const struct {
    int (*getter)(int, int, std::string&);
    int slot;
    Reading reading;
    int result;
  } failures[] = {
      {&GetFpgaTemperature_Str, 2, {ERR_GET_VALUE, 0.0}, ERR_GET_VALUE},
      {&GetCPUTemperature_Str, 1, {0, 1.0}, ERR_FUNCTION_NOT_VALID_FOR_BOARD},
  };
  for (const auto& f : failures) {
    TableSource::readings = {{f.slot, f.reading}};
    std::string text = "caller's";
    EXPECT_EQ(f.getter(0, 0, text), f.result);
    EXPECT_EQ(text, "caller's");
  }
}

}  // namespace
}  // namespace config_test
