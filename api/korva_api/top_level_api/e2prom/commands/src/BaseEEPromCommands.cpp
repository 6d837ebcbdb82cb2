// The EEPROM commands over a board's EEPROM documents.
#include "BaseEEPromCommands.h"

#include <fmt/core.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pugixml.hpp>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BaseEEProm.h"
#include "BoardDescriptionHelpers.h"
#include "BoardE2PromAccess.h"
#include "BoardRegisters.h"
#include "DataFolders.h"
#include "E2PromFacet.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"
#include "ManageEepromData.h"
#include "XMLSupport.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"
#include "signatures/E2PromStorageSignatures.h"
#include "uni/buffer.h"

namespace {

namespace fs = std::filesystem;

// Carries a board's EEPROM documents from the board object into the memory and out to files, and
// brings the base documents back from a backup file. A base write runs in a fixed order: memory
// first, then the SystemXML copies, then the backup, and the backup step is reached only when the
// memory write returned 0. The restore loads the backup into the board object and then goes
// through that same base write. Results are int codes with 0 for success; errors and warnings are
// told apart by sign. Commands that touch hardware leave early with 0 while g_simulatedMode is
// set.
constexpr char kSimulatedSerial[] = "12345678";

// The sign picks the level: a positive code is logged as an error, a negative one as a warning,
// and 0 logs nothing.
void logStep(korva_trace::E2PromBoardCommandTrace& trace, int code) {
  if (code > 0)
    KORVA_TRACE_LOG(trace, LogOnError, "{}", getErrorConstantText(code));
  else if (code < 0)
    KORVA_TRACE_LOG(trace, LogOnWarning, "{}", getErrorConstantText(code));
}

// Throws "Singleton not instantiated" without the board manager.
KorvaBoard& boardObject(int board) { return *getBoardMgr().boardAt(board); }

bool hasConnectorBoard(int board) { return lookupKey2NameByBaseModel(board); }

// Without a manager the result is an empty string, which the restore treats the same as having no
// backup.
std::string e2PromSerialNumber(KorvaBoard& board) {
  if (g_simulatedMode.load()) return kSimulatedSerial;
  const auto manager = board.facet<E2PromFacet>().manager();
  return manager ? manager->getSerialNumber() : std::string();
}

// The getter's return code is not looked at; a getter that leaves the string alone yields an empty
// folder.
std::string folderOf(int (*getter)(std::string&)) {
  std::string folder;
  getter(folder);
  return folder;
}

// The suffix carries its own underscore and extension: board 0 with "_ConEEProm.XML" gives
// "Board0_ConEEProm.XML".
fs::path systemXmlFile(int board, const char* suffix) {
  return fs::path(folderOf(&getSystemXMLFolder)) / fmt::format("Board{}{}", board, suffix);
}

// Saves a backup file: the XML declaration, a tab per level, UTF-8 without
// byte-order mark; a file of that name is replaced.
void saveBackup(const pugi::xml_document& document, const fs::path& path) {
  // The error_code overloads keep the file steps from throwing. Their errors are passed over,
  // since the save below shows whether the path was usable; its failure is logged, not returned.
  std::error_code ec;
  if (fs::exists(path, ec)) {
    // Windows refuses to delete a read-only file, so write permission is added before the removal.
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
    fs::remove(path, ec);
  }
  fs::create_directories(path.parent_path(), ec);
  if (!document.save_file(path.c_str(), "\t", pugi::format_default, pugi::encoding_utf8))
    KORVA_LOG(LogOnError, "the backup file {} was not saved", path.string());
}

// Restores the board's open state on every return.
class KeptOpenState {
 public:
  // The state is taken at construction, so the guard has to exist before anything opens or closes
  // the board.
  KeptOpenState(KorvaBoard& board, int index) : board_(board), index_(index), wasOpen_(board.isBoardOpen()) {}
  ~KeptOpenState() {
    // Works in both directions: a board opened meanwhile is closed again, and one closed meanwhile
    // is reopened.
    if (board_.isBoardOpen() == wasOpen_) return;
    if (wasOpen_)
      RtOpen(index_);
    else
      RtClose(index_);
  }
  // A copy would restore the state a second time.
  KeptOpenState(const KeptOpenState&) = delete;
  KeptOpenState& operator=(const KeptOpenState&) = delete;
  bool wasOpen() const { return wasOpen_; }

 private:
  KorvaBoard& board_;
  int index_;
  bool wasOpen_;
};

}  // namespace

// Works byte by byte and keeps the length: "../x" becomes ".._x", and ".." becomes "__" through
// the second pass. An empty text stays empty.
std::string fileNamePart(const std::string& text) {
  std::string part = text;
  // std::isalnum is undefined for negative values, so a char above 127 has to pass through
  // unsigned char.
  for (char& c : part)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') c = '_';
  // A part of dots alone would name a folder.
  if (part.find_first_not_of('.') == std::string::npos)
    for (char& c : part) c = '_';
  return part;
}

