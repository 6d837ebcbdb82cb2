// Whole EEPROM images of a board's base (kind 1) and connector (kind 2)
// EEPROM at byte level: the header check, the zip archive of file 0 and
// its one XML document, images built from zip archives and documents,
// writes with retries, erases, and the backup files with the automatic
// restore of an EEPROM whose content is corrupt.
//
// Reads and writes take the I2C path (a fresh E2PromAccess_24LCXX per read,
// the legacy page writer for writes) whatever back end the board's EEPROM
// manager uses; only the erase goes through the manager. Given an image
// stream, the functions work on it and never touch the EEPROM.
//
// Result codes of their own (no text in the table of error texts):
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <string>

namespace uni {
class ManagedBuffer;
}

namespace e2prom_data {

inline constexpr int kImageKindInvalid = -1;    // kind other than 1 or 2
inline constexpr int kHeaderInvalid = -10;      // header not readable or not valid
inline constexpr int kDataNotReadable = -12;    // file 0 not readable (or beyond the stream)
inline constexpr int kUnzipFailed = -15;        // the archive does not unzip
inline constexpr int kZipNotWritten = -201;     // the document's archive was not made
inline constexpr int kZipFileMissing = -301;    // zip file missing or empty
inline constexpr int kZipBufferMissing = -302;  // no buffer for the zip archive
inline constexpr int kZipFileNotReadable = -303;
inline constexpr int kZipFileShort = -304;  // read short, or no image buffer
inline constexpr int kDataBufferMissing = -1200;

// The image's first file begins here, whatever the header version.
inline constexpr std::size_t kImageFileOffset = 32;

}  // namespace e2prom_data

// Reads and checks the primary header (24 bytes): *pFileSize the size of
// file 0, serial_number the header's. 100007 without pFileSize; -10 for a
// stream shorter than 24 bytes; 240001 when the EEPROM cannot be read;
// 100010 for a header that is not valid.
int DevCheckEepromHeader(int nBoardNo, int* pFileSize, std::uint32_t dwI2CClk, const char* BinStream,
                         std::size_t dwBinStreamSize, std::string& serial_number);
// Copies nFileSize bytes of file 0 into pEepromData: -12 when the stream
// holds fewer than 32 + nFileSize bytes; 240001 when the EEPROM cannot be
// read.
int DevGetEepromData(int nBoardNo, int nFileSize, char* pEepromData, std::uint32_t dwI2CClk, const char* BinStream,
                     std::size_t dwBinStreamSize);
// The single entry of the archive into xml, with a zero byte after it:
// 0, or 100010.
int DevUnzipEepromXmlStream(std::shared_ptr<uni::ManagedBuffer> zip, std::shared_ptr<uni::ManagedBuffer> xml);
// The three steps in a row: -10 (header), -12 (data; also a file 0 larger
// than the EEPROM kind, which gives -10), -15 (unzip), -1200; 240001 passes
// through when the EEPROM cannot be read.
int DevReadEepromXmlFile(int nBoardNo, int eEEPromType, std::shared_ptr<uni::ManagedBuffer> xml, std::uint32_t dwI2CClk,
                         const char* BinStream, std::size_t dwBinStreamSize);
// A whole image at EEPROM offset 0, up to five attempts.
int DevWriteEEPromStream(int nBoardNo, std::uint32_t dwI2CClk, std::shared_ptr<uni::ManagedBuffer> stream);
int DevWriteEEPromStreamOfType(int nBoardNo, int eEEPromType, std::shared_ptr<uni::ManagedBuffer> stream);
int DevWriteConEEPromStream(int nBoardNo, std::shared_ptr<uni::ManagedBuffer> stream);

// The newest backup file of the board's EEPROM of that kind (by
// modification time, then by name) in the Backup folder.
bool HaveEEPROMBackup(int nBoardNo, int eEEPromType, std::string& backup_file_path);
// The backup's document into xml (a zero byte after it), and its image
// written back to the EEPROM. A backup holds XML text (as the backup
// command writes it) or a whole image.
bool RestoreEEPROMBackup(int nBoardNo, int eEEPromType, std::string backup_file_path,
                         std::shared_ptr<uni::ManagedBuffer> xml);

// An image of 32 header bytes and the zip archive of the file or bytes.
int _generateBinStreamFromZip(int nBoardNo, int eEEPromType, std::string pZipFileName,
                              std::shared_ptr<uni::ManagedBuffer> stream);
int binStreamFromZipBytes(int nBoardNo, int eEEPromType, const uni::ManagedBuffer& zip,
                          std::shared_ptr<uni::ManagedBuffer> stream);
// An image of the document (its "Source" element removed), zipped in
// memory: 0, 256/768 for a board that is not there, -201 when the archive
// is not made (the stream unchanged).
int DevConEEPromXml2Stream(int nBoardNo, int eEEPromType, pugi::xml_document& document,
                           std::shared_ptr<uni::ManagedBuffer> stream);

// The document of the EEPROM (or of the image stream), empty on failure;
// an image that reads but is corrupt is restored from its backup.
std::shared_ptr<pugi::xml_document> _getEEPromXML(int nBoardNo, int eEEPromType, const char* BinStream,
                                                  std::size_t dwBinStreamSize);
std::shared_ptr<pugi::xml_document> DevGetConEEPromXML(int nBoardNo);

// Erases the EEPROM of the kind through the board's EEPROM manager: 0 when
// it was erased (or without manager), 240001 when the erase failed; 256
// without boards, 768 for an index beyond the last board.
int destroyEEPROM(int nBoardNo, std::uint32_t eEEPromType);
int DevEraseEEProm(int nBoardNo, std::uint32_t eEEPromType);
