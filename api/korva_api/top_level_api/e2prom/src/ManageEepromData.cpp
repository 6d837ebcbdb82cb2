// Whole EEPROM images at byte level: header check, file 0 and its zip
// archive, image building, writes, erases, backups and the automatic
// restore.
#include "ManageEepromData.h"

#include <fmt/core.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BaseEEProm.h"
#include "BoardIdentity.h"
#include "DataFolders.h"
#include "DescriptionText.h"
#include "E2PromAccess.h"
#include "E2PromFacet.h"
#include "E2PromHeader.h"
#include "E2PromImage.h"
#include "E2PromMgr.h"
#include "E2PromXMLDataMgr.h"
#include "E2PromZip.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"
#include "korva_core/DriverState.h"
#include "plat/system.h"
#include "signatures/ChannelEepromSignatures.h"
#include "signatures/E2PromStorageSignatures.h"
#include "uni/buffer.h"

namespace {

namespace fs = std::filesystem;
using namespace e2prom_data;

constexpr std::uint8_t kWriteAddressByte = 0xA0;
constexpr int kStreamWriteAttempts = 5;
constexpr char kSimulatedSerial[] = "12345678";

// The board object at the index; null without the board manager.
std::shared_ptr<KorvaBoard> boardIfManaged(int board) {
  // A failing lookup becomes null, so callers such as the image builder can go on without a board
  // object.
  try {
    return getBoardMgr().boardAt(board);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Every kind other than the connector maps to the base EEPROM, here as in the helpers below.
// Writers have to check the kind before they rely on this.
std::uint32_t busWordOf(int kind) { return kind == E2PromKindConnector ? kConE2PromBusWord : kBaseE2PromBusWord; }

std::size_t sizeOfKind(int kind) {
  return static_cast<std::size_t>(kind == E2PromKindConnector ? kConE2PromSize : kBaseE2PromSize);
}

const char* wordOfKind(int kind) { return kind == E2PromKindConnector ? "con" : "base"; }

bool isHexSerial(const std::string& text) {
  // The character is taken as unsigned because std::isxdigit is undefined for negative values,
  // which bytes from an EEPROM can give.
  return text.size() == 8 && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

bool iendsWith(std::string_view text, std::string_view suffix) {
  // The size comparison has to come first: with a shorter text the subtraction would wrap around
  // and substr would throw.
  return text.size() >= suffix.size() && iequals(text.substr(text.size() - suffix.size()), suffix);
}

// Null means that the allocation failed. Size 0 is no failure and gives a buffer with nothing
// allocated.
std::shared_ptr<uni::ManagedBuffer> newBuffer(std::size_t size) {
  auto buffer = std::make_shared<uni::ManagedBuffer>();
  if (size != 0 && buffer->allocate(size) != size) return nullptr;
  return buffer;
}

// The serial number a backup of the kind is named by: the EEPROM
// manager's for the base EEPROM, the board's cached one for the connector.
std::string backupSerial(KorvaBoard& board, int kind) {
  // An empty result means that no backup can be looked up. The connector's cached number is set by
  // DevReadEepromXmlFile from the header it has just read, so that read should come before the
  // search.
  if (kind == E2PromKindBase) {
    if (g_simulatedMode.load()) return kSimulatedSerial;
    const auto manager = board.facet<E2PromFacet>().manager();
    return manager ? manager->getSerialNumber() : std::string();
  }
  if (kind == E2PromKindConnector) return board.getSerialNumber();
  return {};
}

// Reads `length` bytes at `offset` of the EEPROM at 0x50 on the bus.
bool readEeprom(int board, std::uint32_t busWord, std::size_t offset, std::size_t length,
                std::shared_ptr<uni::ManagedBuffer>& bytes) {
  // The caller's pointer is replaced in any case and is null if the allocation failed. The data
  // counts only when exactly the requested number of bytes arrived.
  bytes = newBuffer(length);
  if (!bytes) return false;
  E2PromAccess_24LCXX eeprom;
  std::size_t count = 0;
  return eeprom.init(static_cast<std::uint32_t>(board), kE2PromDeviceAddress, busWord, 0) &&
         eeprom.read(bytes, offset, length, &count) && count == length;
}

// The board checks of the untraced writers: 256 without boards, 768 for an
// index beyond the last board.
int checkBoardIndex(int board) {
  if (g_boardCount <= 0) return ERR_BOARD_NOT_FOUND;
  if (board < 0 || board >= g_boardCount) return ERR_INVALID_BOARD_NO;
  return 0;
}

// Writes base and self-calibration documents as a whole version-2 image
// over a fresh manager on the I2C EEPROM, as the board's base write does.
int writeBaseDocumentsImage(int board, std::shared_ptr<pugi::xml_document> base,
                            std::shared_ptr<pugi::xml_document> selfCal, const std::string& serial) {
  auto manager = std::make_shared<E2PromMgrBaseE2Prom>();
  auto data = std::make_shared<E2PromXMLDataMgrBaseE2Prom>();
  // The order matters: the data manager needs its manager before createDataProc, and the version
  // has to be chosen before the documents are set, or setBaseXML would pick the one the manager
  // reports. Storing then fills the text slots, and zipping turns them into the archives that
  // imageFits measures.
  if (!manager->init(static_cast<std::uint32_t>(board), std::make_shared<E2PromAccess_24LCXX>()) ||
      !data->setE2PromMgr(manager) || !data->createDataProc(data->getLatestVersion()) ||
      !data->setBaseXML(std::move(base)) || (selfCal && !data->setSelfCalXML(std::move(selfCal))) ||
      !data->storeAllXmlStreams() || !manager->zipToRawStreams())
    return ERR_INTERNAL_ERROR;
  manager->setSerialNumber(serial);
  // Checked while nothing has been written yet, so an image that is too large leaves the EEPROM as
  // it was.
  if (!manager->imageFits()) return ERROR_E2PROM_SIZE;
  return manager->writeE2Prom() ? 0 : ERROR_E2PROM_I2C_ERROR;
}

// A backup that holds XML text: its document into xml and its image, built
// as the base or connector write builds it, back into the EEPROM.
bool restoreXmlBackup(int board, int kind, const std::vector<char>& bytes,
                      const std::shared_ptr<uni::ManagedBuffer>& xml, korva_trace::EepromRestoreTrace& trace) {
  auto document = std::make_shared<pugi::xml_document>();
  // A backup that does not parse is refused before the caller's buffer or the EEPROM is touched.
  if (!document->load_buffer(bytes.data(), bytes.size()) || !document->document_element()) return false;
  const std::string text = std::string(bytes.data(), bytes.size());
  // The caller gets the file's text as it stands, not a new serialisation. One byte more than the
  // text is allocated: 1000 bytes of text need 1001.
  if (!xml || xml->allocate(text.size() + 1) != text.size() + 1) return false;
  std::memcpy(xml->data(), text.data(), text.size());
  int written = 0;
  if (kind == E2PromKindBase) {
    auto selfCal = std::make_shared<pugi::xml_document>();
    auto master = std::make_shared<pugi::xml_document>();
    if (!SplitBaseEEPromXML(*document, *master, *selfCal)) return false;
    // A missing element yields an empty string here, not a null pointer, so the std::string can be
    // built from it directly.
    const std::string serial = master->document_element().first_element_by_path("BoardInfo/SerialNumber").child_value();
    written = writeBaseDocumentsImage(board, master, selfCal, serial);
  } else {
    // The stream has to be a new one, since binStreamFromZipBytes refuses a buffer that already
    // has content. The conversion also removes "Source" from the document, which does not affect
    // the text already copied into xml.
    auto stream = std::make_shared<uni::ManagedBuffer>();
    written = DevConEEPromXml2Stream(board, kind, *document, stream);
    if (written == 0) written = DevWriteEEPromStreamOfType(board, kind, stream);
  }
  // A failed write is only logged: the document was recovered and the caller can use it, though
  // the EEPROM does not hold it yet.
  if (written != 0) KORVA_TRACE_LOG(trace, LogDeveloperDebug, "unable to re-persist file");
  return true;
}

// The base model a base backup file names in "BoardInfo/BaseModel": of its
// XML text (what the backup command writes) or of the first document of
// the EEPROM image that older backups hold; nullopt when it names none.
std::optional<std::uint32_t> backupBaseModel(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string text = bytes;
  const auto first =
      std::find_if(bytes.begin(), bytes.end(), [](char c) { return !std::isspace(static_cast<unsigned char>(c)); });
  // The first byte that is not white space decides the format: '<' means XML text, anything else
  // is tried as an EEPROM image. An empty file takes the second way too.
  if (first == bytes.end() || *first != '<') {
    std::vector<std::string> documents;
    std::string error;
    if (!e2prom_image::decode(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), documents, error) ||
        documents.empty())
      return std::nullopt;
    text = documents.front();
  }
  pugi::xml_document document;
  if (!document.load_string(text.c_str())) return std::nullopt;
  return description_text::parseHex(
      document.document_element().first_element_by_path("BoardInfo/BaseModel").child_value());
}

}  // namespace

// Reads the header from BinStream when one is given and from the EEPROM otherwise, with dwI2CClk
// as the bus word. The size and serial number returned are what the header claims; whether file 0
// is really there is left to the callers.
int DevCheckEepromHeader(int nBoardNo, int* pFileSize, std::uint32_t dwI2CClk, const char* BinStream,
                         std::size_t dwBinStreamSize, std::string& serial_number) {
  korva_trace::EepromHeaderTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "DevCheckEepromHeader", nBoardNo,
                                       pFileSize, dwI2CClk, korva_trace::traceBytes(BinStream, dwBinStreamSize),
                                       dwBinStreamSize, serial_number);
  if (!pFileSize) {
    KORVA_TRACE_LOG(trace, LogOnError, "{}", getErrorConstantText(ERR_PARAM_INVALID));
    return ERR_PARAM_INVALID;
  }
  *pFileSize = 0;
  constexpr std::size_t kPrimary = 24;
  std::shared_ptr<uni::ManagedBuffer> head;
  if (BinStream) {
    // The stream must hold the complete primary header: 23 bytes are refused, 24 are enough.
    if (dwBinStreamSize < kPrimary) {
      KORVA_TRACE_LOG(trace, LogOnWarning, "{}", getErrorConstantText(kHeaderInvalid));
      return kHeaderInvalid;
    }
    head = newBuffer(kPrimary);
    if (!head) return ERR_INTERNAL_ERROR;
    std::memcpy(head->data(), BinStream, kPrimary);
  } else if (!readEeprom(nBoardNo, dwI2CClk, 0, kPrimary, head)) {
    // A failed transfer is not a corrupt header.
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "E2Prom Header Read failed");
    return ERROR_E2PROM_I2C_ERROR;
  }
  E2PromHeader header;
  // A header that does not parse gives a different code from a failed transfer.
  // DevReadEepromXmlFile turns it into kHeaderInvalid, which in turn allows a restore from the
  // backup.
  if (!header.ProcessPrimaryBinStream(head)) return ERR_INTERNAL_ERROR;
  *pFileSize = static_cast<int>(header.GetFileInfo(0).size);
  // Set on success only; after an error the caller's string keeps its former value, while the size
  // has already been set to 0.
  serial_number = header.GetSerialNumber();
  return 0;
}

