// Description lookups and edits without a board object, and the listing
// archive.
#include "BoardDescription.h"

#include <fmt/core.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "ApiErrorCodes.h"
#include "ArchiveEntry.h"
#include "DataFolders.h"
#include "DescriptionText.h"

#ifndef KORVA_TEDS_MANUFACTURER_ID
#define KORVA_TEDS_MANUFACTURER_ID 143
#endif

namespace fs = std::filesystem;
using namespace description_text;

namespace {

// The archetype names of the board descriptions with their codes, matched
// in this order.
struct ArchetypeName {
  const char* name;
  std::int32_t code;
};
constexpr ArchetypeName kArchetypeNames[] = {
    {"KBT_4130_LV", 1},      {"KBT_4312_DLV", 2},    {"KBT_43XX_MULTI", 3}, {"KBT_43XX_POWER", 4}, {"KBT_5212_DACC", 5},
    {"KBT_5212_DSTG", 6},    {"KBT_5212_MULTI", 7},  {"KBT_5212_V", 8},     {"KBT_CAN", 9},        {"KBT_COUNTER", 10},
    {"KBT_DI64", 11},        {"KBT_TIMING", 12},     {"KBT_CTRL", 13},      {"KBT_CTRL_V2", 14},   {"KBT_CTRL_V2A", 15},
    {"KBT_67XX_AO", 16},     {"KBT_43XX_SUB", 17},   {"KBT_QUELTA", 18},    {"KBT_43XX_ACC", 19},  {"KBT_CAN_FD", 20},
    {"KBT_52XX_LV_ACC", 21}, {"KBT_74XX_POWER", 22}, {"KBT_TIMING3", 23},
};

// "<digits>" after a non-empty prefix without digits: the prefix and the
// number (nullopt when it does not fit 32 bits).
bool splitNumberedName(const std::string& name, std::string& prefix, std::optional<std::uint32_t>& number) {
  std::size_t firstDigit = name.find_first_of("0123456789");
  if (firstDigit == 0 || firstDigit == std::string::npos) return false;
  std::string digits = name.substr(firstDigit);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
  prefix = name.substr(0, firstDigit);
  number = parseUnsignedDecimal(digits);
  return true;
}

template <typename T>
std::optional<T> parseBound(const std::optional<std::string>& text);
template <>
std::optional<std::int32_t> parseBound(const std::optional<std::string>& text) {
  return text ? parseSignedDecimal(*text) : std::nullopt;
}
template <>
std::optional<double> parseBound(const std::optional<std::string>& text) {
  return text ? parseDouble(*text) : std::nullopt;
}
template <typename T>
std::optional<T> parseNumber(const std::string& text);
template <>
std::optional<std::int32_t> parseNumber(const std::string& text) {
  return parseSignedDecimal(text);
}
template <>
std::optional<double> parseNumber(const std::string& text) {
  return parseDouble(text);
}

template <typename T>
T clampToPlausibleRange(const std::optional<std::string>& minText, const std::optional<std::string>& maxText,
                        pugi::xml_node property, const std::string& valueText) {
  std::optional<T> min, max;
  if (minText && !(min = parseBound<T>(minText))) return T{};
  if (maxText && !(max = parseBound<T>(maxText))) return T{};
  // The result always lies within the bounds: an out-of-range value takes
  // the property's own text (its default) when that lies within them, and
  // the bound it broke otherwise.
  auto inRange = [&](T v) { return !(min && v < *min) && !(max && v > *max); };
  auto bounded = [&](T v) {
    if (min && v < *min) return *min;
    if (max && v > *max) return *max;
    return v;
  };
  auto replacement = [&](T bound) -> std::optional<T> {
    if (!property) return bound;
    std::optional<T> own = parseNumber<T>(property.child_value());
    if (own && !inRange(*own)) return bound;
    return own;
  };
  std::optional<T> v = parseNumber<T>(valueText);
  if (!v) return bounded(T{});
  if (min && *v < *min)
    v = replacement(*min);
  else if (max && *v > *max)
    v = replacement(*max);
  return bounded(v.value_or(T{}));
}

std::optional<std::string> attributeText(pugi::xml_node node, const char* name) {
  pugi::xml_attribute attribute = node.attribute(name);
  if (!attribute) return std::nullopt;
  return std::string(attribute.value());
}

std::string entryName(const std::string& folder, const std::string& name) {
  std::string fixed = name;
  std::replace(fixed.begin(), fixed.end(), '\\', '/');
  return folder.empty() ? fixed : folder + "/" + fixed;
}

std::optional<std::string> listingArchivePath() {
  char buffer[4096];
  if (!getModuleFolder(buffer, sizeof buffer) || buffer[0] == '\0') return std::nullopt;
  return (fs::path(buffer).parent_path() / "VmKorva.lst").string();
}

// Reads one entry, in pieces and bounded: 0 with `found` false for a
// missing entry; 260010 when the archive cannot be opened or the entry
// cannot be read; 100010 for an entry above the archive entry limit
// (logged with its name), of which nothing is kept.
std::int32_t readListedEntry(korva_archive::OpenedArchive& archive, const std::string& entry, std::string& bytes,
                             bool& found) {
  found = false;
  switch (archive.read(entry, korva_archive::EntryMatch::Exact, bytes)) {
    case korva_archive::ArchiveRead::Read:
      found = true;
      return 0;
    case korva_archive::ArchiveRead::Missing:
      return 0;
    case korva_archive::ArchiveRead::TooLarge:
      return ERR_INTERNAL_ERROR;
    case korva_archive::ArchiveRead::NoArchive:
    case korva_archive::ArchiveRead::Unreadable:
      break;
  }
  return ERROR_LISTING_FILE_ERROR;
}

std::int32_t readListedEntry(const std::string& archive, const std::string& entry, std::string& bytes, bool& found) {
  korva_archive::OpenedArchive opened(archive);
  return readListedEntry(opened, entry, bytes, found);
}

}  // namespace

