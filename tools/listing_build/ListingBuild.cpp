// The listing build: join, check, write and pack the listing documents.
#include "ListingBuild.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace listing_build {

namespace {

namespace fs = std::filesystem;

// Joins the family files into a copy of the skeleton, checks the result and writes it beside the
// enclosure listing and an archive of both. runListingBuild drives it: it loads the sources, has
// mergeBoardListing add the entries section by section, and writes only after the listing checks
// have passed. The helpers report trouble by throwing ListingBuildError with the source's name.
// Files are written under a ".part" name and then renamed.
std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ListingBuildError(path + ": cannot be read");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Line of a byte offset, counted from 1.
std::size_t lineOfOffset(const std::string& text, std::ptrdiff_t offset) {
  const auto end = text.begin() + std::clamp<std::ptrdiff_t>(offset, 0, static_cast<std::ptrdiff_t>(text.size()));
  return 1 + static_cast<std::size_t>(std::count(text.begin(), end, '\n'));
}

// An element as messages show it: its path and its attributes.
std::string describeEntry(const std::string& path, pugi::xml_node entry) {
  std::string text = path + "/" + entry.name();
  for (pugi::xml_attribute attribute : entry.attributes())
    text += std::string(" ") + attribute.name() + "=\"" + attribute.value() + "\"";
  return text;
}

// Compares by name and value, whatever the order. The equal counts make the one-way lookup enough;
// without them an entry would equal another that has the same attributes and more.
bool sameAttributes(pugi::xml_node a, pugi::xml_node b) {
  auto first = a.attributes(), second = b.attributes();
  if (std::distance(first.begin(), first.end()) != std::distance(second.begin(), second.end())) return false;
  for (pugi::xml_attribute attribute : first) {
    pugi::xml_attribute other = b.attribute(attribute.name());
    // The test of other is needed because a missing attribute reads as an empty value and would
    // equal one that is really empty.
    if (!other || std::string_view(other.value()) != attribute.value()) return false;
  }
  return true;
}

bool isJoinable(const std::string& path) {
  const std::vector<std::string>& sections = joinableSections();
  return std::find(sections.begin(), sections.end(), path) != sections.end();
}

// True when some joinable section lies below `path`.
bool leadsToJoinable(const std::string& path) {
  // The '/' must follow directly: "Peripherals" leads to "Peripherals/Listing", but "Peri" does
  // not. The size test comes first so that the index stays inside the section's path.
  for (const std::string& section : joinableSections())
    if (section.size() > path.size() && section.compare(0, path.size(), path) == 0 && section[path.size()] == '/')
      return true;
  return false;
}

// The element of `path` below the root, made at the end where missing.
pugi::xml_node sectionOf(pugi::xml_node root, const std::string& path) {
  // Nodes are handles into the document, so append_child changes the caller's tree.
  // "Peripherals/Listing" is walked in two steps, and each missing level is made.
  pugi::xml_node node = root;
  std::stringstream parts(path);
  for (std::string part; std::getline(parts, part, '/');) {
    pugi::xml_node child = node.child(part.c_str());
    node = child ? child : node.append_child(part.c_str());
  }
  return node;
}

// Entries that the library picks by the texts of some children rather than
// by attributes: two of the same texts would leave one of them unreachable.
struct ContentKey {
  // The section's path from the root, in the form joinableSections uses.
  const char* section;
  const char* entry;
  // Paths relative to the entry. Two entries clash only when the texts of all parts are equal.
  std::vector<const char*> parts;
};
const std::vector<ContentKey>& contentKeys() {
  static const std::vector<ContentKey> keys = {
      {"BaseEEPromDefault", "BaseEEPROM", {"BoardInfo/BaseModel", "BoardInfo/BaseVersion"}},
      {"ConEEPromDefault", "ConEEPROM", {"BoardInfo/ConModel", "BoardInfo/ConVersion"}},
  };
  return keys;
}

// A missing part reads as an empty text, so two entries that both lack it count as equal in that
// part.
std::string partText(pugi::xml_node entry, const char* part) {
  const pugi::xpath_node node = entry.select_node(part);
  return node ? node.node().text().get() : std::string();
}

// Must run before the entry is copied into `to`, or the entry would meet its own copy. `to`
// already holds the skeleton's entries and those joined so far, also from the same source.
void checkContentKey(const std::string& source, const std::string& path, pugi::xml_node entry, pugi::xml_node to) {
  for (const ContentKey& key : contentKeys()) {
    if (path != key.section || std::string_view(entry.name()) != key.entry) continue;
    for (pugi::xml_node listed : to.children(key.entry)) {
      bool same = true;
      std::string described;
      for (const char* part : key.parts) {
        // The loop goes on after a difference, but the description is used only when every part
        // was equal.
        same = same && partText(listed, part) == partText(entry, part);
        described += std::string(described.empty() ? " " : ", ") + part + " " + partText(entry, part);
      }
      if (same)
        throw ListingBuildError(source + ": " + path + "/" + key.entry + " of" + described + " is listed already");
    }
  }
}

void appendEntries(const std::string& source, const std::string& path, pugi::xml_node from, pugi::xml_node to) {
  for (pugi::xml_node entry : from.children()) {
    // Indentation does not end up here, because pugixml by default drops text nodes that are only
    // white space.
    if (entry.type() == pugi::node_pcdata || entry.type() == pugi::node_cdata)
      throw ListingBuildError(source + ": " + path + " holds text; a section holds entries only");
    if (entry.type() != pugi::node_element) {
      to.append_copy(entry);  // comments stay with the entries they explain
      continue;
    }
    // Entries without attributes skip this comparison: sameAttributes finds two empty lists equal,
    // so a second such entry would be refused whatever it contains. checkContentKey tells those of
    // the EEPROM sections apart.
    if (entry.first_attribute()) {
      for (pugi::xml_node listed : to.children(entry.name()))
        if (sameAttributes(listed, entry))
          throw ListingBuildError(source + ": " + describeEntry(path, entry) + " is listed already");
    }
    checkContentKey(source, path, entry, to);
    to.append_copy(entry);
  }
}

// Descends until a path is joinable and hands its entries over there. "Peripherals" is not
// joinable itself but leads to "Peripherals/Listing", so its children are visited;
// "Peripherals/Other" would lead nowhere and throws.
void joinSection(const std::string& source, const std::string& path, pugi::xml_node section, pugi::xml_node root) {
  if (isJoinable(path)) {
    appendEntries(source, path, section, sectionOf(root, path));
    return;
  }
  if (!leadsToJoinable(path))
    throw ListingBuildError(source + ": section " + path +
                            " is not one a family file adds to (only the skeleton sets it)");
  for (pugi::xml_node child : section.children()) {
    if (child.type() == pugi::node_element)
      joinSection(source, path + "/" + child.name(), child, root);
    else if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
      throw ListingBuildError(source + ": " + path + " holds text; a section holds entries only");
  }
}

// Gives an empty text when the child is missing, since pugixml's empty handles can be read.
std::string childText(pugi::xml_node node, const char* name) { return node.child(name).text().get(); }

// What the library needs of any board listing: a template, the board it
// falls back to, and a board description for every key.
void checkBoardListing(const pugi::xml_document& listing) {
  const pugi::xml_node root = listing.document_element();
  if (!root.select_node("PropertyTemplate/BoardProperty/Properties[@Version]"))
    throw ListingBuildError("board listing: no PropertyTemplate/BoardProperty/Properties with a Version");
  const char* fallback = "Listing/Board[@FamilyName='KORVA' and @BoardName='UNKNOWN' and @BaseModel='FFFFFFFF']";
  if (!root.select_node(fallback))
    throw ListingBuildError("board listing: no fallback Listing/Board KORVA UNKNOWN FFFFFFFF");
  // The key names its board by child elements, the board by attributes: FamilyName must equal
  // FamilyName, Type must equal BoardName, and the BaseModel attributes must agree. The texts are
  // compared exactly, so a difference in case counts as a missing board.
  for (pugi::xml_node key : root.child("Key2Name").children("KEY")) {
    const std::string family = childText(key, "FamilyName"), type = childText(key, "Type");
    const std::string model = key.attribute("BaseModel").value();
    bool described = false;
    for (pugi::xml_node board : root.child("Listing").children("Board"))
      described = described ||
                  (family == board.attribute("FamilyName").value() && type == board.attribute("BoardName").value() &&
                   model == board.attribute("BaseModel").value() && board.child("General"));
    if (!described)
      throw ListingBuildError("board listing: " + describeEntry("Key2Name", key) + " (" + family + " " + type +
                              ") has no Listing/Board with a General description");
  }
}

// Unlike the board check, which sees a joined document, this one looks at a single source and can
// name its file.
void checkEnclosureListing(const ListingSource& enclosure) {
  const pugi::xml_node root = enclosure.document.document_element();
  if (!root.child("BaseRevision")) throw ListingBuildError(enclosure.name + ": no BaseRevision");
  if (!root.select_node("Key2Name/KEY[@EncName='01FFFFF0']"))
    throw ListingBuildError(enclosure.name + ": no default Key2Name/KEY EncName=\"01FFFFF0\"");
}

}  // namespace