int DevGetEepromData(int nBoardNo, int nFileSize, char* pEepromData, std::uint32_t dwI2CClk, const char* BinStream,
                     std::size_t dwBinStreamSize) {
  korva_trace::EepromDataTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "DevGetEepromData", nBoardNo, nFileSize,
                                     korva_trace::traceBytes(pEepromData, nFileSize > 0 ? nFileSize : 0), dwI2CClk,
                                     BinStream, dwBinStreamSize);
  // The caller's buffer must have room for nFileSize bytes, which cannot be checked here.
  if (nFileSize < 0 || !pEepromData) return ERR_PARAM_INVALID;
  const auto size = static_cast<std::size_t>(nFileSize);
  // The length of the stream is compared in two steps because the subtraction is unsigned and
  // would wrap for a stream shorter than the offset. A stream with 100 bytes after the offset
  // serves a file of 100 bytes but not one of 101.
  if (BinStream) {
    // The stream must hold the whole file: nothing beyond it is read.
    if (dwBinStreamSize < kImageFileOffset || dwBinStreamSize - kImageFileOffset < size) {
      KORVA_TRACE_LOG(trace, LogOnWarning, "the image stream of {} bytes does not hold file 0 of {} bytes",
                      dwBinStreamSize, size);
      return kDataNotReadable;
    }
    if (size) std::memcpy(pEepromData, BinStream + kImageFileOffset, size);
    return 0;
  }
  std::shared_ptr<uni::ManagedBuffer> bytes;
  // An empty file is complete without a transfer.
  if (size == 0) return 0;
  if (!readEeprom(nBoardNo, dwI2CClk, kImageFileOffset, size, bytes)) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Read E2Prom failed");
    KORVA_TRACE_LOG(trace, LogOnError, "{}", getErrorConstantText(ERROR_E2PROM_I2C_ERROR));
    return ERROR_E2PROM_I2C_ERROR;
  }
  std::memcpy(pEepromData, bytes->data(), size);
  return 0;
}

