// The document cache: the four listing documents installed next to the
// library ("BoardListing.xml", "EnclosureListing.xml", "FirmwareListing.xml",
// "TedsListing.xml", each also looked for as "XML/<name>" in the archive
// "VmKorva.lst" there) and the API configuration document, each found and
// parsed once and then handed to every reader. The cache is a process-wide
// singleton made by the driver start and released by its stop; the parsed
// board listing outlives it and is adopted by the next instance.
#pragma once
#include <atomic>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>

inline constexpr const char* kListingArchiveName = "VmKorva.lst";

class DocumentCache {
 public:
  // One slot. `document` and `source` are written once, under the cache
  // mutex, before `published` makes them visible to unlocked readers.
  struct Entry {
    std::shared_ptr<pugi::xml_document> document;
    std::string source;
    std::atomic<pugi::xml_document*> published{nullptr};
  };

  // libraryFolder: where the listings and the archive are looked for; by
  // default the folder of the library's own file.
  explicit DocumentCache(std::optional<std::string> libraryFolder = std::nullopt);
  virtual ~DocumentCache() = default;

  // Life cycle; CreateInstance throws "CreateInstance called more than
  // once." when an instance exists.
  static DocumentCache& CreateInstance(std::optional<std::string> libraryFolder = std::nullopt);
  static void ReleaseInstance();

  // Null when nothing was found; `source` receives the file's or the
  // archive's path.
  pugi::xml_document* getBoardListing(std::string* source = nullptr);
  pugi::xml_document* getEnclosureListing(std::string* source = nullptr);
  pugi::xml_document* getFirmwareListing(std::string* source = nullptr);
  pugi::xml_document* getTedsListing(std::string* source = nullptr);
  // Owning forms for readers that keep the document.
  std::shared_ptr<pugi::xml_document> sharedBoardListing(std::string* source = nullptr);
  std::shared_ptr<pugi::xml_document> sharedEnclosureListing(std::string* source = nullptr);
  std::shared_ptr<pugi::xml_document> sharedFirmwareListing(std::string* source = nullptr);
  std::shared_ptr<pugi::xml_document> sharedTedsListing(std::string* source = nullptr);

  // Never null: the first "vmpxi_api_config.xml" of the configuration's
  // search folders that parses, else the built-in text.
  pugi::xml_document* getApiConfigDocument();
  // The folder of that file; the data folder for the built-in text.
  std::string getApiConfigFolder();
  // Drops the configuration document and keeps its folder.
  void releaseApiConfigDocument();

  const std::string& libraryFolder() const { return libraryFolder_; }

  // Reads the entry "<folderInArchive>/<fileName>" (any case) of the archive
  // in archiveFolder into the document. False, with the document empty,
  // when the archive or the entry is missing or the entry does not parse
  // (logged). Nothing outside the archive is touched.
  static bool loadFromListingArchive(pugi::xml_document& document, const std::string& folderInArchive,
                                     const std::string& fileName, const std::string& archiveFolder);

  // Forgets the process's parsed board listing (tests only: a real process
  // parses it once).
  static void forgetProcessBoardListing();

 private:
  enum class ListingKind { Enclosure, Firmware, Teds };
  Entry& entryOf(ListingKind kind);
  std::shared_ptr<pugi::xml_document> listing(ListingKind kind, std::string* source);
  std::shared_ptr<pugi::xml_document> boardListing(std::string* source);
  void loadApiConfig();

  std::string libraryFolder_;  // empty when unknown
  Entry boardListing_;
  Entry apiConfig_;
  Entry enclosureListing_;
  Entry firmwareListing_;
  Entry tedsListing_;
};

// The cached documents through the instance: null (empty text) without an
// instance for the board listing and the configuration, a runtime error
// "Singleton not instantiated" for the other listings.
pugi::xml_document* getBoardListingDocument(std::string* source = nullptr);
pugi::xml_document* getEnclosureListingDocument(std::string* source = nullptr);
pugi::xml_document* getTedsListingDocument(std::string* source = nullptr);
pugi::xml_document* getApiConfigDocument();
std::string getApiConfigFolder();
// One listing of the instance as a shared document for the parts that keep
// or hand it on (DocumentCache::sharedBoardListing and the like), with the
// path it was read from when `path` is given: none (and no path) while no
// instance exists. Always 0.
int cachedListingDocument(std::shared_ptr<pugi::xml_document> (DocumentCache::*listing)(std::string*),
                          std::shared_ptr<const pugi::xml_document>& document, std::string* path);
