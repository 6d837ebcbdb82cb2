// The board rebuild's steps over the board object, its record, the
// enclosure manager, the board type identification, the board listing
// questions and the default EEPROM loader. The connector EEPROM read and the
// EEPROM files are seams of the EEPROM code.
#include <cstdint>
#include <memory>
#include <pugixml.hpp>

#include "AcqStartStop.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardAdapters.h"
#include "BoardDescriptionHelpers.h"
#include "BoardE2PromAccess.h"
#include "BoardFacetAccess.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "BoardTypeInfo.h"
#include "DefaultE2PromLoader.h"
#include "E2PromXML.h"
#include "EnclosurePropertyXML.h"
#include "KorvaBoardMgr.h"
#include "KorvaEnclosureMgr.h"
#include "korva_core/Seams.h"

namespace korva_dispatch {
namespace {

// The FPGA type word of an enclosure-identifying board: bit 30, or bit 31
// on the board of the first internal segment.
constexpr uint32_t kEnclosureIdentBit = 0x40000000u;
constexpr uint32_t kSegmentedBoardBit = 0x80000000u;

BOARD_PROP& recordAt(int board) { return g_boardProps[board]; }
BoardFacetAccess& boardOf(int board) { return *getBoardMgr().partAt<BoardFacetAccess>(board); }

pugi::xml_node rootOf(const std::shared_ptr<pugi::xml_document>& document) {
  return document ? document->document_element() : pugi::xml_node();
}

// The raw open of the board layer reopens an open board without stopping
// its acquisition: the rebuild's steps that open the board stop it first,
// unless the critical hardware-test state keeps the board from opening.
void stopBeforeRawOpen(int board) {
  if (board >= 0 && board < kBoardPropCount &&
      getBoardMgr().partAt<BoardIdentity>(board)->getHWTestResult() != ERR_HW_TEST_CRITICAL)
    stopAcquisitionBeforeClose(board);
}

class BoardObjectRebuild final : public IfBoardRebuild {
 public:
  bool isOpen(int board) override { return recordAt(board).Opened; }
  int rtOpen(int board) override {
    stopBeforeRawOpen(board);
    return RtOpen(board) ? ERR_NONE : ERR_BOARD_NOT_OPEN;
  }
  int rtClose(int board) override {
    stopAcquisitionBeforeClose(board);
    return RtClose(board) ? ERR_NONE : ERR_INTERNAL_ERROR;
  }
  // The record's identification status word.
  void setErrorState(int board, int state) override { recordAt(board).TypeInfo.BaseEEPromResult = state; }
  void bindBoardProp(int board) override { getBoardMgr().bindRecordAt(board); }
  void setupE2PromAccess(int board) override { board_e2prom::setupEepromAccess(board); }
  // Set for Bresk modules only; such a module takes its EEPROM contents
  // the way a simulated board does.
  bool safeDefaultFlag(int board) override { return recordAt(board).Simulated; }
  bool carriesEnclosureIdent(int board) override {
    const BOARD_PROP& record = recordAt(board);
    const uint32_t type = record.TypeInfo.FPGAType;
    if (type & kEnclosureIdentBit) return true;
    return (type & kSegmentedBoardBit) && record.SystemInfo.BoardInternalSegmentNo == 1;
  }
  uint32_t featureSet(int board) override { return recordAt(board).TypeInfo.FeatureSet; }
  void setFeatureSet(int board, uint32_t featureSet) override { recordAt(board).TypeInfo.FeatureSet = featureSet; }
  uint32_t conModel(int board) override { return recordAt(board).TypeInfo.ConModel; }
  void setConModel(int board, uint32_t conModel) override { recordAt(board).TypeInfo.ConModel = conModel; }
  // The base version is the listing key's fourth word.
  uint32_t fourthIdWord(int board) override { return recordAt(board).TypeInfo.BaseVersion; }
  void setFourthIdWord(int board, uint32_t word) override { recordAt(board).TypeInfo.BaseVersion = word; }

