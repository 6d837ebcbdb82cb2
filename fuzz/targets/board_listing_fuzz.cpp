// Fuzzes the board listing as the start reads it: one input edits the
// installed listing "BoardListing.xml" (or, when it begins with '<', is a
// listing of its own), which then describes a simulated 4130 LV and a
// 4130 LV L1B in a start of the assembled library, in-process: the board
// type identification from the listing's EEPROM defaults, the listing
// merge with its imports and blocks, the board property document and its
// readers, the listing digests and the default connector document. Both
// boards are opened, their property documents and channel counts read
// back (every get checked for writing nothing past its buffer), and the
// library is stopped again, so every input starts from nothing.
//
// An edit is one line "<op><place> <text>": the place is an XPath
// ("/BoardListing/Key2Name/KEY[1]"; its first match) or the number of an
// element in document order, optionally followed by "#<n>" for its n-th
// attribute or "#<name>" for the attribute of that name. Ops: 't' sets the element's text, 'a' the attribute's value,
// 'r' removes the element, 'n' the attribute, 'd' duplicates the element,
// 'x' appends the text, read as an XML fragment, to the element's
// children. The listing is written into a library folder of the program's
// own; the library reads no other file the input could name, and an edit
// whose text names a host file (paths, folders, data files) is dropped.
//
// Speed: about 7 inputs a second on one core in the fuzz build (without
// libFuzzer's entropic schedule). The floor is the start itself, which is
// what the input goes through and nothing of which can be kept from one
// listing to the next: about 165 ms under the sanitizers, of which the
// description of both boards (merge, property document, readers) takes
// about half, their opens with the default configuration a third, and the
// stop, which closes them and stores their configuration, the rest.
#include <stdlib.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <string>

#include "DocumentCache.h"
#include "FuzzFields.h"
#include "FuzzLibrary.h"
#include "korva_core/Wiring.h"
#include "korva_main/Wiring.h"
#include "uni/singleton.h"
#include "vmpxi_api.h"
#include "vmpxi_api_codes.h"

