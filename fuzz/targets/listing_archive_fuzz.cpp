// Fuzzes the listing archive "VmKorva.lst" as the library's archive readers
// take it: one input is the archive's bytes, installed in a library folder
// of the program's own (no other file is read or written), then read by
// the document cache's loader for the four listings and by the listed-file
// readers for a listing, a TEDS template and an EEPROM image entry. An
// entry is never held above the archive entry limit, and a refused entry
// leaves the caller's text as it was.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <string>

#include "ArchiveEntry.h"
#include "BoardDescription.h"
#include "DocumentCache.h"

namespace {

namespace fs = std::filesystem;

fs::path& libraryFolder() {
  static fs::path folder;
  return folder;
}

[[noreturn]] void archiveReaderBroke(const char* what, const std::string& entry) {
  std::fprintf(stderr, "%s: %s\n", entry.c_str(), what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string root = (fs::temp_directory_path() / "korva-fuzz-XXXXXX").string();
  if (!::mkdtemp(root.data())) std::abort();
  ::setenv("KORVA_PLAT_ROOT", root.c_str(), 1);
  libraryFolder() = fs::path(root) / "library";
  fs::create_directories(libraryFolder());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path archive = libraryFolder() / kListingArchiveName;
  {
    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  for (const char* listing : {"BoardListing.xml", "EnclosureListing.xml", "FirmwareListing.xml", "TedsListing.xml"}) {
    pugi::xml_document document;
    DocumentCache::loadFromListingArchive(document, "XML", listing, libraryFolder().string());
  }
  struct Listed {
    const char* folder;
    const char* name;
  };
  for (const Listed& listed :
       {Listed{"XML", "BoardListing.xml"}, Listed{"Teds", "sub\\t56.xml"}, Listed{"EEPROM", "Base.bin"}}) {
    const std::string entry = std::string(listed.folder) + "/" + listed.name;
    std::string text = "unread";
    const std::int32_t answer = loadListedFileFrom(archive.string(), listed.folder, listed.name, text);
    if (answer == 0 && text.size() > korva_archive::kArchiveEntryLimit)
      archiveReaderBroke("held above the limit", entry);
    if (answer != 0 && text != "unread") archiveReaderBroke("a refused entry changed the text", entry);
  }
  // The extraction writes into a private folder of the temporary folder,
  // which is the program's own; it is removed at once.
  std::string path;
  if (loadListedFileDataFrom(archive.string(), "EEPROM", "Base.bin", path) == 0) {
    std::error_code ignored;
    fs::remove_all(fs::path(path).parent_path(), ignored);
  }
  return 0;
}