  bool hasBaseE2PromXML(int board) override { return boardOf(board).getBaseE2PromXML() != nullptr; }
  bool hasConE2PromXML(int board) override { return boardOf(board).getConE2PromXML() != nullptr; }
  void dropBaseAndSelfCalE2PromXML(int board) override {
    BoardFacetAccess& object = boardOf(board);
    object.setBaseE2PromXML(std::make_shared<pugi::xml_document>(), E2PromSourceUnknown);
    object.setSelfCalE2PromXML(std::make_shared<pugi::xml_document>(), E2PromSourceUnknown);
  }
  void dropConE2PromXML(int board) override {
    boardOf(board).setConE2PromXML(std::make_shared<pugi::xml_document>(), E2PromSourceUnknown);
  }
  bool hasEncIdentData(int board) override {
    return static_cast<bool>(rootOf(boardOf(board).getBaseE2PromXML()).child("EncIdentData"));
  }
  void applyEncIdentData(int board) override {
    const int32_t enclosure = recordAt(board).SystemInfo.ChassisNo;
    KorvaEnclosureMgr& enclosures = getEnclosureMgr();
    if (enclosure < 0 || !enclosures.isValidEnclosure(static_cast<uint32_t>(enclosure))) {
      KORVA_LOG(LogOnError, "board {}: enclosure {} unknown, its identification is not taken", board, enclosure);
      return;
    }
    korva_enc::applyEncIdentDataXML(enclosures.getEnclosure(static_cast<std::size_t>(enclosure)),
                                    rootOf(boardOf(board).getBaseE2PromXML()).child("EncIdentData"));
    // An enclosure whose description is not made keeps its present one.
    if (int rc = renewEnclosurePropertyXML(enclosure); rc != 0)
      KORVA_LOG(LogOnError, "board {}: the description of enclosure {} is not renewed: {}", board, enclosure,
                getErrorConstantText(rc));
  }
  void writeBaseSerialNumber(int board) override {
    ::writeBaseSerialNumber(board, rootOf(boardOf(board).getBaseE2PromXML()));
  }
  void writeConSerialNumber(int board) override {
    ::writeConSerialNumber(board, rootOf(boardOf(board).getConE2PromXML()));
  }

  int typeInfoFromFPGA(int board) override { return ::TypeInfoFromFPGA(board); }
  // Both reopen the board for the EEPROM read.
  int loadBaseEEPromXML(int board) override {
    stopBeforeRawOpen(board);
    return ::LoadBaseEEPromXML(board);
  }
  int reloadBoardEEPromXML(int board) override {
    stopBeforeRawOpen(board);
    return ::reloadBoardEEPromXML(board);
  }
  int loadDefaultConEEPromXML(int board) override { return ::LoadDefaultConEEPromXML(board); }
  int typeInfoBoardFromXML(int board) override { return ::TypeInfoBoardFromXML(board); }
  int typeInfoConnectorFromXML(int board) override { return ::TypeInfoConnectorFromXML(board); }
  bool lookupKey2NameByBaseModel(int board) override { return ::lookupKey2NameByBaseModel(board); }
  bool key2Name(int board) override {
    const BOARD_TYPE_INFO& type = recordAt(board).TypeInfo;
    const BoardIdentification identification{type.BaseModel, type.ConModel, type.FeatureSet, type.BaseVersion};
    return lookupBoardFamilyName(&identification).first;
  }
  int loadSafeDefaults(int board) override { return DefaultE2PromLoader().loadSafeDefaultIntoBoard(board); }
  int loadDefaultsIntoBoard(int board, bool simulated, bool bMatchVersion) override {
    return DefaultE2PromLoader().loadIntoBoard(board, simulated, bMatchVersion);
  }
  int storeEEPromBackupFiles(int board) override { return korva_seams::storeEEPromBackupFiles(board); }
  int writeBaseEEPromFiles(int board) override { return korva_seams::writeBaseEEPromFiles(board); }
  int writeConEEPromFile(int board) override { return korva_seams::writeConEEPromFile(board); }
};

}  // namespace

std::shared_ptr<IfBoardRebuild> makeBoardObjectRebuild() { return std::make_shared<BoardObjectRebuild>(); }

}  // namespace korva_dispatch
