// Finding and reading the API configuration document.
#include "ApiConfigDocument.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <pugixml.hpp>
#include <system_error>

#include "DataFolders.h"

bool equalsIgnoreCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool startsWithIgnoreCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

std::vector<std::string> apiConfigSearchFolders() {
  char buffer[4096];
  if (getModuleFolder(buffer, sizeof buffer))
    return apiConfigSearchFolders(std::filesystem::path(buffer).parent_path().string());
  return apiConfigSearchFolders(std::string());
}

std::vector<std::string> apiConfigSearchFolders(const std::string& libraryFolder) {
  std::vector<std::string> folders;
  char buffer[4096];
  if (!libraryFolder.empty()) folders.push_back(libraryFolder);
  if (getTempFolder(buffer, sizeof buffer)) folders.emplace_back(buffer);
  std::string data;
  if (getDataFolder(data) == 0) folders.push_back(data);
  return folders;
}

std::shared_ptr<pugi::xml_document> loadApiConfigDocument(const std::vector<std::string>& folders, std::string* source,
                                                          std::vector<std::string>* unreadable) {
  auto document = std::make_shared<pugi::xml_document>();
  for (const std::string& folder : folders) {
    std::filesystem::path path = std::filesystem::path(folder) / kApiConfigFileName;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) continue;
    pugi::xml_parse_result parsed = document->load_file(path.c_str());
    if (parsed) {
      if (source) *source = path.string();
      return document;
    }
    if (unreadable) {
      unreadable->push_back(fmt::format("{} is no readable configuration document ({} at offset {}); not used",
                                        path.string(), parsed.description(), parsed.offset));
    }
  }
  if (!document->load_string(defaultApiConfigText().c_str())) return nullptr;
  if (source) source->clear();
  return document;
}
