// Where the API configuration document "vmpxi_api_config.xml" is found and
// how it is read, with the built-in text used when there is none, and the
// comparison of its words, which ignores case. The document cache reads the
// document through these; applying it is the configuration's (ApiConfig.h).
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace pugi {
class xml_document;
}

inline constexpr const char* kApiConfigFileName = "vmpxi_api_config.xml";

// The built-in document text.
const std::string& defaultApiConfigText();

// The folders searched for the document, in order: the library's own
// folder, the private temporary folder, the data folder. A folder that
// cannot be found is left out.
std::vector<std::string> apiConfigSearchFolders();
// The same with the given library folder first (none when it is empty).
std::vector<std::string> apiConfigSearchFolders(const std::string& libraryFolder);

// The document from the first folder that holds a file that parses, else
// the built-in text. `source` receives the file's path, or "" for the
// built-in text. A file that exists but does not parse is passed over; the
// reason is appended to `unreadable` for the caller to log.
std::shared_ptr<pugi::xml_document> loadApiConfigDocument(const std::vector<std::string>& folders,
                                                          std::string* source = nullptr,
                                                          std::vector<std::string>* unreadable = nullptr);

// Equal length and equal without regard to ASCII case.
bool equalsIgnoreCase(const std::string& a, const std::string& b);
// The text begins with the prefix, without regard to ASCII case.
bool startsWithIgnoreCase(const std::string& text, const std::string& prefix);
