// The document cache: search, parse once, publish.
#include "DocumentCache.h"

#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "ApiConfigDocument.h"
#include "ApiLog.h"
#include "ArchiveEntry.h"
#include "DataFolders.h"
#include "XMLSupport.h"
#include "uni/singleton.h"

namespace {

// The same file name serves twice: joined to the library folder for the loose file, and joined to
// the archive folder for the entry, giving "XML/BoardListing.xml".
constexpr const char* kBoardListingFileName = "BoardListing.xml";
constexpr const char* kListingArchiveFolder = "XML";

// Serialises the loading of all five documents, across instances.
std::mutex& documentCacheMutex() {
  static std::mutex mutex;
  return mutex;
}

// The process's board listing and where it came from; guarded by
// documentCacheMutex() while loading, read-only once published.
std::shared_ptr<pugi::xml_document>& processBoardListing() {
  // Starts as a document without a root element. boardListing() takes a missing root to mean that
  // nothing has been loaded yet.
  static auto document = std::make_shared<pugi::xml_document>();
  return document;
}
std::string& processBoardListingSource() {
  static std::string source;
  return source;
}

std::string listingArchivePath(const std::string& folder) { return folder + "/" + kListingArchiveName; }

// Reads without the mutex. The acquire load pairs with the release store in publishDocument(), so
// a caller that sees the pointer also sees the finished document and source. When nothing is
// published, the caller's source string is left untouched.
std::shared_ptr<pugi::xml_document> publishedDocument(const DocumentCache::Entry& entry, std::string* source) {
  if (!entry.published.load(std::memory_order_acquire)) return nullptr;
  if (source) *source = entry.source;
  return entry.document;
}

void publishDocument(DocumentCache::Entry& entry, std::shared_ptr<pugi::xml_document> document, std::string source) {
  entry.document = std::move(document);
  entry.source = std::move(source);
  // Must stay last: once this pointer is visible, other threads read document and source without a
  // lock. It points to the document object, so a document with no root element counts as published
  // too.
  entry.published.store(entry.document.get(), std::memory_order_release);
}

// parent_path() drops the last component, so "/opt/a/b" gives "/opt/a" and "/opt/a/" gives
// "/opt/a". An empty result makes the listing look-ups return null without searching.
std::string folderOfLibrary() {
  char buffer[4096];
  if (!getModuleFolder(buffer, sizeof buffer)) return {};
  return std::filesystem::path(buffer).parent_path().string();
}

}  // namespace

// No value and an empty string differ: without a value the folder is derived from the module,
// while an empty string is kept and turns the listing look-ups off.
DocumentCache::DocumentCache(std::optional<std::string> libraryFolder)
    : libraryFolder_(libraryFolder ? std::move(*libraryFolder) : folderOfLibrary()) {}

DocumentCache& DocumentCache::CreateInstance(std::optional<std::string> libraryFolder) {
  return uni::Singleton<DocumentCache>::createInstance(std::move(libraryFolder));
}

void DocumentCache::ReleaseInstance() { uni::Singleton<DocumentCache>::releaseInstance(); }

// Puts a new document in place instead of emptying the old one, because instances that already
// published the old one share it and go on reading it. Only an instance that has not published its
// board listing yet loads again.
void DocumentCache::forgetProcessBoardListing() {
  std::lock_guard lock(documentCacheMutex());
  processBoardListing() = std::make_shared<pugi::xml_document>();
  processBoardListingSource().clear();
}

// The document is emptied first, so every false return leaves it without content. Folder "XML" and
// file "TedsListing.xml" ask for the entry "XML/TedsListing.xml", in any case; an empty folder
// asks for the bare file name.
bool DocumentCache::loadFromListingArchive(pugi::xml_document& document, const std::string& folderInArchive,
                                           const std::string& fileName, const std::string& archiveFolder) {
  document.reset();
  const std::string entryName = folderInArchive.empty() ? fileName : folderInArchive + "/" + fileName;
  const std::string archivePath = listingArchivePath(archiveFolder);
  std::string bytes;
  // In pieces and bounded: an entry above the limit is logged by the
  // reader and taken as missing.
  const korva_archive::ArchiveRead read =
      korva_archive::readArchiveEntry(archivePath, entryName, korva_archive::EntryMatch::IgnoringCase, bytes);
  if (read == korva_archive::ArchiveRead::Unreadable)
    KORVA_LOG(LogOnError, "{} in {} cannot be read; taken as missing", entryName, archivePath);
  if (read != korva_archive::ArchiveRead::Read) return false;
  // load_buffer parses its own copy of the bytes, so the tree stays valid after the local string
  // is gone.
  const pugi::xml_parse_result parsed = document.load_buffer(bytes.data(), bytes.size());
  if (!parsed) {
    // A partial tree is no listing: nothing of it is kept.
    document.reset();
    KORVA_LOG(LogOnError, "{} in {} is no well-formed document ({} at offset {}); taken as missing", entryName,
              archivePath, parsed.description(), parsed.offset);
    return false;
  }
  return true;
}