// Returns the write's code if that is not 0, otherwise the backup's. The SystemXML copies are
// saved even after a failed write, and their result is only logged.
int BaseEEProm2EEProm(int board) {
  korva_trace::E2PromBoardCommandTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "BaseEEProm2EEProm", board);
  KorvaBoard& object = boardObject(board);
  const int written = board_e2prom::writeBaseE2PromXMLToE2Prom(object);
  logStep(trace, written);
  logStep(trace, BaseEEProm2SystemXML(board));
  // The backup keeps the last good content: only a write that succeeded
  // rewrites it.
  if (written != 0) return written;
  // Forcing the base part replaces an existing base backup; the connector part is written only if
  // it has no backup yet.
  const int backup = EEProm2Backup(board, true, false);
  logStep(trace, backup);
  return backup;
}

// The feature set is checked before anything is changed or written. The identity update has to
// precede the write, because its result tells the write whether the identity changed. Neither
// SystemXML copies nor a backup are made here.
int BaseEEProm2SelfCalEEProm(int board) {
  korva_trace::E2PromBoardCommandTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "BaseEEProm2SelfCalEEProm", board);
  KorvaBoard& object = boardObject(board);
  if (!board_e2prom::checkSelfCalFeatureSet(object)) return ERROR_BASEEEPROM_WRITE_ERROR;
  const bool identityChanged = board_e2prom::updateEnclosureIdentity(object);
  const int result = board_e2prom::writeEepromDocuments(object, identityChanged);
  logStep(trace, result);
  return result;
}

int BaseEEPromErase(int board) {
  korva_trace::E2PromBoardCommandTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "BaseEEPromErase", board);
  if (g_simulatedMode.load()) return 0;
  return DevEraseEEProm(board, E2PromKindBase);
}

int ConEEPromErase(int board) {
  korva_trace::E2PromBoardCommandTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "ConEEPromErase", board);
  // Tested before the connector check, so in simulated mode a board type without connector board
  // also gets 0.
  if (g_simulatedMode.load()) return 0;
  if (!hasConnectorBoard(board)) return ERROR_CONEEPROM_FILE_NULL;
  return DevEraseEEProm(board, E2PromKindConnector);
}

int DestroyBaseEEProm(int board) {
  korva_trace::E2PromBoardCommandTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "DestroyBaseEEProm", board);
  if (g_simulatedMode.load()) return 0;
  return destroyEEPROM(board, E2PromKindBase);
}

int ConEEProm2Stream(int board, std::shared_ptr<uni::ManagedBuffer> out) {
  korva_trace::E2PromBoardCommandTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "ConEEProm2Stream", board);
  KorvaBoard& object = boardObject(board);
  const auto document = object.getConE2PromXML();
  if (!document) {
    KORVA_TRACE_LOG(trace, LogOnError, "ERROR_CONEEPROM_FILE_NULL");
    return ERROR_CONEEPROM_FILE_NULL;
  }
  // The conversion gets its own tree, so nothing it does to it reaches the document the board
  // holds.
  pugi::xml_document copy;
  copy.reset(*document);
  return DevConEEPromXml2Stream(board, E2PromKindConnector, copy, std::move(out));
}

// A board without connector board counts as success here, whereas ConEEPromErase reports an error
// for it. With writeEEProm false the image is built and dropped, which only tells whether it can
// be built. Otherwise write, SystemXML copy and backup follow, and the first code other than 0
// ends the chain.
int ConEEProm2EEProm(int board, bool writeEEProm) {
  korva_trace::E2PromBoardCommandTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "ConEEProm2EEProm", board);
  if (!hasConnectorBoard(board)) return 0;
  auto stream = std::make_shared<uni::ManagedBuffer>();
  int result = ConEEProm2Stream(board, stream);
  if (result == 0 && writeEEProm) {
    result = DevWriteConEEPromStream(board, stream);
    if (result == 0) result = ConEEProm2SystemXML(board);
    if (result == 0) result = EEProm2Backup(board, false, true);
  }
  logStep(trace, result);
  return result;
}

// Both documents must be present before either is saved. If the second save throws, the first file
// has already been written.
int BaseEEProm2SystemXML(int board) {
  KorvaBoard& object = boardObject(board);
  const auto base = object.getBaseE2PromXML();
  const auto selfCal = object.getSelfCalE2PromXML();
  if (!base || !selfCal) return ERROR_BASEEEPROM_FILE_NULL;
  try {
    SaveXML(*base, systemXmlFile(board, "_BaseEEProm_Master.XML").string(), true);
    SaveXML(*selfCal, systemXmlFile(board, "_BaseEEProm_Selfcal.XML").string(), true);
  } catch (const std::exception&) {
    return ERR_INTERNAL_ERROR;
  }
  return 0;
}

