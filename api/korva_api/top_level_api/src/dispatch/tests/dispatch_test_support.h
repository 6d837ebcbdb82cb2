// Doubles of the dispatch tests: a call log that every double writes into,
// recording handlers for the whole handler list, a board double behind the
// board access seam (registers, BARs, ring errors, a recording I2C bus), a
// board double behind the rebuild seam, and a capturing developer log.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ApiLog.h"
#include "BoardAccess.h"
#include "BoardRebuild.h"
#include "NumericTableBuilder.h"
#include "korva_test/captured_dev_log.h"

namespace dispatch_test {

// The calls the doubles saw, each as "name(arg,arg,...)": ints in decimal,
// unsigned words in hexadecimal ("0x1F"), flags as true/false, out-pointers
// as "p".
struct CallLog {
  std::vector<std::string> calls;
  // What every recording handler answers; out-values get the markers below.
  int answer = 0;
  std::string joined() const;
  void clear() { calls.clear(); }
};

inline constexpr int32_t kMarker32 = 4242;
inline constexpr int64_t kMarker64 = 0x100000002LL;
inline constexpr uint8_t kMarkerByte = 0xA7;

// Fills every seam with a recorder (the CAN and DMA-UART exports recorded
// as "openCAN", ...); no background measurement runs.
void registerRecordingHandlers(CallLog& log);

// The rows the owning modules register, with handlers that record as the
// recording seams do, under the handlers' names.
void registerRecordingRows(korva_dispatch::NumericTableBuilder& builder);

// The numeric commands as the exports hand them over: the locked flag is
// the export's lock decision.
int setI32(int board, uint32_t code, int32_t value);
int getI32(int board, uint32_t code, int32_t* value);
int setI64(int board, uint32_t code, int64_t value);
int getI64(int board, uint32_t code, int64_t* value);

// The board access double. Boards are open unless listed in `closed`.
class BoardDouble : public korva_dispatch::IfBoardAccess {
 public:
  explicit BoardDouble(CallLog& log) : log_(&log) {}

  std::set<int> closed;
  uint64_t barBytes = 0x1000;
  std::map<uint32_t, uint32_t> registers;  // (bar << 24 | offset) -> value
  bool failRegisters = false;
  int32_t clearAnswer = korva_dispatch::kDriverSuccess;
  int32_t i2cAnswer = korva_dispatch::kDriverSuccess;
  uint8_t i2cReadByte = 0x5C;
  int32_t refValue = 9;
  int32_t refMode = 5;

  bool isOpen(int board) override { return !closed.count(board); }
  uint64_t barSize(int, uint32_t) override { return barBytes; }
  int32_t readRegister(int board, uint32_t bar, uint32_t offset, uint32_t* value) override;
  int32_t writeRegister(int board, uint32_t bar, uint32_t offset, uint32_t value) override;
  int32_t clearBufferError(int board, int ring) override;
  int32_t readByteI2C(int board, uint8_t* byte, bool start, bool stop) override;
  int32_t writeByteI2C(int board, uint8_t byte, bool start, bool stop) override;
  int32_t referenceValue(int) override { return refValue; }
  void setReferenceValue(int, int32_t value) override { refValue = value; }
  int32_t referenceMode(int) override { return refMode; }
  void setReferenceMode(int, int32_t mode) override { refMode = mode; }

 private:
  CallLog* log_;
};

// The rebuild double: one board's state, with the answers of its services.
// Every action is logged; queries (is open, has document, models) are not.
class RebuildDouble : public korva_dispatch::IfBoardRebuild {
 public:
  explicit RebuildDouble(CallLog& log) : log_(&log) {}

  bool open = false;
  bool safeDefault = false;
  bool enclosureIdent = false;
  bool encIdentData = false;
  bool baseDoc = true;
  bool conDoc = true;
  uint32_t features = 3;
  uint32_t connector = 7;
  uint32_t fourthWord = 0x12345678;
  int errorState = -1;
  bool conModelListed = false;
  bool named = true;
  // Answers of the services, by name; 0 unless set.
  std::map<std::string, int> answers;
  // Documents that a successful load of the base defaults brings.
  bool defaultsBringBase = true;

  bool isOpen(int) override { return open; }
  int rtOpen(int board) override;
  int rtClose(int board) override;
  void setErrorState(int, int state) override { errorState = state; }
  void bindBoardProp(int board) override;
  void setupE2PromAccess(int board) override;
  bool safeDefaultFlag(int) override { return safeDefault; }
  bool carriesEnclosureIdent(int) override { return enclosureIdent; }
  uint32_t featureSet(int) override { return features; }
  void setFeatureSet(int board, uint32_t value) override;
  uint32_t conModel(int) override { return connector; }
  void setConModel(int board, uint32_t value) override;
  uint32_t fourthIdWord(int) override { return fourthWord; }
  void setFourthIdWord(int, uint32_t word) override { fourthWord = word; }
  bool hasBaseE2PromXML(int) override { return baseDoc; }
  bool hasConE2PromXML(int) override { return conDoc; }
  void dropBaseAndSelfCalE2PromXML(int board) override;
  void dropConE2PromXML(int board) override;
  bool hasEncIdentData(int) override { return encIdentData; }
  void applyEncIdentData(int board) override;
  void writeBaseSerialNumber(int board) override;
  void writeConSerialNumber(int board) override;
  int typeInfoFromFPGA(int board) override;
  int loadBaseEEPromXML(int board) override;
  int reloadBoardEEPromXML(int board) override;
  int loadDefaultConEEPromXML(int board) override;
  int typeInfoBoardFromXML(int board) override;
  int typeInfoConnectorFromXML(int board) override;
  bool lookupKey2NameByBaseModel(int) override { return conModelListed; }
  bool key2Name(int board) override;
  int loadSafeDefaults(int board) override;
  int loadDefaultsIntoBoard(int board, bool simulated, bool bMatchVersion) override;
  int storeEEPromBackupFiles(int board) override;
  int writeBaseEEPromFiles(int board) override;
  int writeConEEPromFile(int board) override;

 private:
  int act(const std::string& call, const std::string& name);
  CallLog* log_;
};

// The developer log taken into memory.
using korva_test::CapturedDevLog;

// The common fixture: three boards, a board double installed, the numeric
// commands and recording CAN and DMA-UART entries in the front door's table,
// recording handlers for everything. Restores all of it afterwards.
class DispatchFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  CallLog log;
  std::shared_ptr<BoardDouble> board;
  std::shared_ptr<RebuildDouble> rebuild;
};

}  // namespace dispatch_test