int parseBoardTypeName(const std::string& name) {
  for (const ArchetypeName& entry : kArchetypeNames)
    if (equalsNoCase(name, entry.name)) return entry.code;
  return 0;
}

std::string getDmaBufferName(int buffer) {
  if (buffer == 0) return "DMABuffer0";
  if (buffer == 1) return "DMABuffer1";
  return {};
}

int tedsManufacturerId() { return KORVA_TEDS_MANUFACTURER_ID; }

pugi::xml_node getTEDSTemplateNode(pugi::xml_node teds) {
  for (int number : {55, 56, 57}) {
    for (pugi::xml_node data : teds.children("TEDSData"))
      for (pugi::xml_node info : data.children("TEDSInfo"))
        for (pugi::xml_node candidate : info.children("Template")) {
          auto n = parseSignedDecimal(candidate.attribute("Number").value());
          auto m = parseSignedDecimal(candidate.attribute("Manufacturer").value());
          if (n && *n == number && m && *m == tedsManufacturerId()) return candidate;
        }
  }
  return {};
}

void trimChannelElements(const std::string& kind, std::uint32_t maximum, pugi::xml_node features,
                         pugi::xml_node channels) {
  pugi::xml_node declared = features.child(kind.c_str()).child("Channels");
  if (declared) {
    auto count = parseUnsignedDecimal(declared.child_value());
    if (count && *count > maximum) declared.text().set(std::to_string(maximum).c_str());
  }
  std::vector<pugi::xml_node> removed;
  for (pugi::xml_node child : channels.children()) {
    if (child.type() != pugi::node_element) continue;
    std::string prefix;
    std::optional<std::uint32_t> number;
    if (!splitNumberedName(child.name(), prefix, number) || prefix != kind) continue;
    if (!number || *number >= maximum) removed.push_back(child);
  }
  for (pugi::xml_node child : removed) channels.remove_child(child);
}

void trimDiscreteChannels(std::uint32_t maximum, pugi::xml_node features, pugi::xml_node channels) {
  pugi::xml_node discret = features.child("Discret");
  if (!discret) return;
  std::vector<std::pair<pugi::xml_node, std::uint32_t>> modes;
  for (pugi::xml_node mode : discret.children())
    if (mode.type() == pugi::node_element) modes.emplace_back(mode, 0u);

  constexpr std::string_view kPrefix = "Discret";
  std::vector<pugi::xml_node> removed;
  for (pugi::xml_node child : channels.children()) {
    if (child.type() != pugi::node_element) continue;
    std::string_view name = child.name();
    if (name.substr(0, kPrefix.size()) != kPrefix) continue;
    auto n = parseSignedDecimal(std::string(name.substr(kPrefix.size())));
    if (!n || *n < 0 || static_cast<std::uint32_t>(*n) >= maximum) {
      removed.push_back(child);
      continue;
    }
    if (modes.empty()) continue;
    bool first = false;
    for (pugi::xml_node m : child.children("Mode"))
      if (std::strcmp(m.attribute("Mode").value(), modes.front().first.name()) == 0) first = true;
    ++(first ? modes.front().second : modes.back().second);
  }
  for (pugi::xml_node child : removed) channels.remove_child(child);

  for (auto& [mode, count] : modes) {
    while (pugi::xml_node c = mode.first_child()) mode.remove_child(c);
    mode.text().set(std::to_string(count).c_str());
  }
}