// Unpacks into the buffer the caller passes in, which is how the text gets back through the shared
// pointer taken by value. Every failure has the same code, and DevReadEepromXmlFile reports it as
// kUnzipFailed.
int DevUnzipEepromXmlStream(std::shared_ptr<uni::ManagedBuffer> zip, std::shared_ptr<uni::ManagedBuffer> xml) {
  if (!zip || !xml) {
    KORVA_LOG(LogOnError, "{}", getErrorConstantText(ERR_INTERNAL_ERROR));
    return ERR_INTERNAL_ERROR;
  }
  std::string text;
  if (!e2prom_zip::unzipSingleEntry(*zip, text)) return ERR_INTERNAL_ERROR;
  // One byte more than the text is allocated, so an empty document still gives a buffer of size 1.
  if (xml->allocate(text.size() + 1) != text.size() + 1) return ERR_INTERNAL_ERROR;
  if (!text.empty()) std::memcpy(xml->data(), text.data(), text.size());
  return 0;
}

// Runs the header check, the data read and the unzip in that order and gives each stage its own
// error code. _getEEPromXML relies on these codes to tell a corrupt image from one that could not
// be read.
int DevReadEepromXmlFile(int nBoardNo, int eEEPromType, std::shared_ptr<uni::ManagedBuffer> xml, std::uint32_t dwI2CClk,
                         const char* BinStream, std::size_t dwBinStreamSize) {
  korva_trace::EepromXmlTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "DevReadEepromXmlFile", nBoardNo,
                                    eEEPromType);
  int fileSize = 0;
  std::string serial;
  const int header = DevCheckEepromHeader(nBoardNo, &fileSize, dwI2CClk, BinStream, dwBinStreamSize, serial);
  // Passed on unchanged, here and after the data read, so that a bus failure is never taken for a
  // corrupt image and answered with a restore.
  if (header == ERROR_E2PROM_I2C_ERROR) return header;
  // A file 0 larger than the EEPROM is no valid header either.
  if (header != 0 || static_cast<std::size_t>(fileSize) > sizeOfKind(eEEPromType)) {
    // A size of 2 GB or more in the header arrives as a negative int. The cast to size_t makes it
    // huge, so the same comparison refuses it before a buffer is allocated.
    KORVA_TRACE_LOG(trace, LogOnError, "Check EEPROM Header Error!");
    return kHeaderInvalid;
  }
  // Cached before the data is read and unpacked: if one of those steps fails, the search for a
  // connector backup already has the serial number. Text that is not 8 hex digits does not replace
  // the cached one.
  if (eEEPromType == E2PromKindConnector && isHexSerial(serial))
    if (auto board = boardIfManaged(nBoardNo)) board->setSerialNumber(serial);
  auto data = newBuffer(static_cast<std::size_t>(fileSize));
  if (!data) {
    KORVA_TRACE_LOG(trace, LogOnError, "Memory Allocation Error!");
    return kDataBufferMissing;
  }
  const int read = DevGetEepromData(nBoardNo, fileSize, data->chars(), dwI2CClk, BinStream, dwBinStreamSize);
  if (read == ERROR_E2PROM_I2C_ERROR) return read;
  if (read != 0) {
    KORVA_TRACE_LOG(trace, LogOnError, "Get EEPROM Data Error!");
    return kDataNotReadable;
  }
  if (DevUnzipEepromXmlStream(data, xml) != 0) {
    KORVA_TRACE_LOG(trace, LogOnError, "temp EEPROM.zip file UNZIP Error!");
    return kUnzipFailed;
  }
  return 0;
}

