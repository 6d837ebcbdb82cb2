// The status tables and the helpers without a window.
#include "support/status_texts.h"

#include <QCoreApplication>
#include <QString>
#include <boost/lexical_cast.hpp>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <pugixml.hpp>
#include <random>
#include <stdexcept>

#include "korvanet_api/device_api.h"
#include "plat/dynlib.h"
#include "plat/system.h"
#include "uni/uni_codes.h"
#include "vmpxi_api_codes.h"

namespace vema2explorer {

// Rows are searched in order, so they need no sorting, but the closing -1 row must stay last
// because the search has no other bound. The English text is also the key for its translation:
// changing a character here detaches the existing translations of that row.
const StatusMessageRow STATUS_MESSAGE_TABLE[] = {
    {0, "Operation completed successfully!"},
    {7, "An internal system error occurred!"},
    {2, "System error!\r\n%s not found.\nThe application will terminate."},
    {500, "Hardware import failed!"},
    {501, "Failed to load simulation configuration!"},
    {1010, "Successfully updated the enclosure data.\n\nKORVANet device will restart to apply new values!"},
    {1000, "Successfully updated the enclosure data.\n\nRestart VELMARIS Explorer to apply new values!"},
    {1100, "Writing data not supported for this enclosure type!"},
    {1101, "Invalid serial number!"},
    {1102, "Invalid user data!"},
    {303, "<html><b>Enclosure data access error.<br/>Try to run the app as administrator</b></html>"},
    {3000, "Firmware Update complete.\r\nPlease power cycle the boards."},
    {3001, "Firmware Update skipped.\r\nNo need to power cycle the boards."},
    {3002, "Firmware Update failed.\r\nPlease retry the update before power cycling\r\nthe boards."},
    {4003, "Failed to access base board data."},
    {4004, "Failed to access base board EEPROM."},
    {8, "Error!\r\nFailed to create data package!"},
    {9, "Warning!\r\nNo files to collect for report package!"},
    {4005, "Error!\r\nFailed to open the selected EEPROM backup file!"},
    {4006, "Error!\r\nThe selected EEPROM backup file is not valid\r\nfor the target!"},
    {4007, "Error!\r\nFailed to write data to the base EEPROM!"},
    {4008, "Error!\r\nFailed to write data to the connector panel EEPROM!"},
    {4009, "Error backing up the EEPROM files!"},
    {10,
     "KORVA hardware is used by another application.\r\nVELMARIS Explorer will not be able to\r\ndisplay local KORVA "
     "boards."},
    {260108, "<html><b>Registry access error.<br/>Run the app as administrator and try again.</b></html>"},
    {-1, nullptr},
};

// Holds a text for each nonzero code that mapFirmwareUpdateResult returns; a new code there needs
// a row here, or getFirmwareMessage gives an empty text.
const StatusMessageRow FIRMWARE_MESSAGE_TABLE[] = {
    {3003, "Error parsing firmware listing XML."},
    {3004, "Firmware file not found!"},
    {3005, "Accessing firmware file failed."},
    {3006, "Unknown board model."},
    {3007, "Selected firmware revision not found."},
    {1, "An internal error occurred."},
    {-1, nullptr},
};

namespace {

// What the utility library's table calls a code outside it.
constexpr const char* kUnknownCodeName = "ERR_UNKNOWN";

// The end row is recognised by its code alone, so -1 itself can't be looked up and gives null like
// any code without a row.
const char* rowText(const StatusMessageRow* table, std::int32_t code) {
  for (const StatusMessageRow* row = table; row->code != -1; ++row)
    if (row->code == code) return row->text;
  return nullptr;
}

}  // namespace

std::string statusMessageText(std::int32_t code) {
  // The translations keep "%s" for the library's name and "%1" for the code.
  const char* context = "VxStatusTexts";
  const char* text = rowText(STATUS_MESSAGE_TABLE, code);
  // A code without a row, -1 included, still gives a text: 12345 ends in "Error code 12345.".
  if (!text)
    return QCoreApplication::translate(context, "Unknown error encountered!\r\nError code %1.").arg(code).toStdString();
  // Without a matching translation, translate returns the English source text, so the result is
  // usable with no translator installed.
  QString result = QCoreApplication::translate(context, text);
  // The file the loader looks for on this platform ("libvmpxi_api.so").
  if (code == 2) result.replace("%s", QString::fromStdString(plat::nativeLibraryName(kDeviceLibraryName)));
  return result.toStdString();
}

// Tries the sources in a fixed order: the utility library's names, then the device library's
// texts, then the plain number. A code known to both libraries therefore gets the utility
// library's name.
std::string uniOsalErrorName(std::int32_t code) {
  const std::string uniName = uni::interfaceCodeName(code);
  if (uniName != kUnknownCodeName) return uniName;
  // The library's own texts, from the library the explorer has bound; it
  // names codes it does not know "ERROR_NOT_KNOWN".
  const std::string libraryText = korvanet_api::deviceApiErrorText(code);
  // Both an empty text and the library's own unknown marker fall through to the number, so the
  // caller still sees which code it was.
  if (!libraryText.empty() && libraryText != "ERROR_NOT_KNOWN") return libraryText;
  return std::to_string(code);
}

// scanf's "%X": blanks skipped, an optional sign and "0x", then digits up to
// the first that is none; the value kept modulo 2^32 as the conversion into
// a 32-bit integer keeps it.
bool readHexVersion(const std::string& text, std::uint32_t& value) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const unsigned long long number = std::strtoull(begin, &end, 16);
  // No digit was consumed, as with "" or "xyz". Trailing text is no failure: "1F.2" stops at the
  // dot and gives 31.
  if (end == begin) return false;
  // Keeps the low 32 bits: "100000002" becomes 2.
  value = static_cast<std::uint32_t>(number);
  return true;
}

