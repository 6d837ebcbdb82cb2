// The explorer's status texts and the small helpers its window and its
// maintenance dialogs share. Everything but the message helpers is free of
// state and safe on any thread; the message helpers run on the GUI thread.
#pragma once
#include <cstdint>
#include <string>

class QWidget;

namespace vema2explorer {

struct StatusMessageRow {
  std::int32_t code;
  const char* text;
};

// Both tables end with a row of code -1.
extern const StatusMessageRow STATUS_MESSAGE_TABLE[];
extern const StatusMessageRow FIRMWARE_MESSAGE_TABLE[];

// The device library the status text of code 2 names.
inline constexpr const char* kDeviceLibraryName = "vmpxi_api_x64.dll";

// The text of a status code as showStatusMessage shows it, in the language
// of the installed translators: the table's row (first match), else "Unknown error encountered!\r\nError code <code>.".
std::string statusMessageText(std::int32_t code);

// Modal dialogs centred over the parent; askYesNo gives 3 for a
// confirmation and 1 for Cancel or a closed dialog.
void showStatusMessage(const std::string& title, std::int32_t code, QWidget* parent);
void showNotifyMessage(const std::string& title, const std::string& text, QWidget* parent);
void showErrorMessage(const std::string& title, const std::string& text, QWidget* parent);
int askYesNo(const std::string& title, const std::string& question, QWidget* parent);

// The name of a result code for the failure texts: a utility library code
// (0 and 700000-700020) by its name ("ERR_UNI_OSAL_ETIMEOUT"), a device
// library code by the bound library's text ("ERROR_EEPROM_PROTECT_FAILED
// (260106)"), any other code - the explorer's own, or any code while no
// library is bound - by its number ("4002").
std::string uniOsalErrorName(std::int32_t code);

// A firmware version text as an unsigned 32-bit number, read as scanf's
// "%X" reads it (the listing's versions are hexadecimal words); false, with
// `value` untouched, for a text that holds no number.
bool readHexVersion(const std::string& text, std::uint32_t& value);
// Reads both texts with readHexVersion; false, with `result` untouched,
// when either holds none; otherwise `result` is "Older", "Newer" or
// "Current" for the candidate against the reference, compared unsigned.
bool compareVersions(const std::string& reference, const std::string& candidate, std::string& result);

// The root element's "EstimatedUpdateTime" (its attribute, else its child
// element) in whole seconds (truncated); 213 for a text that is no XML, a
// missing value or a value that is no number of seconds.
std::int32_t getEstimatedUpdateTime(const std::string& listingXml);

// The explorer's firmware code of a device library result of the firmware
// update (1 for any result it does not know).
std::int32_t mapFirmwareUpdateResult(std::int32_t result);
// The firmware code's text, empty for a code without one.
std::string getFirmwareMessage(std::int32_t code);

// A new name in the platform's temporary folder of the form
// XXXX-XXXX-XXXX-XXXX (random hexadecimal digits); throws
// std::runtime_error when the platform gives no temporary folder.
std::string makeUniqueTempPath();

// Every CR and LF becomes one blank; the length stays.
std::string flattenLineBreaks(std::string text);

}  // namespace vema2explorer
