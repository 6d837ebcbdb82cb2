// Re-deriving a board's identity (base model, feature set, connector model,
// names) from its FPGA and its EEPROM documents, and replacing the EEPROM
// documents by the installed defaults (commands 0x0410 to 0x0413).
//
// The work itself belongs to the board object, the board description and
// the EEPROM code; this unit only orders it. It reaches them through an
// IfBoardRebuild (over KorvaBoard, BOARD_PROP, the document loaders and
// DefaultE2PromLoader) handed out by the seam korva_seams::boardRebuild,
// which the wiring fills; tests fill it with a double. Everything here runs under
// the API lock and closes and reopens the board: no acquisition of the
// board may run meanwhile.
#pragma once
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

namespace korva_dispatch {

class IfBoardRebuild {
 public:
  virtual ~IfBoardRebuild() = default;

  // Board record and object.
  virtual bool isOpen(int board) = 0;
  virtual int rtOpen(int board) = 0;
  virtual int rtClose(int board) = 0;
  virtual void setErrorState(int board, int state) = 0;
  // KorvaBoard::bindBoardProp: ties the object to its index and record.
  virtual void bindBoardProp(int board) = 0;
  virtual void setupE2PromAccess(int board) = 0;
  // The record's safe-default flag (set only for Bresk modules).
  virtual bool safeDefaultFlag(int board) = 0;
  // Bit 30 of the model word, or bit 31 with the enclosure marker.
  virtual bool carriesEnclosureIdent(int board) = 0;
  virtual uint32_t featureSet(int board) = 0;
  virtual void setFeatureSet(int board, uint32_t featureSet) = 0;
  virtual uint32_t conModel(int board) = 0;
  virtual void setConModel(int board, uint32_t conModel) = 0;
  // The fourth identification word handed to key2Name.
  virtual uint32_t fourthIdWord(int board) = 0;
  virtual void setFourthIdWord(int board, uint32_t word) = 0;

  // EEPROM documents held by the board object.
  virtual bool hasBaseE2PromXML(int board) = 0;
  virtual bool hasConE2PromXML(int board) = 0;
  // Replace the base and self-calibration documents, or the connector
  // document, by empty ones.
  virtual void dropBaseAndSelfCalE2PromXML(int board) = 0;
  virtual void dropConE2PromXML(int board) = 0;
  // The base document's root has an "EncIdentData" child.
  virtual bool hasEncIdentData(int board) = 0;
  // The board's enclosure takes that node's data, and the enclosure
  // manager applies the enclosure's property document.
  virtual void applyEncIdentData(int board) = 0;
  virtual void writeBaseSerialNumber(int board) = 0;
  virtual void writeConSerialNumber(int board) = 0;

  // Board description and EEPROM services.
  virtual int typeInfoFromFPGA(int board) = 0;
  virtual int loadBaseEEPromXML(int board) = 0;
  virtual int reloadBoardEEPromXML(int board) = 0;
  virtual int loadDefaultConEEPromXML(int board) = 0;
  // The identity and feature counts from the base EEPROM document; 100010
  // when its features are missing or unreadable.
  virtual int typeInfoBoardFromXML(int board) = 0;
  virtual int typeInfoConnectorFromXML(int board) = 0;
  // The board listing holds a connector model for the board's base model.
  virtual bool lookupKey2NameByBaseModel(int board) = 0;
  // key2Name on the board's four identification words: true when the
  // listing has an entry.
  virtual bool key2Name(int board) = 0;
  // DefaultE2PromLoader.
  virtual int loadSafeDefaults(int board) = 0;
  virtual int loadDefaultsIntoBoard(int board, bool simulated, bool bMatchVersion) = 0;
  virtual int storeEEPromBackupFiles(int board) = 0;
  virtual int writeBaseEEPromFiles(int board) = 0;
  virtual int writeConEEPromFile(int board) = 0;
};

}  // namespace korva_dispatch

// Re-derives the board's identity; leaves the board open or closed as it
// was. A failing step is never hidden by a later success: the result is
// the steps' results merged (mergeErrorCode), except that default EEPROM
// documents loaded for a board whose EEPROM gave none replace the read's
// failure; 100012 with the board's error state 100012 when the board
// cannot be identified.
int rebuildBoard(int nBoardNo);
// Writes the board's EEPROM documents as files; failures are only logged.
void E2PromFiles2FileSystem(int nBoardNo);

// 0x0410: the default connector document for connector model `conModel`.
int reloadDefaultConE2PromXMLForConModel(int nBoardNo, int conModel);
// 0x0411: the default connector document for the present connector model.
int reloadDefaultConE2PromXML(int nBoardNo);
// 0x0412: the default base document, for feature set `featureSet` unless 0.
int reloadDefaultBaseE2PromXML(int nBoardNo, int featureSet);
// 0x0413: the default base document for connector model `conModel`.
int reloadDefaultBaseE2PromXMLForConModel(int nBoardNo, int conModel);

// Local time as "hh:mm:ss" and date as "dd.mm.yyyy".
void formatCurrentTimeAndDate(std::string& time, std::string& date);
// The same for a given broken-down time.
void formatTimeAndDate(const std::tm& when, std::string& time, std::string& date);