// Paths are relative to the root element. A new section becomes open to family files by its path
// here; isJoinable, leadsToJoinable and joinSection all follow this list.
const std::vector<std::string>& joinableSections() {
  static const std::vector<std::string> sections = {
      "Key2Name", "Listing", "BaseEEPromDefault", "ConEEPromDefault", "Peripherals/Listing", "CrossBoardSamplingRates"};
  return sections;
}

void parseListingSource(const std::string& name, const std::string& text, ListingSource& source) {
  source.name = name;
  // load_buffer parses a copy of its own, so the text may be a temporary, as in loadListingSource.
  const pugi::xml_parse_result parsed = source.document.load_buffer(text.data(), text.size());
  if (!parsed)
    throw ListingBuildError(name + ": " + parsed.description() + " at line " +
                            std::to_string(lineOfOffset(text, parsed.offset)));
  if (!source.document.document_element()) throw ListingBuildError(name + ": no root element");
}

void loadListingSource(const std::string& path, ListingSource& source) {
  parseListingSource(path, readWholeFile(path), source);
}

void mergeBoardListing(const ListingSource& skeleton, std::vector<const ListingSource*> families,
                       pugi::xml_document& result) {
  // A deep copy: the skeleton stays as loaded, and root below is a handle into the result, so what
  // is appended there lands in the result.
  result.reset(skeleton.document);
  pugi::xml_node root = result.document_element();
  // Sorts by file name without the directory, so the order of the entries does not depend on the
  // order of the options: "b/01.xml" comes before "a/02.xml". Files of the same name keep the
  // order given. The vector is the function's own copy.
  std::stable_sort(families.begin(), families.end(), [](const ListingSource* a, const ListingSource* b) {
    return fs::path(a->name).filename() < fs::path(b->name).filename();
  });
  for (const ListingSource* family : families) {
    const pugi::xml_node familyRoot = family->document.document_element();
    if (std::string_view(familyRoot.name()) != root.name())
      throw ListingBuildError(family->name + ": root element " + familyRoot.name() + " is not " + root.name() +
                              " of the skeleton");
    for (pugi::xml_node section : familyRoot.children()) {
      if (section.type() == pugi::node_element)
        joinSection(family->name, section.name(), section, root);
      else if (section.type() == pugi::node_pcdata || section.type() == pugi::node_cdata)
        throw ListingBuildError(family->name + ": text outside a section");
    }
  }
  // Checked only after the last family, since a key and the board that describes it may come from
  // different files.
  checkBoardListing(result);
}