int DevWriteEEPromStream(int nBoardNo, std::uint32_t dwI2CClk, std::shared_ptr<uni::ManagedBuffer> stream) {
  korva_trace::EepromStreamWriteTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "DevWriteEEPromStream", nBoardNo,
                                            dwI2CClk);
  // The codes for these two cases differ from those of checkBoardIndex. Callers that come through
  // DevWriteEEPromStreamOfType have passed that check already and get its codes.
  if (g_boardCount <= 0) return ERR_BOARD_NO_NOT_VALID;
  if (nBoardNo < 0 || nBoardNo >= g_boardCount) return ERR_BOARD_NOT_FOUND;
  if (!stream) return ERR_PARAM_INVALID;
  int result = 0;
  // Five attempts in all, each with the whole stream. When all of them fail, the code of the last
  // one is returned.
  for (int left = kStreamWriteAttempts; left >= 1; --left) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "E2Prom-write retires left:  int retry = {},", left);
    std::size_t written = 0;
    result =
        e2prom_legacy::writeE2Prom(nBoardNo, dwI2CClk, kWriteAddressByte, 0, stream->data(), stream->size(), &written);
    // A write that reports success ends the loop even if it was short; the wrong count is returned
    // as an error and not tried again.
    if (result == 0) return written == stream->size() ? 0 : ERR_INTERNAL_ERROR;
    // The sign of the code only chooses the log level. Both kinds of failure lead to the next
    // attempt.
    if (result > 0)
      KORVA_TRACE_LOG(trace, LogOnError, "{}", getErrorConstantText(result));
    else
      KORVA_TRACE_LOG(trace, LogOnWarning, "{}", getErrorConstantText(result));
  }
  return result;
}

