// The enclosure listing's KEY of one enclosure, with the default KEY as the
// fall-back.
#include <fmt/format.h>

#include "ApiLog.h"
#include "DocumentCache.h"
#include "EnclosurePropertyXML.h"
#include "KorvaEnclosureMgr.h"
#include "XMLSupport.h"
#include "signatures/EnclosureSignatures.h"

namespace {

constexpr const char* kDefaultEnclosureKey = "01FFFFF0";

pugi::xml_node enclosureKeyOfName(const pugi::xml_node& key2Name, const std::string& encName) {
  return FindNode(key2Name, "KEY", AttributeList{{"EncName", encName}}).node();
}

}  // namespace

pugi::xml_node Key2NodeEnclosure(int nEnclosureNo) {
  korva_trace::EnclosureNoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "Key2NodeEnclosure", nEnclosureNo);
  // A negative number reads the manager's static empty entry.
  const KorvaEnclosure& enclosure = getEnclosureMgr().getEnclosure(static_cast<std::size_t>(nEnclosureNo));
  const std::string code = fmt::format("{:08X}", enclosure.EncName);

  // A missing listing is cached as a document without root element.
  const pugi::xml_document* listing = getEnclosureListingDocument();
  if (!listing || !listing->document_element()) {
    KORVA_TRACE_LOG(trace, LogOnError, "Unable to open EnclosureListing.XML");
    return {};
  }
  const pugi::xml_node key2Name = listing->document_element().child("Key2Name");
  if (!key2Name) {
    KORVA_TRACE_LOG(trace, LogOnError, "Key2Name section not found in EnclosureListing.XML");
    return {};
  }
  pugi::xml_node key = enclosureKeyOfName(key2Name, code);
  if (key) return key;
  KORVA_TRACE_LOG(trace, LogOnError,
                  "Enclosure Key (EncName = {}) not found in EnclosureListing.XML. Switching to Default.", code);
  key = enclosureKeyOfName(key2Name, kDefaultEnclosureKey);
  if (!key) KORVA_TRACE_LOG(trace, LogOnError, "Default Enclosure Key not found in EnclosureListing.XML. Stopping.");
  return key;
}
