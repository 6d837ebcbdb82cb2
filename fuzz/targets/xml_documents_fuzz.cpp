// Fuzzes the description-document operations: the first line is the
// registered document "Doc", the rest the document to complete. It is
// resolved in the normal and the deferred pass, its blocks are expanded and
// it is merged with "Doc".
#include <cstddef>
#include <cstdint>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzFields.h"
#include "XMLImportResolver.h"
#include "XMLMerge.h"

namespace {

// Nested blocks multiply: two levels of the largest count already make a
// million elements, so inputs with more block counts are not expanded.
bool fewBlockCounts(const std::string& text) {
  int found = 0;
  for (std::size_t at = text.find("BlockCnt"); at != std::string::npos; at = text.find("BlockCnt", at + 1)) ++found;
  return found <= 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const std::vector<std::string> fields = korva_fuzz::splitFuzzFields(data, size, 2);
  pugi::xml_document registered;
  pugi::xml_document document;
  registered.load_string(fields[0].c_str());
  if (!document.load_string(fields[1].c_str()) || !document.document_element()) return 0;
  for (int passMode : {0, 1}) {
    XMLImportResolver resolver(passMode);
    resolver.addDocument(registered.document_element(), "Doc");
    try {
      resolver.resolve(document.document_element());
    } catch (const std::runtime_error&) {
      // An import cycle ends in the recursion error.
    }
  }
  if (fewBlockCounts(fields[0]) && fewBlockCounts(fields[1])) expandBlockCnt(document.document_element());
  if (registered.document_element() && document.document_element())
    mergeAllToDocument(document.document_element(), registered.document_element());
  return 0;
}