int DevWriteEEPromStreamOfType(int nBoardNo, int eEEPromType, std::shared_ptr<uni::ManagedBuffer> stream) {
  if (const int board = checkBoardIndex(nBoardNo); board != 0) return board;
  if (!stream) return ERR_PARAM_INVALID;
  // Necessary because busWordOf maps any unknown kind to the base EEPROM, which would then be
  // overwritten.
  if (eEEPromType != E2PromKindBase && eEEPromType != E2PromKindConnector) return kImageKindInvalid;
  return DevWriteEEPromStream(nBoardNo, busWordOf(eEEPromType), std::move(stream));
}

int DevWriteConEEPromStream(int nBoardNo, std::shared_ptr<uni::ManagedBuffer> stream) {
  return DevWriteEEPromStreamOfType(nBoardNo, E2PromKindConnector, std::move(stream));
}

// Looks through the backup folder for the newest file that belongs to this board and kind. Returns
// false without a board object, a serial number or a match, and sets the path only on success.
bool HaveEEPROMBackup(int nBoardNo, int eEEPromType, std::string& backup_file_path) {
  korva_trace::EepromXmlTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "HaveEEPROMBackup", nBoardNo, eEEPromType);
  const auto board = boardIfManaged(nBoardNo);
  if (!board) return false;
  const std::string serial = backupSerial(*board, eEEPromType);
  if (serial.empty()) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Failed because no serial number in EEPROM Header");
    return false;
  }
  // The name must end in kind and serial number, in any letter case: for the base EEPROM with
  // serial 0012ab34, "x_base_0012AB34.XML" matches and "x_con_0012ab34.xml" does not.
  const std::string suffix = std::string(eEEPromType == E2PromKindBase ? "_base_" : "_con_") + serial;
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Looking for backup for serial number:  std::string ser_no = '{}',",
                  serial);
  std::string folder;
  if (getBackupFolder(folder) != 0) return false;
  std::error_code ec;
  fs::path newest;
  fs::file_time_type newestTime{};
  // With the error code passed in, a folder that cannot be opened gives an empty range instead of
  // an exception, and the search ends without a match.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    std::error_code fileError;
    if (!entry.is_regular_file(fileError)) continue;
    const fs::path& path = entry.path();
    if (!iequals(path.extension().string(), ".xml") || !iendsWith(path.stem().string(), suffix)) continue;
    // Boards of different types share serial numbers (a new board's is
    // 00000000): a base backup that names another base model is another
    // board's. One that names none (older files) stays readable.
    if (eEEPromType == E2PromKindBase) {
      // Opens and parses the candidate, so it comes after the cheap comparison of the names.
      const std::optional<std::uint32_t> model = backupBaseModel(path);
      if (model && *model != board->getBaseModel()) continue;
    }
    const fs::file_time_type time = entry.last_write_time(fileError);
    // A file whose time cannot be read cannot be ranked, so it is passed over.
    if (fileError) continue;
    // The newest, and of equally new ones the last by name: one answer
    // whatever order the folder lists its files in.
    if (newest.empty() || time > newestTime || (time == newestTime && path.filename() > newest.filename())) {
      newest = path;
      newestTime = time;
    }
  }
  if (newest.empty()) return false;
  backup_file_path = newest.string();
  return true;
}