bool compareVersions(const std::string& reference, const std::string& candidate, std::string& result) {
  std::uint32_t referenceValue = 0;
  std::uint32_t candidateValue = 0;
  // Both values are read before the result is touched, so a failure leaves the caller's text as it
  // was.
  if (!readHexVersion(reference, referenceValue) || !readHexVersion(candidate, candidateValue)) return false;
  // Numbers are compared, not texts: reference "9" and candidate "10" are 9 and 16, so the
  // candidate is "Newer", and "0x1f" against "1F" is "Current".
  if (candidateValue < referenceValue)
    result = "Older";
  else if (candidateValue > referenceValue)
    result = "Newer";
  else
    result = "Current";
  return true;
}

std::int32_t getEstimatedUpdateTime(const std::string& listingXml) {
  constexpr std::int32_t kDefaultSeconds = 213;
  pugi::xml_document document;
  if (!document.load_buffer(listingXml.data(), listingXml.size())) return kDefaultSeconds;
  // With no element in the document, root becomes a null node. pugixml answers lookups on it with
  // null handles, so that case ends at the missing-value test below.
  pugi::xml_node root = document.first_child();
  while (root && root.type() != pugi::node_element) root = root.next_sibling();
  // The device library writes the estimate as a child element; an
  // attribute of the root, where there is one, goes first.
  const pugi::xml_attribute attribute = root.attribute("EstimatedUpdateTime");
  const pugi::xml_node element = root.child("EstimatedUpdateTime");
  if (!attribute && !element) return kDefaultSeconds;
  // An attribute that is present but empty still wins over the child element; its text then fails
  // the conversion and gives the default.
  const char* text = attribute ? attribute.value() : element.child_value();
  double seconds = 0;
  // The whole text must be a number: "90.7" passes, "90 s" does not. Words such as "inf" and "nan"
  // can convert too, hence the finiteness test that follows.
  if (!boost::conversion::try_lexical_convert(text, seconds)) return kDefaultSeconds;
  // A value the progress display cannot count down (negative, not finite
  // or beyond 32 bits) is no estimate.
  if (!std::isfinite(seconds) || seconds < 0 ||
      seconds >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return kDefaultSeconds;
  // The range test above must stay ahead of this cast, as converting a double that does not fit
  // the integer is undefined. 90.7 becomes 90, and 0 is kept as a valid estimate.
  return static_cast<std::int32_t>(seconds);
}

// Several results may share one code: a missing listing and a missing firmware file both give
// 3004, "Firmware file not found!". Success stays 0, which has no text in the firmware table.
std::int32_t mapFirmwareUpdateResult(std::int32_t result) {
  switch (result) {
    case 0:
      return 0;
    case ERROR_FIRMWARE_FILE_ERROR:
      return 3005;
    case ERROR_LISTING_FILE_NOT_FOUND:
      return 3004;
    case ERROR_LISTING_FILE_ERROR:
      return 3003;
    case WARNING_FIRMWARE_FILE_NOT_FOUND:
      return 3004;
    case WARNING_FIRMWARE_MODEL_NOT_FOUND:
      return 3006;
    case WARNING_FIRMWARE_REVISION_NOT_FOUND:
      return 3007;
    default:
      return 1;
  }
}

std::string getFirmwareMessage(std::int32_t code) {
  const char* text = rowText(FIRMWARE_MESSAGE_TABLE, code);
  // Null has to be replaced here, since a std::string must not be built from a null pointer. The
  // text is returned as the table holds it, without translation.
  return text ? text : "";
}

// Only composes a name: nothing is created and no existing entry is looked for. Uniqueness rests
// on 16 random hexadecimal digits, 64 bits in all, so the caller creates the file or folder
// itself.
std::string makeUniqueTempPath() {
  char folder[260] = {};
  plat::DWORD length = plat::GetTempPathA(sizeof folder, folder);
  if (length == 0 || length >= sizeof folder) throw std::runtime_error("makeUniqueTempPath: no temporary folder");
  static const char kDigits[] = "0123456789abcdef";
  std::random_device source;
  // Each percent sign is a slot for one digit and the dashes stay, giving for example
  // 3fa0-91c2-07be-d45a.
  std::string name = "%%%%-%%%%-%%%%-%%%%";
  for (char& c : name)
    if (c == '%') c = kDigits[source() % 16];
  return (std::filesystem::path(std::string(folder, length)) / name).string();
}

std::string flattenLineBreaks(std::string text) {
  // A CR LF pair becomes two blanks, "a\r\nb" turning into "a", two blanks and "b", so character
  // positions in the text remain valid.
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

}  // namespace vema2explorer