// Checked once without the lock for the common case and again under it, since another thread may
// have published while this one waited. A listing that is not found is not published, so the next
// call searches again.
std::shared_ptr<pugi::xml_document> DocumentCache::boardListing(std::string* source) {
  if (libraryFolder_.empty()) return nullptr;
  if (!boardListing_.published.load(std::memory_order_acquire)) {
    std::lock_guard lock(documentCacheMutex());
    if (!boardListing_.published.load(std::memory_order_relaxed)) {
      // Shared by all instances: if one with folder "/a" has loaded the listing, a later one with
      // folder "/b" publishes that same document and its "/a" source without looking in "/b".
      std::shared_ptr<pugi::xml_document> document = processBoardListing();
      std::string& processSource = processBoardListingSource();
      bool found = static_cast<bool>(document->document_element());
      if (!found) {
        const std::string file = (std::filesystem::path(libraryFolder_) / kBoardListingFileName).string();
        // Loads straight into the process's document, which is what makes the result available to
        // later instances. The loose file wins over the archive.
        if (document->load_file(file.c_str())) {
          processSource = file;
          found = true;
        } else {
          // The parser leaves what it read so far; a later instance must not
          // take that for the listing.
          document->reset();
          found = loadFromListingArchive(*document, kListingArchiveFolder, kBoardListingFileName, libraryFolder_);
          if (found) processSource = listingArchivePath(libraryFolder_);
        }
      }
      if (found) publishDocument(boardListing_, document, processSource);
    }
  }
  return publishedDocument(boardListing_, source);
}

// Teds leaves the switch and shares the final return, so every path returns an entry.
DocumentCache::Entry& DocumentCache::entryOf(ListingKind kind) {
  switch (kind) {
    case ListingKind::Enclosure:
      return enclosureListing_;
    case ListingKind::Firmware:
      return firmwareListing_;
    case ListingKind::Teds:
      break;
  }
  return tedsListing_;
}

// Works like boardListing(), but the result belongs to this instance alone and nothing is shared
// across the process.
std::shared_ptr<pugi::xml_document> DocumentCache::listing(ListingKind kind, std::string* source) {
  if (libraryFolder_.empty()) return nullptr;
  Entry& entry = entryOf(kind);
  if (!entry.published.load(std::memory_order_acquire)) {
    std::lock_guard lock(documentCacheMutex());
    if (!entry.published.load(std::memory_order_relaxed)) {
      const char* fileName = kind == ListingKind::Enclosure  ? "EnclosureListing.xml"
                             : kind == ListingKind::Firmware ? "FirmwareListing.xml"
                                                             : "TedsListing.xml";
      const std::string file = (std::filesystem::path(libraryFolder_) / fileName).string();
      std::error_code ignored;
      std::shared_ptr<pugi::xml_document> document;
      // The check keeps an absent file from being logged as a load failure by OpenXML, and the
      // error code keeps the file system query from throwing.
      if (std::filesystem::is_regular_file(file, ignored)) document = OpenXML(file);
      if (document) {
        publishDocument(entry, document, file);
      } else {
        // Reached for an absent file and for one that does not load. If the archive has no usable
        // entry either, firmware and TEDS stay unpublished and are searched again on the next
        // call, while the enclosure caller gets a document without a root and an empty source.
        document = std::make_shared<pugi::xml_document>();
        if (loadFromListingArchive(*document, kListingArchiveFolder, fileName, libraryFolder_))
          publishDocument(entry, document, listingArchivePath(libraryFolder_));
        else if (kind == ListingKind::Enclosure)
          publishDocument(entry, document, std::string());  // missing: remembered as empty, not searched again
      }
    }
  }
  return publishedDocument(entry, source);
}