// Puts the backup's document into xml and writes the image back to the EEPROM. True means that the
// document was recovered; whether the write succeeded shows only in the log.
bool RestoreEEPROMBackup(int nBoardNo, int eEEPromType, std::string backup_file_path,
                         std::shared_ptr<uni::ManagedBuffer> xml) {
  korva_trace::EepromRestoreTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "RestoreEEPROMBackup", nBoardNo,
                                        backup_file_path);
  if (backup_file_path.empty()) return false;
  std::ifstream in(backup_file_path, std::ios::binary);
  if (!in) return false;
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.empty()) return false;
  // The backup command writes XML text; older backups hold a whole image.
  const auto first =
      std::find_if(bytes.begin(), bytes.end(), [](char c) { return !std::isspace(static_cast<unsigned char>(c)); });
  if (first != bytes.end() && *first == '<') return restoreXmlBackup(nBoardNo, eEEPromType, bytes, xml, trace);
  // The bytes are passed as the stream, so nothing is read from the bus and the bus word of 0 has
  // no effect. Reading the backup this way also proves that it unpacks before it overwrites the
  // EEPROM.
  if (DevReadEepromXmlFile(nBoardNo, eEEPromType, xml, 0, bytes.data(), bytes.size()) != 0) return false;
  auto image = newBuffer(bytes.size());
  // xml is filled by now, so a failed allocation only costs the write back and the result is still
  // true.
  if (!image) return true;
  std::memcpy(image->data(), bytes.data(), bytes.size());
  // With any other kind the document is still returned, but nothing is written.
  if (eEEPromType == E2PromKindBase || eEEPromType == E2PromKindConnector) {
    if (DevWriteEEPromStreamOfType(nBoardNo, eEEPromType, image) != 0)
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, "unable to re-persist file");
  }
  return true;
}

// Builds an image with a single file: the tag at the start, the archive size in bytes 12 to 15,
// the serial number from byte 16 and the archive at kImageFileOffset. It is the counterpart of
// DevCheckEepromHeader and DevGetEepromData, so a change to the layout has to be made on both
// sides.
int binStreamFromZipBytes(int nBoardNo, int eEEPromType, const uni::ManagedBuffer& zip,
                          std::shared_ptr<uni::ManagedBuffer> stream) {
  if (!stream) return kZipFileShort;
  std::string serial;
  // Without a board object the serial number stays empty and the image is built all the same.
  if (auto board = boardIfManaged(nBoardNo)) {
    if (eEEPromType == E2PromKindBase)
      serial = board->getSerialNumberFromE2Prom();
    else if (eEEPromType == E2PromKindConnector)
      serial = board->getConSerialNumberFromE2Prom();
  }
  const std::size_t total = kImageFileOffset + zip.size();
  // Only an empty stream is accepted, so an image that is already there is not replaced.
  if (stream->size() != 0 || stream->allocate(total) != total) return kZipFileShort;
  std::uint8_t* out = stream->data();
  std::memcpy(out, kE2PromTag, kE2PromTagLength);
  const auto size = static_cast<std::uint32_t>(zip.size());
  // The size is stored with the highest byte first, whatever the byte order of the host: an
  // archive of 500 bytes, 0x1F4, gives 00 00 01 F4.
  out[12] = static_cast<std::uint8_t>(size >> 24);
  out[13] = static_cast<std::uint8_t>(size >> 16);
  out[14] = static_cast<std::uint8_t>(size >> 8);
  out[15] = static_cast<std::uint8_t>(size);
  // The field has 8 bytes. A longer serial number is cut, and a shorter one fills only the first
  // bytes of the field.
  std::memcpy(out + 16, serial.data(), std::min<std::size_t>(serial.size(), 8));
  if (zip.size()) std::memcpy(out + kImageFileOffset, zip.data(), zip.size());
  return 0;
}

