// Readers of the listing texts the device library answers with.
#pragma once
#include <cstdint>
#include <string>

namespace exq {

// The answer of a reader whose text is not well-formed XML.
inline constexpr std::int32_t kNotXml = 1000;

// Writes the given outputs (null ones are skipped) from the root element of
// a firmware information text: InstalledVersion, LatestVersion, FileName.
// Each is read from the root's attribute and, where the root has no
// attribute of that name, from the text of its child element of that name
// (the form the device library writes). A missing value is the empty text.
// 1000 for a text that does not parse, the outputs untouched; else 0.
std::int32_t parseFirmwareInfo(const std::string& text, std::string* installedVersion, std::string* latestVersion,
                               std::string* fileName);

}  // namespace exq