int ConEEProm2SystemXML(int board) {
  KorvaBoard& object = boardObject(board);
  const auto con = object.getConE2PromXML();
  if (!con) return ERROR_CONEEPROM_FILE_NULL;
  try {
    SaveXML(*con, systemXmlFile(board, "_ConEEProm.XML").string(), true);
  } catch (const std::exception&) {
    return ERR_INTERNAL_ERROR;
  }
  return 0;
}

// The board lookup comes before the simulated check, so a missing board manager gives
// ERR_INTERNAL_ERROR in either mode.
int EEProm2Backup(int board, bool forceBase, bool forceCon) {
  KorvaBoard* found = nullptr;
  try {
    found = &boardObject(board);
  } catch (const std::exception&) {
    return ERR_INTERNAL_ERROR;
  }
  if (g_simulatedMode.load()) return 0;
  KorvaBoard& object = *found;
  // Declared before RtOpen so that it records the closed state; a board opened just for the backup
  // is closed again on every return below.
  const KeptOpenState openState(object, board);
  if (!openState.wasOpen() && !RtOpen(board)) return ERR_BOARD_NOT_OPEN;

  const fs::path folder = folderOf(&getBackupFolder);
  const std::string display = fileNamePart(object.getDisplayName());
  const std::string baseSerial = fileNamePart(object.getSerialNumberFromE2Prom());
  std::string existing;
  // Only documents that came from the EEPROM are backed up. A force flag short-circuits the search
  // for an existing backup.
  if (object.getBaseE2PromXMLSource() == E2PromSourceE2Prom &&
      (forceBase || !HaveEEPROMBackup(board, E2PromKindBase, existing))) {
    // The join puts the self-calibration part into the base document, so it runs on clones and the
    // board keeps its two documents apart.
    const auto base = object.cloneBaseE2PromXML();
    const auto selfCal = object.cloneSelfCalE2PromXML();
    if (!base || !selfCal || !JoinBaseEEPromXML(*base, *selfCal)) return ERR_INTERNAL_ERROR;
    saveBackup(*base, folder / fmt::format("{}_base_{}.xml", display, baseSerial));
  }
  const auto con = object.getConE2PromXML();
  if (hasConnectorBoard(board) && con && (forceCon || !HaveEEPROMBackup(board, E2PromKindConnector, existing))) {
    saveBackup(*con, folder / fmt::format("{}_{}_con_{}.xml", display, baseSerial,
                                          fileNamePart(object.getConSerialNumberFromE2Prom())));
  }
  return 0;
}

// Nothing on the board changes until the file has been found, read, parsed and split; each failure
// before that returns ERROR_BASEEEPROM_NO_BACKUP_FILE.
int loadEEPromDocumentFromFile(int board) {
  KorvaBoard* found = nullptr;
  try {
    found = &boardObject(board);
  } catch (const std::exception&) {
    return ERR_INTERNAL_ERROR;
  }
  if (g_simulatedMode.load()) return 0;
  KorvaBoard& object = *found;
  const std::string serial = e2PromSerialNumber(object);
  // The simulator's serial number belongs to no real board, so it cannot select a backup.
  if (serial.empty() || serial == kSimulatedSerial) return ERROR_BASEEEPROM_NO_BACKUP_FILE;
  std::string path;
  if (!HaveEEPROMBackup(board, E2PromKindBase, path)) return ERROR_BASEEEPROM_NO_BACKUP_FILE;
  std::ifstream in(path, std::ios::binary);
  if (!in) return ERROR_BASEEEPROM_NO_BACKUP_FILE;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto document = std::make_shared<pugi::xml_document>();
  if (!document->load_string(text.c_str())) return ERROR_BASEEEPROM_NO_BACKUP_FILE;
  auto selfCal = std::make_shared<pugi::xml_document>();
  // Undoes the join made by EEProm2Backup: the self-calibration part moves out into its own
  // document.
  if (!MoveSelfCalXML(*document, *selfCal)) return ERROR_BASEEEPROM_NO_BACKUP_FILE;
  // The source has to be the EEPROM, or EEProm2Backup would skip the base part during the write
  // below.
  object.setBaseE2PromXML(document, E2PromSourceE2Prom);
  // A backup without self-calibration part leaves this document empty, and the board's
  // self-calibration is reset instead.
  if (selfCal->document_element())
    object.setSelfCalE2PromXML(selfCal, E2PromSourceE2Prom);
  else
    korva_seams::ResetSelfCal(board);
  // A positive code becomes the write error; a negative one, logged as a warning, counts as
  // success.
  return BaseEEProm2EEProm(board) > 0 ? ERROR_BASEEEPROM_WRITE_ERROR : 0;
}