// The raw pointer does not keep the document alive; it relies on the reference held by the cache.
// The shared variants below suit callers that may outlive the instance.
pugi::xml_document* DocumentCache::getBoardListing(std::string* source) { return boardListing(source).get(); }
pugi::xml_document* DocumentCache::getEnclosureListing(std::string* source) {
  return listing(ListingKind::Enclosure, source).get();
}
pugi::xml_document* DocumentCache::getFirmwareListing(std::string* source) {
  return listing(ListingKind::Firmware, source).get();
}
pugi::xml_document* DocumentCache::getTedsListing(std::string* source) {
  return listing(ListingKind::Teds, source).get();
}
std::shared_ptr<pugi::xml_document> DocumentCache::sharedBoardListing(std::string* source) {
  return boardListing(source);
}
std::shared_ptr<pugi::xml_document> DocumentCache::sharedEnclosureListing(std::string* source) {
  return listing(ListingKind::Enclosure, source);
}
std::shared_ptr<pugi::xml_document> DocumentCache::sharedFirmwareListing(std::string* source) {
  return listing(ListingKind::Firmware, source);
}
std::shared_ptr<pugi::xml_document> DocumentCache::sharedTedsListing(std::string* source) {
  return listing(ListingKind::Teds, source);
}

// Called with the mutex held. It publishes in every case, so a missing configuration becomes an
// empty document and is not searched again.
void DocumentCache::loadApiConfig() {
  std::string file;
  std::vector<std::string> unreadable;
  std::shared_ptr<pugi::xml_document> document =
      loadApiConfigDocument(apiConfigSearchFolders(libraryFolder_), &file, &unreadable);
  for (const std::string& text : unreadable) KORVA_LOG(LogOnError, "{}", text);
  if (!document) document = std::make_shared<pugi::xml_document>();
  // Unlike the listings, this entry's source holds a folder, not a file: "/x/cfg/a.xml" is stored
  // as "/x/cfg". Without a file it is the data folder.
  std::string folder;
  if (!file.empty())
    folder = std::filesystem::path(file).parent_path().string();
  else
    getDataFolder(folder);
  publishDocument(apiConfig_, std::move(document), std::move(folder));
}

pugi::xml_document* DocumentCache::getApiConfigDocument() {
  if (!apiConfig_.published.load(std::memory_order_acquire)) {
    std::lock_guard lock(documentCacheMutex());
    if (!apiConfig_.published.load(std::memory_order_relaxed)) loadApiConfig();
  }
  return apiConfig_.published.load(std::memory_order_acquire);
}

// The first call makes sure the entry's source has been filled. An empty one, as for a file path
// without a folder part, falls back to the data folder.
std::string DocumentCache::getApiConfigFolder() {
  getApiConfigDocument();
  if (!apiConfig_.source.empty()) return apiConfig_.source;
  std::string folder;
  getDataFolder(folder);
  return folder;
}

// The next getApiConfigDocument() loads the configuration again. Pointers handed out earlier must
// no longer be in use, as the cache gives up its reference.
void DocumentCache::releaseApiConfigDocument() {
  apiConfig_.published.store(nullptr, std::memory_order_release);
  apiConfig_.document.reset();
}

// Asking before the cache exists gives null and does not create it.
pugi::xml_document* getBoardListingDocument(std::string* source) {
  if (!uni::Singleton<DocumentCache>::exists()) return nullptr;
  return uni::Singleton<DocumentCache>::getInstance().getBoardListing(source);
}

pugi::xml_document* getEnclosureListingDocument(std::string* source) {
  return uni::Singleton<DocumentCache>::getInstance().getEnclosureListing(source);
}

// The member pointer picks the look-up, for example &DocumentCache::sharedTedsListing. Both
// outputs are cleared first and the result is 0 either way, so callers must test the document to
// learn whether there is one.
int cachedListingDocument(std::shared_ptr<pugi::xml_document> (DocumentCache::*listing)(std::string*),
                          std::shared_ptr<const pugi::xml_document>& document, std::string* path) {
  document.reset();
  if (path) path->clear();
  std::shared_ptr<DocumentCache> cache;
  try {
    // Holding a shared reference keeps the instance alive during the look-up, even if
    // ReleaseInstance() runs meanwhile.
    cache = uni::Singleton<DocumentCache>::getShared();
  } catch (const std::runtime_error&) {
    return 0;
  }
  document = ((*cache).*listing)(path);
  return 0;
}

pugi::xml_document* getTedsListingDocument(std::string* source) {
  return uni::Singleton<DocumentCache>::getInstance().getTedsListing(source);
}

pugi::xml_document* getApiConfigDocument() {
  if (!uni::Singleton<DocumentCache>::exists()) return nullptr;
  return uni::Singleton<DocumentCache>::getInstance().getApiConfigDocument();
}

std::string getApiConfigFolder() {
  if (!uni::Singleton<DocumentCache>::exists()) return {};
  return uni::Singleton<DocumentCache>::getInstance().getApiConfigFolder();
}
