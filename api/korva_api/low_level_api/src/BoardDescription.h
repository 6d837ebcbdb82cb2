// Lookups and edits on a board's description documents that do not need
// the board object, and the data files of the listing archive installed
// next to the library.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>

// The archetype code of an archetype name ("KBT_CAN_FD" 20), the whole
// text compared without regard to case; 0 for any other text.
int parseBoardTypeName(const std::string& name);

// The section names of the two DMA buffers; empty for any other index.
std::string getDmaBufferName(int buffer);

// The maker's TEDS manufacturer identifier (a build setting).
int tedsManufacturerId();
// The first Template under TEDSData/TEDSInfo numbered 55, 56 or 57 (tried in
// this order) of the maker's manufacturer identifier; empty when none.
pugi::xml_node getTEDSTemplateNode(pugi::xml_node teds);

// Trims the channel elements of kind `kind` ("AI", "UART", ...) to numbers
// below `maximum` and lowers a larger declared count to it.
void trimChannelElements(const std::string& kind, std::uint32_t maximum, pugi::xml_node features,
                         pugi::xml_node channels);
// Trims the "Discret" channel elements and counts the kept ones per mode.
void trimDiscreteChannels(std::uint32_t maximum, pugi::xml_node features, pugi::xml_node channels);
// Removes every child whose name begins with "CounterSignalSources".
void removeCounterSignalSources(pugi::xml_node node);

// Bounds a value against the optional bounds of a template property: an
// out-of-range value is replaced by the property's own text, and the
// result is always within the bounds. 0 (then bounded) when a bound, the
// value or the own text is not a number.
std::int32_t clampIntToPlausibleRange(const std::optional<std::string>& min, const std::optional<std::string>& max,
                                      pugi::xml_node property, const std::string& value);
double clampDoubleToPlausibleRange(const std::optional<std::string>& min, const std::optional<std::string>& max,
                                   pugi::xml_node property, const std::string& value);
// A TEDS value checked against the plausible range and type of the
// template property `name` below the TEDS node.
std::string checkPowerSubModuleProperty(pugi::xml_node teds, const std::string& name, const std::string& value);

// Reads entry folder/name of the listing archive "VmKorva.lst" next to the
// library into `text` (empty for a missing entry): 0, -260001 when the
// library's folder is unknown, 260010 when the archive cannot be opened,
// 100010 (logged with the entry's name) for an entry that claims or
// decompresses to more than korva_archive::kArchiveEntryLimit; `text` is
// left as it was unless the answer is 0.
std::int32_t loadListedFile(const std::string& folder, const std::string& name, std::string& text);
// The same from the given archive file.
std::int32_t loadListedFileFrom(const std::string& archive, const std::string& folder, const std::string& name,
                                std::string& text);

namespace korva_archive {
class OpenedArchive;
}

// The listing archive opened once for several entries read one after the
// other (the template files of the start); each load answers as
// loadListedFile does. Not for several threads at once.
class ListedFiles {
 public:
  ListedFiles();
  ~ListedFiles();
  ListedFiles(const ListedFiles&) = delete;
  ListedFiles& operator=(const ListedFiles&) = delete;

  std::int32_t load(const std::string& folder, const std::string& name, std::string& text);

 private:
  std::unique_ptr<korva_archive::OpenedArchive> archive_;  // null when the library's folder is unknown
};
// Extracts the entry into a new private folder of the user's temporary
// folder and sets `path` to the file, which keeps the entry's file name
// (the caller removes file and folder): 0, -260001, 100010 for an entry
// above the entry limit, or 260010 when the archive, the entry or the
// destination fails.
std::int32_t loadListedFileData(const std::string& folder, const std::string& name, std::string& path);
std::int32_t loadListedFileDataFrom(const std::string& archive, const std::string& folder, const std::string& name,
                                    std::string& path);

// The KEY element of the TEDS listing whose template's "AmplifierType" is
// the given type; empty without listing or key. The node lives as long as
// the listing.
pugi::xml_node findAmplifierKey(const std::shared_ptr<const pugi::xml_document>& listing, std::int32_t amplifierType);
