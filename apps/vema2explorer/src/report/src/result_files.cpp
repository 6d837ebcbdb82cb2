// The result files: written in full or reported as failed.
#include "report/result_files.h"

#include <pugixml.hpp>
#include <sstream>

#include "report_logger.h"
#include "uni/replace_file.h"

UNI_DEFINE_CHANNEL_LOGGER(EXPLORER_REPORT);

namespace {

// Written beside the file and renamed over it: a full disk leaves an older
// file whole and no part of the new one behind.
std::int32_t writeFile(const std::string& fileName, const std::string& content) {
  if (fileName.empty()) return kResultFileFailed;
  const std::error_code error = uni::replaceFileContent(fileName, content);
  if (!error) return 0;
  UNI_LOG(EXPLORER_REPORT, error) << "The result file " << uni::saveFailureText(fileName, error);
  return kResultFileFailed;
}

}  // namespace

std::int32_t saveResultFile(const std::string& content, const std::string& fileName) {
  return writeFile(fileName, content);
}

std::int32_t saveAllResults(const std::vector<std::string>& texts, const std::string& fileName) {
  if (fileName.empty()) return kResultFileFailed;
  pugi::xml_document document;
  pugi::xml_node results = document.append_child("Results");
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Parsed on its own first: a text that stops half-way would otherwise
    // leave what came before the fault.
    pugi::xml_document parsed;
    const pugi::xml_parse_result read = parsed.load_buffer(texts[i].data(), texts[i].size(), pugi::parse_default);
    if (!read) {
      UNI_LOG(EXPLORER_REPORT, warning) << "Result " << i + 1 << " of " << texts.size()
                                        << " is no XML document and is left out of '" << fileName
                                        << "': " << read.description() << " at offset " << read.offset;
      continue;
    }
    for (const pugi::xml_node& node : parsed.children())
      if (node.type() == pugi::node_element) results.append_copy(node);
  }
  std::ostringstream text;
  document.save(text, "\t", pugi::format_indent);
  return writeFile(fileName, text.str());
}