void removeCounterSignalSources(pugi::xml_node node) {
  constexpr std::string_view kPrefix = "CounterSignalSources";
  std::vector<pugi::xml_node> removed;
  for (pugi::xml_node child : node.children())
    if (child.type() == pugi::node_element && std::string_view(child.name()).substr(0, kPrefix.size()) == kPrefix)
      removed.push_back(child);
  for (pugi::xml_node child : removed) node.remove_child(child);
}

std::int32_t clampIntToPlausibleRange(const std::optional<std::string>& min, const std::optional<std::string>& max,
                                      pugi::xml_node property, const std::string& value) {
  return clampToPlausibleRange<std::int32_t>(min, max, property, value);
}

double clampDoubleToPlausibleRange(const std::optional<std::string>& min, const std::optional<std::string>& max,
                                   pugi::xml_node property, const std::string& value) {
  return clampToPlausibleRange<double>(min, max, property, value);
}

std::string checkPowerSubModuleProperty(pugi::xml_node teds, const std::string& name, const std::string& value) {
  if (name == "ChannelModule" && value.empty()) return "KORVA-POWER-SUB-UNKNOWN";
  // Walked by hand: the name comes from the TEDS memory and must not be
  // read as part of an XPath expression.
  pugi::xml_node property;
  for (pugi::xml_node info : teds.children("TEDSInfo")) {
    for (pugi::xml_node templ : info.children("Template")) {
      property = templ.find_child_by_attribute("Property", "Name", name.c_str());
      if (property) break;
    }
    if (property) break;
  }
  if (!property || !property.attribute("Type")) return value;
  auto min = attributeText(property, "PlausibleMin");
  auto max = attributeText(property, "PlausibleMax");
  auto type = parseSignedDecimal(property.attribute("Type").value());
  if (type && *type == 2) return fmt::format("{:.17g}", clampDoubleToPlausibleRange(min, max, property, value));
  if (type && *type == 3) return std::to_string(clampIntToPlausibleRange(min, max, property, value));
  return value;
}

std::int32_t loadListedFileFrom(const std::string& archive, const std::string& folder, const std::string& name,
                                std::string& text) {
  std::string bytes;
  bool found = false;
  if (const std::int32_t result = readListedEntry(archive, entryName(folder, name), bytes, found)) return result;
  text = std::move(bytes);
  return 0;
}

std::int32_t loadListedFile(const std::string& folder, const std::string& name, std::string& text) {
  auto archive = listingArchivePath();
  if (!archive) return WARNING_FIRMWARE_PATH_NOT_FOUND;
  return loadListedFileFrom(*archive, folder, name, text);
}

ListedFiles::ListedFiles() {
  if (auto archive = listingArchivePath())
    archive_ = std::make_unique<korva_archive::OpenedArchive>(std::move(*archive));
}

ListedFiles::~ListedFiles() = default;

std::int32_t ListedFiles::load(const std::string& folder, const std::string& name, std::string& text) {
  if (!archive_) return WARNING_FIRMWARE_PATH_NOT_FOUND;
  std::string bytes;
  bool found = false;
  if (const std::int32_t result = readListedEntry(*archive_, entryName(folder, name), bytes, found)) return result;
  text = std::move(bytes);
  return 0;
}

std::int32_t loadListedFileDataFrom(const std::string& archive, const std::string& folder, const std::string& name,
                                    std::string& path) {
  const std::string entry = entryName(folder, name);
  std::string bytes;
  bool found = false;
  if (const std::int32_t result = readListedEntry(archive, entry, bytes, found)) return result;
  if (!found) return ERROR_LISTING_FILE_ERROR;

  // A private folder of its own for every extraction: no other user or
  // concurrent caller can plant or replace the file.
  char temp[4096];
  if (!getTempFolder(temp, sizeof temp)) return ERROR_LISTING_FILE_ERROR;
  std::string pattern = (fs::path(temp) / "korva-listed-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) return ERROR_LISTING_FILE_ERROR;
  fs::path folderPath(buffer.data());
  std::string fileName = fs::path(entry).filename().string();
  if (fileName.empty() || fileName == "." || fileName == "..") fileName = "entry";
  fs::path destination = folderPath / fileName;
  {
    std::ofstream out(destination, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::error_code ec;
      fs::remove_all(folderPath, ec);
      return ERROR_LISTING_FILE_ERROR;
    }
  }
  path = destination.string();
  return 0;
}

std::int32_t loadListedFileData(const std::string& folder, const std::string& name, std::string& path) {
  auto archive = listingArchivePath();
  if (!archive) return WARNING_FIRMWARE_PATH_NOT_FOUND;
  return loadListedFileDataFrom(*archive, folder, name, path);
}
