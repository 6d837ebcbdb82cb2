// The result files: written in full or reported as failed.
#include "report/result_files.h"

#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "report_logger.h"

UNI_DEFINE_CHANNEL_LOGGER(EXPLORER_REPORT);

namespace {

// Written and closed, each step checked: a full disk shows only at the
// write or the close, after the open succeeded.
std::int32_t writeFile(const std::string& fileName, const std::string& content) {
  if (fileName.empty()) return kResultFileFailed;
  std::ofstream out(fileName, std::ios::out | std::ios::trunc);
  if (!out.is_open()) {
    UNI_LOG(EXPLORER_REPORT, error) << "The result file '" << fileName << "' cannot be opened for writing";
    return kResultFileFailed;
  }
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.flush();
  out.close();
  if (!out.fail()) return 0;
  UNI_LOG(EXPLORER_REPORT, error) << "The result file '" << fileName << "' could not be written";
  // A device such as /dev/full is left as it is; a regular file would hold
  // only a part.
  std::error_code ec;
  if (std::filesystem::is_regular_file(fileName, ec)) std::filesystem::remove(fileName, ec);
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
