// The firmware information reader.
#include "exq/listing_readers.h"

#include <pugixml.hpp>

#include "xpugi/text.h"

namespace exq {
namespace {

// The root's attribute of that name, else the text of its child element.
std::string firmwareValue(const pugi::xml_node& root, const char* name) {
  if (const pugi::xml_attribute attribute = root.attribute(name)) return attribute.value();
  return xpugi::getChildText(root.child(name));
}

}  // namespace

std::int32_t parseFirmwareInfo(const std::string& text, std::string* installedVersion, std::string* latestVersion,
                               std::string* fileName) {
  pugi::xml_document document;
  if (!document.load_buffer(text.data(), text.size())) return kNotXml;
  const pugi::xml_node root = document.document_element();
  if (installedVersion) *installedVersion = firmwareValue(root, "InstalledVersion");
  if (latestVersion) *latestVersion = firmwareValue(root, "LatestVersion");
  if (fileName) *fileName = firmwareValue(root, "FileName");
  return 0;
}

}  // namespace exq