int _generateBinStreamFromZip(int nBoardNo, int eEEPromType, std::string pZipFileName,
                              std::shared_ptr<uni::ManagedBuffer> stream) {
  korva_trace::ZipStreamTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "_generateBinStreamFromZip", pZipFileName);
  if (pZipFileName.empty()) return ERR_PARAM_INVALID;
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "API : DevWriteBaseEepromZipFile");
  std::error_code ec;
  const auto fileSize = static_cast<std::uint32_t>(fs::file_size(pZipFileName, ec));
  // The error code has to be looked at as well, because file_size returns the largest possible
  // value on failure, not 0.
  if (ec || fileSize == 0) {
    KORVA_TRACE_LOG(trace, LogOnError,
                    "API : DevWriteBaseEepromZipFile<> : Invalid Zip File Size! int nZipFileSize = {},", 0);
    return kZipFileMissing;
  }
  auto zip = newBuffer(fileSize);
  if (!zip) return kZipBufferMissing;
  std::ifstream in(pZipFileName, std::ios::binary);
  if (!in) return kZipFileNotReadable;
  in.read(zip->chars(), static_cast<std::streamsize>(fileSize));
  // Catches a file that became shorter after its size was taken; otherwise the image would contain
  // bytes that were never read.
  if (static_cast<std::uint32_t>(in.gcount()) != fileSize) return kZipFileShort;
  return binStreamFromZipBytes(nBoardNo, eEEPromType, *zip, std::move(stream));
}

int DevConEEPromXml2Stream(int nBoardNo, int eEEPromType, pugi::xml_document& document,
                           std::shared_ptr<uni::ManagedBuffer> stream) {
  if (const int board = checkBoardIndex(nBoardNo); board != 0) return board;
  // This changes the caller's document: "Source" is gone from it after the call.
  if (pugi::xml_node root = document.document_element()) root.remove_child("Source");
  // The text the archive holds: raw, as every image file holds it.
  struct Writer : pugi::xml_writer {
    std::string text;
    // The library hands over the text in several pieces, so each is appended to what is already
    // there.
    void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
  } writer;
  // Uses the same raw format as serialise() in the data manager, without indentation or line
  // breaks, which keeps the archive small.
  document.save(writer, "", pugi::format_raw);
  // A document without root element has no text to store.
  const auto zip =
      document.document_element() ? e2prom_zip::zipSingleEntry(writer.text.data(), writer.text.size()) : nullptr;
  if (!zip) return kZipNotWritten;
  return binStreamFromZipBytes(nBoardNo, eEEPromType, *zip, std::move(stream));
}