namespace {

namespace fs = std::filesystem;

struct ListingFuzzSetUp {
  fs::path library;
  std::string installedListing;
};

ListingFuzzSetUp& setUp() {
  static ListingFuzzSetUp s;
  return s;
}

[[noreturn]] void listingFuzzSetUpFailed(const std::string& what) {
  std::fprintf(stderr, "fuzz set-up: %s\n", what.c_str());
  std::abort();
}

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) listingFuzzSetUpFailed("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The n-th element of the document in document order, or none.
pugi::xml_node elementNumber(pugi::xml_document& document, unsigned long n) {
  struct Finder : pugi::xml_tree_walker {
    unsigned long wanted;
    pugi::xml_node found;
    bool for_each(pugi::xml_node& node) override {
      if (node.type() != pugi::node_element) return true;
      if (wanted-- == 0) {
        found = node;
        return false;
      }
      return true;
    }
  } finder;
  finder.wanted = n;
  document.traverse(finder);
  return finder.found;
}

// The element a place names; an XPath that does not compile names none.
pugi::xml_node elementAt(pugi::xml_document& document, const std::string& place) {
  if (place.empty()) return {};
  if (place[0] == '/' || place[0] == '(') {
    try {
      return document.select_node(place.c_str()).node();
    } catch (const pugi::xpath_exception&) {
      return {};
    }
  }
  char* end = nullptr;
  const unsigned long n = std::strtoul(place.c_str(), &end, 10);
  if (end == place.c_str()) return {};
  return elementNumber(document, n);
}

// The attribute "#<n>" (the n-th) or "#<name>" names; one of that name is
// made when the element has none and make is set.
pugi::xml_attribute attributeAt(pugi::xml_node element, const std::string& which, bool make) {
  if (!which.empty() && std::isdigit(static_cast<unsigned char>(which[0]))) {
    unsigned long n = std::strtoul(which.c_str(), nullptr, 10);
    pugi::xml_attribute attribute = element.first_attribute();
    while (attribute && n-- > 0) attribute = attribute.next_attribute();
    return attribute;
  }
  if (which.empty()) return element.first_attribute();
  pugi::xml_attribute attribute = element.attribute(which.c_str());
  return attribute || !make ? attribute : element.append_attribute(which.c_str());
}

void applyEdit(pugi::xml_document& document, const std::string& line) {
  if (line.size() < 2) return;
  const char op = line[0];
  const std::size_t space = line.find(' ');
  std::string place = line.substr(1, space == std::string::npos ? std::string::npos : space - 1);
  const std::string text = space == std::string::npos ? std::string() : line.substr(space + 1);
  std::string attributeName;
  if (const std::size_t hash = place.find('#'); hash != std::string::npos) {
    attributeName = place.substr(hash + 1);
    place.resize(hash);
  }
  pugi::xml_node element = elementAt(document, place);
  if (!element || (element == document.document_element() && (op == 'r' || op == 'd'))) return;
  switch (op) {
    case 't':
      element.text().set(text.c_str());
      break;
    case 'a':
      if (pugi::xml_attribute attribute = attributeAt(element, attributeName, true)) attribute.set_value(text.c_str());
      break;
    case 'r':
      element.parent().remove_child(element);
      break;
    case 'n':
      if (pugi::xml_attribute attribute = attributeAt(element, attributeName, false))
        element.remove_attribute(attribute);
      break;
    case 'd':
      element.parent().insert_copy_after(element, element);
      break;
    case 'x':
      element.append_buffer(text.data(), text.size());
      break;
    default:
      break;
  }
}

std::string listingOfInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0 && data[0] == '<') return std::string(reinterpret_cast<const char*>(data), size);
  pugi::xml_document document;
  if (!document.load_string(setUp().installedListing.c_str())) listingFuzzSetUpFailed("the installed listing");
  for (const std::string& line : korva_fuzz::fuzzLines(data, size))
    if (!korva_fuzz::namesAHostFile(line)) applyEdit(document, line);
  std::ostringstream text;
  document.save(text, "", pugi::format_raw);
  return text.str();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  korva_core::setLibraryWiring(&korva_driver::wireLibrary);
  std::string root = (fs::temp_directory_path() / "korva-fuzz-XXXXXX").string();
  if (!::mkdtemp(root.data())) listingFuzzSetUpFailed("no platform root");
  ::setenv("KORVA_PLAT_ROOT", root.c_str(), 1);
  const fs::path data = fs::path(root) / "PublicDocuments" / "Velmaris" / "Korva";
  fs::create_directories(data);
  // A 4130 LV and a 4130 LV L1B in two slots of the default enclosure;
  // logging off, so the fuzzed listing changes no log location.
  std::ofstream(data / "vmpxi_api_config.xml", std::ios::binary)
      << korva_fuzz::fuzzConfiguration(korva_fuzz::simulatedBoardEntry(0, korva_fuzz::kFuzz4130LvKey, 2) +
                                       korva_fuzz::simulatedBoardEntry(1, korva_fuzz::kFuzz4130LvL1bKey, 3));
  // The other listings come from the installed archive; the loose board
  // listing beside it is read first.
  ListingFuzzSetUp& s = setUp();
  s.library = fs::path(root) / "library";
  fs::create_directories(s.library);
  const fs::path installed(KORVA_LISTING_FOLDER);
  s.installedListing = fileText(installed / "BoardListing.xml");
  fs::copy_file(installed / kListingArchiveName, s.library / kListingArchiveName);
  fs::copy_file(installed / "EnclosureListing.xml", s.library / "EnclosureListing.xml");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ListingFuzzSetUp& s = setUp();
  std::ofstream(s.library / "BoardListing.xml", std::ios::binary | std::ios::trunc) << listingOfInput(data, size);
  DocumentCache::forgetProcessBoardListing();
  // A start that failed before its stop keeps no cache; one that made its
  // own is replaced by the program's.
  if (uni::Singleton<DocumentCache>::exists()) DocumentCache::ReleaseInstance();
  DocumentCache::CreateInstance(s.library.string());
  // Every input starts the library, without the emulated waits.
  korva_fuzz::skipEmulatedWaits();
  std::int32_t boards = 0;
  // A start that refuses one board keeps the others (and a board it could
  // not describe answers its targets' codes): every started board is asked.
  VeMaDriverInit(&boards);
  for (std::int32_t board = 0; board < -boards && board < 2; ++board) {
    const std::string target = "BoardId" + std::to_string(board);
    VeMaSetParam_i32(board, CMD_OPEN_BOARD, 0);
    korva_fuzz::checkedTextGet(target, "boardproperties", 1 << 22);
    korva_fuzz::checkedTextGet(target, "boardname", 64);
    for (const char* kind : {"/ai", "/cnt", "/can", "/uart"}) korva_fuzz::checkedTextGet(target + kind, "channels", 16);
  }
  VeMaDriverDeInit();
  return 0;
}