std::string documentText(const pugi::xml_document& document) {
  std::ostringstream text;
  document.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
  return text.str();
}

void writeFileAtomically(const std::string& path, const std::string& text) {
  // The temporary file lies in the same directory, so the rename stays within one file system and
  // a reader of `path` finds the old file or the complete new one.
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so the test below also sees an error that appears only on the
    // last write.
    out.close();
    if (!out) throw ListingBuildError(path + ": cannot be written");
  }
  std::error_code error;
  fs::rename(temporary, path, error);
  if (error) throw ListingBuildError(path + ": cannot be written (" + error.message() + ")");
}

void writeArchive(const std::string& path, const std::vector<ArchiveEntry>& entries) {
  const std::string temporary = path + ".part";
  int openError = 0;
  // ZIP_TRUNCATE empties a ".part" file left by an earlier run; otherwise its entries would stay
  // in the archive.
  zip_t* archive = zip_open(temporary.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &openError);
  if (!archive)
    throw ListingBuildError(path + ": the archive cannot be made (libzip error " + std::to_string(openError) + ")");
  // Does not return. The message is built first because zip_discard frees the archive that
  // zip_strerror reads from.
  auto fail = [&](const std::string& what) {
    const std::string message = path + ": " + what + " (" + zip_strerror(archive) + ")";
    zip_discard(archive);
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw ListingBuildError(message);
  };
  for (const ArchiveEntry& entry : entries) {
    // The buffers stay alive until zip_close reads them.
    zip_source_t* bytes = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
    if (!bytes) fail("entry " + entry.name + " cannot be added");
    const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), bytes, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // zip_file_add takes over the source only on success; after a failure it still belongs to
      // the caller.
      zip_source_free(bytes);
      fail("entry " + entry.name + " cannot be added");
    }
    // A fixed date keeps the time of the build out of the archive. The fields are years since
    // 1980, month and day, here 0 + 32 + 1 = 33.
    constexpr zip_uint16_t kFirstDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01, 00:00
    if (zip_file_set_dostime(archive, static_cast<zip_uint64_t>(index), 0, kFirstDosDate, 0) != 0)
      fail("entry " + entry.name + " cannot be dated");
  }
  // Entry data is read and written only here. On failure the archive stays open, so fail can still
  // ask for its error and discard it.
  if (zip_close(archive) != 0) fail("the archive cannot be written");
  std::error_code error;
  fs::rename(temporary, path, error);
  if (error) throw ListingBuildError(path + ": cannot be written (" + error.message() + ")");
}

