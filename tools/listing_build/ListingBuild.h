// The listing build: the board listing "BoardListing.xml" is written as a
// skeleton plus one file per board family; this unit joins them into one
// document, checks the enclosure listing, and packs both into the archive
// "VmKorva.lst" from which the library takes a listing that is missing next
// to it. Every fault of an input is a ListingBuildError whose text names the
// file and what is wrong with it.
#pragma once
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace listing_build {

struct ListingBuildError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A parsed input file and the name it is reported under.
struct ListingSource {
  std::string name;
  pugi::xml_document document;
};

// Reads and parses one input file; throws naming the file, the parser's
// description and the line of the fault.
void loadListingSource(const std::string& path, ListingSource& source);
// The same for a text already in memory (named `name` in messages).
void parseListingSource(const std::string& name, const std::string& text, ListingSource& source);

// The sections a family file may add entries to, as paths below the root.
const std::vector<std::string>& joinableSections();

// Joins the family files into a copy of the skeleton. The families are taken
// in the order of their names, whatever order they are given in; each
// section of a family file is one of joinableSections() and its entries are
// appended to the section of that path (created at the end of the root when
// the skeleton lacks it). Throws for a family whose root element differs
// from the skeleton's, for a section no family may add to, and for an entry
// that repeats the element name and attributes of one already there.
void mergeBoardListing(const ListingSource& skeleton, std::vector<const ListingSource*> families,
                       pugi::xml_document& result);

// The document as the files are written: declaration, two-blank indent.
std::string documentText(const pugi::xml_document& document);

// Writes the text to the path through a temporary file beside it, so a
// failed build leaves no half-written output.
void writeFileAtomically(const std::string& path, const std::string& text);

// One archive entry: its name inside the archive and its bytes.
struct ArchiveEntry {
  std::string name;
  std::string bytes;
};

// Writes a new zip archive holding the entries in order (fixed time stamps,
// so the same inputs give the same archive).
void writeArchive(const std::string& path, const std::vector<ArchiveEntry>& entries);

// The whole build: the command line of the program as a list of arguments.
// Returns 0, or 1 after writing the fault to `errors`; 2 for a wrong
// command line.
int runListingBuild(const std::vector<std::string>& arguments, std::string& errors);

}  // namespace listing_build