// Reads the document of one EEPROM, or of the image in BinStream, and falls back to the newest
// backup when the image proves corrupt. Null means that no document could be had; the reason is
// only in the log.
std::shared_ptr<pugi::xml_document> _getEEPromXML(int nBoardNo, int eEEPromType, const char* BinStream,
                                                  std::size_t dwBinStreamSize) {
  korva_trace::EepromXmlTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "_getEEPromXML", nBoardNo, eEEPromType);
  if (g_boardCount <= 0 || nBoardNo < 0 || nBoardNo >= g_boardCount) return nullptr;
  // Checked here because the helpers for bus word and size treat an unknown kind as the base
  // EEPROM.
  if (eEEPromType != E2PromKindBase && eEEPromType != E2PromKindConnector) return nullptr;
  auto xml = std::make_shared<uni::ManagedBuffer>();
  const int read = DevReadEepromXmlFile(nBoardNo, eEEPromType, xml, busWordOf(eEEPromType), BinStream, dwBinStreamSize);
  // Captures xml by reference, so the same lambda parses the buffer of the first read and, after a
  // restore, the new one assigned below.
  auto parse = [&]() -> std::shared_ptr<pugi::xml_document> {
    auto document = std::make_shared<pugi::xml_document>();
    // A buffer without content has no text to point to; the empty string makes the parser fail in
    // the ordinary way.
    const char* text = xml->size() ? xml->chars() : "";
    if (document->load_string(text)) return document;
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Failed to parse XML document const char* xml_stream->CPtr() = '{}',",
                    logSafeText(text));
    return nullptr;
  };
  // An image that unpacks but does not parse as XML ends here with null; the backup is not tried
  // for it.
  if (read == 0) return parse();
  // In simulated mode a failed read never leads to a restore, so nothing is written.
  if (g_simulatedMode.load()) return nullptr;
  // Only an image that was read but is not valid counts as corrupt: a
  // failed transfer touches nothing.
  if (read != kHeaderInvalid && read != kUnzipFailed) {
    // Besides the transfer error, kDataNotReadable and kDataBufferMissing come here: they do not
    // show that the EEPROM's content is bad, so it must not be overwritten.
    KORVA_TRACE_LOG(trace, LogOnError, "{}", getErrorConstantText(ERROR_E2PROM_I2C_ERROR));
    return nullptr;
  }
  std::string backup;
  std::shared_ptr<pugi::xml_document> result;
  std::string outcome;
  // The restore gets a new buffer, so nothing left over from the failed read can mix with the
  // backup's text.
  if (!HaveEEPROMBackup(nBoardNo, eEEPromType, backup)) {
    outcome = " Eprom Zip file corrupted but no backup found";
  } else if (xml = std::make_shared<uni::ManagedBuffer>(); !RestoreEEPROMBackup(nBoardNo, eEEPromType, backup, xml)) {
    outcome = " Eprom Zip file corrupted and could not be restord";
  } else {
    outcome = " Eprom Zip file corrupted but restored successfully";
    result = parse();
  }
  // Each outcome text begins with its own space, which gives for example "Board0 con Eprom Zip
  // file corrupted but no backup found".
  const std::string message = fmt::format("Board{} {}{}", nBoardNo, wordOfKind(eEEPromType), outcome);
  // The command log gets the I2C error code in all three cases, even after a successful restore,
  // so only the message tells them apart.
  LogCommandResult(ERROR_E2PROM_I2C_ERROR, plat::timeGetTime(), "_getEEPromXML", 0, 0, 0, message.c_str(), "", "");
  KORVA_TRACE_LOG(trace, LogOnError, "{}", message);
  return result;
}

std::shared_ptr<pugi::xml_document> DevGetConEEPromXML(int nBoardNo) {
  if (nBoardNo < 0 || nBoardNo >= g_boardCount) return nullptr;
  // The null stream makes the read go to the connector EEPROM itself.
  return _getEEPromXML(nBoardNo, E2PromKindConnector, nullptr, 0);
}

namespace {

// Shared by both erase commands below. The kind is passed on as given, without the check that the
// stream writers make.
int eraseThroughManager(int board, std::uint32_t kind) {
  if (const int checked = checkBoardIndex(board); checked != 0) return checked;
  const auto object = boardIfManaged(board);
  // Without a board object the manager is null, and dynamic_cast turns a null pointer into null
  // again, so one test below covers both cases.
  const auto manager = object ? object->facet<E2PromFacet>().manager() : nullptr;
  auto* common = dynamic_cast<E2PromMgrCommon*>(manager.get());
  // With no manager to erase through, the call returns 0 and the EEPROM is not touched.
  if (!common) return 0;
  // The manager's flag is true when the erase was written.
  return common->eraseE2Prom(static_cast<E2PromKind>(kind)) ? 0 : ERROR_E2PROM_I2C_ERROR;
}

}  // namespace

int destroyEEPROM(int nBoardNo, std::uint32_t eEEPromType) {
  korva_trace::EepromDestroyTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "destroyEEPROM", nBoardNo, eEEPromType);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  return eraseThroughManager(nBoardNo, eEEPromType);
}

// Takes the same path as destroyEEPROM and returns the same codes, but leaves no trace of the
// call.
int DevEraseEEProm(int nBoardNo, std::uint32_t eEEPromType) { return eraseThroughManager(nBoardNo, eEEPromType); }