// Returns 0 on success, 1 when reading, checking or writing throws, and 2 for wrong arguments.
// errors is set only with 1 and 2.
int runListingBuild(const std::vector<std::string>& arguments, std::string& errors) {
  std::map<std::string, std::string> single;
  std::vector<std::string> familyPaths;
  std::vector<std::string> filePairs;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    const bool known = option == "--skeleton" || option == "--family" || option == "--enclosure" ||
                       option == "--board-out" || option == "--enclosure-out" || option == "--archive-out" ||
                       option == "--file";
    // Each option takes the next argument as its value, so one in last place has none.
    if (!known || i + 1 == arguments.size()) {
      errors = "listing_build: unknown option or missing value: " + option + "\n";
      return 2;
    }
    // The value is taken as it stands, even if it looks like an option. Repeated --family and
    // --file options add up; for the others the last one wins.
    const std::string& value = arguments[++i];
    if (option == "--family")
      familyPaths.push_back(value);
    else if (option == "--file")
      filePairs.push_back(value);
    else
      single[option] = value;
  }
  for (const char* needed : {"--skeleton", "--enclosure", "--board-out", "--enclosure-out", "--archive-out"}) {
    if (!single.count(needed)) {
      errors = std::string("listing_build: missing ") + needed +
               "\nusage: listing_build --skeleton FILE [--family FILE]... --enclosure FILE --board-out FILE "
               "--enclosure-out FILE --archive-out FILE [--file ENTRY=FILE]...\n";
      return 2;
    }
  }
  try {
    ListingSource skeleton, enclosure;
    loadListingSource(single["--skeleton"], skeleton);
    // Made in full size before pointers to its elements are taken, since a growing vector would
    // move them.
    std::vector<ListingSource> families(familyPaths.size());
    std::vector<const ListingSource*> familyPointers;
    for (std::size_t i = 0; i < familyPaths.size(); ++i) {
      loadListingSource(familyPaths[i], families[i]);
      familyPointers.push_back(&families[i]);
    }
    // The text is kept beside the parsed document because the enclosure listing is written and
    // packed byte for byte; its document serves the check only.
    const std::string enclosureText = readWholeFile(single["--enclosure"]);
    parseListingSource(single["--enclosure"], enclosureText, enclosure);
    checkEnclosureListing(enclosure);

    pugi::xml_document board;
    mergeBoardListing(skeleton, familyPointers, board);
    // Rendered once, so the file and the archive entry hold the same bytes.
    const std::string boardText = documentText(board);
    writeFileAtomically(single["--board-out"], boardText);
    writeFileAtomically(single["--enclosure-out"], enclosureText);
    std::vector<ArchiveEntry> entries = {{"XML/BoardListing.xml", boardText},
                                         {"XML/EnclosureListing.xml", enclosureText}};
    // Further files are packed as they are, under the entry names given.
    for (const std::string& pair : filePairs) {
      // Splits at the first '=', so "a=b=c" packs the file "b=c" as entry "a". Both sides must be
      // non-empty.
      const std::size_t equals = pair.find('=');
      if (equals == 0 || equals == std::string::npos || equals + 1 == pair.size())
        throw ListingBuildError("--file " + pair + ": expected ENTRY=FILE");
      entries.push_back({pair.substr(0, equals), readWholeFile(pair.substr(equals + 1))});
    }
    writeArchive(single["--archive-out"], entries);
  } catch (const std::exception& error) {
    errors = std::string("listing_build: ") + error.what() + "\n";
    return 1;
  }
  return 0;
}

}  // namespace listing_build
